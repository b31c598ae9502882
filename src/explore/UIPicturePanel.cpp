// UIPicturePanel: loading and fading the picture, the delayed close button.
#include "src/explore/UIPicturePanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/QelUtils.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

namespace {
// A picture or video name needs an extension: a "." after its first character.
bool HasExtension(const std::string& name) {
    // The search starts at index 1, so a leading dot does not count: "a.png" passes, while ".png"
    // and "a" fail.
    return name.size() > 1 && name.find('.', 1) != std::string::npos;
}
}  // namespace

void UIPicturePanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    mBtnClose = node()->Find<Eng::Button>("mBtnClose");
    mIvPic = node()->Find<Eng::RawImage>("mIvPic");
    // The picture only catches taps so they do not reach the reading screen.
    if (mBtnClose) {
        mBtnClose->node()->SetActive(false);
        Eng::Ref<UIPicturePanel> self(this);
        ExtUtils::AddListenerWithCD(mBtnClose, [self] {
            if (UIPicturePanel* p = self.Get()) p->ShowComplete();
        });
    }
    ShowPicture();
    // A bad name makes ShowPicture complete the panel before it returns, and then no timer for the
    // close button is wanted.
    if (mCompleted) return;
    // With ShowClose false the button stays hidden, so the user cannot complete the panel through
    // it.
    if (mData().ShowClose) {
        Eng::Ref<UIPicturePanel> self(this);
        QelUtils::DelayToDo(this, CLOSE_DELAY, [self] {
            UIPicturePanel* p = self.Get();
            if (p && p->mBtnClose) p->mBtnClose->node()->SetActive(true);
        });
    }
}

// Checks the name, then requests the texture and returns; the rest happens in the load callback.
// Both a bad name and a failed load end in ShowComplete, so the opener hears back even when no
// picture can be shown.
void UIPicturePanel::ShowPicture() {
    const std::string url = mData().PicUrl;
    if (!HasExtension(url)) {
        JLog::E(BAD_NAME + url, Name);
        ShowComplete();
        return;
    }
    if (!mLoader) mLoader = ResLoader::Allocate();
    // Made transparent before the request, so the image is not seen without its texture while
    // loading; the fade starts from this alpha.
    if (mIvPic) mIvPic->SetColor(mIvPic->color.WithAlpha(0));
    Eng::Ref<UIPicturePanel> self(this);
    mLoader->Add2Load(Texture2DRes::Tag + url, [self, url](bool ok, Res& res) {
        UIPicturePanel* p = self.Get();
        // The panel may have closed or completed while the load was under way, and a late result
        // must not touch the image or start a fade.
        if (!p || p->IsClosed() || p->mCompleted) return;
        auto texture = ok ? res.AssetAs<Eng::Texture>() : nullptr;
        if (!texture || !p->mIvPic) {
            JLog::E(LOAD_FAILED + url, Name);
            p->ShowComplete();
            return;
        }
        p->mIvPic->texture = texture;
        // The native size comes from the texture, so this has to follow the assignment.
        p->mIvPic->SetNativeSize();
        Eng::Ref<Eng::RawImage> image(p->mIvPic);
        Eng::Tween::To([image] { return image ? image->color.a : 1.0f; },
                       [image](float a) {
                           if (image) image->SetColor(image->color.WithAlpha(a));
                       },
                       1.0f, FADE_IN);
    });
    mLoader->LoadAsync();
}

void UIPicturePanel::ShowComplete() {
    if (mCompleted) return;
    // Set before the callback runs, so a callback that leads back here cannot tell the opener
    // twice. The opener is told first and the panel closes after, the reverse of the order in
    // UIClearPanel and UIPassPanel.
    mCompleted = true;
    if (auto complete = mData().ActionComplete) complete();
    Close();
}

// Called from both OnClose and OnDestroy; the reset makes a second call do nothing.
void UIPicturePanel::ReleaseLoader() {
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UIPicturePanel::OnClose() {
    ReleaseLoader();
    UIBasePanel::OnClose();
}

void UIPicturePanel::OnDestroy() {
    ReleaseLoader();
    UIBasePanel::OnDestroy();
}

}  // namespace Qel
