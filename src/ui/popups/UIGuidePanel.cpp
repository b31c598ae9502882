// UIGuidePanel: loading, fading in and the delayed close of the guide.
#include "src/ui/popups/UIGuidePanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/JLog.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

// Loads the guide picture synchronously and runs one tween sequence over it: fade in, wait, then
// bind the backdrop's close listener. A missing picture or image node closes the panel before any
// sequence is built. The callbacks hold Refs rather than raw pointers, and closing kills the
// sequence by the node's name and gives the loader back.
void UIGuidePanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    mIvGuide = node()->Find<Eng::RawImage>("mIvGuide");
    mIvBack = node()->Find<Eng::Button>("mIvBack");
    mLoader = ResLoader::Allocate();
    std::shared_ptr<Eng::Texture> picture;
    if (!mData().PrefabName.empty())
        if (auto res = mLoader->LoadSync(mData().PrefabName)) picture = res->AssetAs<Eng::Texture>();
    if (!picture || !mIvGuide) {
        JLog::E(MISSING_PICTURE, Name);
        Close();
        return;
    }
    mIvGuide->texture = picture;
    mIvGuide->SetNativeSize();
    Eng::Color c = mIvGuide->color;
    c.a = 0;
    mIvGuide->color = c;
    Eng::Ref<UIGuidePanel> self(this);
    Eng::Ref<Eng::RawImage> image(mIvGuide);
    auto fade = Eng::Tween::To([image] { return image ? image->color.a : 1.0f; },
                               [image](float a) {
                                   if (image) image->color.a = a;
                               },
                               1.0f, FADE_TIME);
    // With the defaults the tap is bound after 1 + 3 = 4 seconds; until then the backdrop has no
    // listener from here, so tapping it does nothing.
    Eng::Tween::Sequence()
        ->Append(fade)
        ->AppendInterval(CountDownCloseTime)
        ->AppendCallback([self] {
            UIGuidePanel* p = self.Get();
            if (!p || p->IsClosed()) return;
            p->mCanClose = true;
            if (p->mIvBack)
                p->mIvBack->onClick->AddListener([self] {
                    if (UIGuidePanel* q = self.Get()) q->Close();
                });
        })
        ->SetId(node()->Name());
}

// Runs from both OnClose and OnDestroy; the reset makes the second call do nothing.
void UIGuidePanel::ReleaseLoader() {
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UIGuidePanel::OnClose() {
    Eng::TweenManager::Kill(node()->Name());
    ReleaseLoader();
    UIBasePanel::OnClose();
}

void UIGuidePanel::OnDestroy() {
    ReleaseLoader();
    UIBasePanel::OnDestroy();
}

}  // namespace Qel
