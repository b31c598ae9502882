// UIChessPanel: loading the pictures, the cross-fades with their sounds and the end.
#include "src/games/chess/UIChessPanel.h"

#include <utility>

#include "engine/core/tween/Tween.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"

namespace Qel {

namespace {
// Turns the opener's PicSounds list into a stack of transparent pictures and fades through them.
// OnInit starts the load, OnPictures builds the images when the textures arrive, and
// ShowNextPicture starts a fade whose end either hooks up the next button or, after the last
// picture, shows the close button. mCurrIndex moves on as soon as a fade starts, so during and
// after the fade it is one past the picture being shown.
constexpr const char* TAG = "UIChessPanel";
}  // namespace

void UIChessPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    PanelContent = node()->FindChild("PanelContent");
    mBtnNext = node()->Find<Eng::Button>("mBtnNext");
    mBtnClose = node()->Find<Eng::Button>("mBtnClose");
    Eng::Ref<UIChessPanel> self(this);
    ExtUtils::AddListenerWithCD(mBtnClose, [self] {
        if (UIChessPanel* p = self.Get()) p->Close();
    });

    std::vector<std::string> urls;
    // A null entry still adds an empty url, which keeps urls at one place per PicSounds entry.
    for (const auto& ps : mData().PicSounds) urls.push_back(ps ? ps->img : std::string());
    JLog::I("加载图片数量：" + std::to_string(urls.size()), TAG);
    // The textures can arrive after the panel was closed or destroyed; the Ref and IsClosed checks
    // drop them then.
    LoadImage(urls, [self](Textures textures) {
        if (UIChessPanel* p = self.Get(); p && !p->IsClosed()) p->OnPictures(textures);
    });
}

void UIChessPanel::OnPictures(const Textures& textures) {
    JLog::I("加载出来图片数量：" + std::to_string(textures.size()), TAG);
    if (!PanelContent) {
        JLog::E("PanelContent missing", TAG);
        return;
    }
    for (const auto& texture : textures) {
        // A failed picture leaves no place: the later ones move up.
        if (!texture) continue;
        Eng::Node* pic = PanelContent->CreateChild("Picture" + std::to_string(mPictures.size()));
        auto* image = pic->AddComponent<Eng::RawImage>();
        image->raycastTarget = false;
        image->texture = texture;
        // Alpha 0 lets the whole stack exist from the start; ShowNextPicture later raises one
        // picture at a time to 1.
        image->SetColor(Eng::Color{1, 1, 1, 0});
        image->SetNativeSize();
        pic->Transform().SetLocalScale(Eng::Vec3{1, 1, 1});
        mPictures.push_back(image);
    }
    if (mPictures.empty()) return;
    mCurrIndex = 0;
    ShowNextPicture();
}

void UIChessPanel::FadeTo(Eng::RawImage* picture, float alpha, std::function<void()> done) {
    Eng::Ref<Eng::RawImage> ref(picture);
    // The fade starts from the picture's present alpha, so one that is only half faded in goes out
    // from there without a jump.
    auto tween = Eng::Tween::To([ref] { return ref ? ref->color.a : 0.0f; },
                                [ref](float v) {
                                    if (ref) ref->SetColor(ref->color.WithAlpha(v));
                                },
                                alpha, FADE);
    if (done) tween->OnComplete(std::move(done));
}

void UIChessPanel::ShowNextPicture() {
    if (mCurrIndex < 0 || mCurrIndex >= static_cast<int>(mPictures.size())) return;
    const auto& list = mData().PicSounds;
    // Sounds follow the places of the list, not the pictures that loaded.
    if (mCurrIndex < static_cast<int>(list.size()) && list[mCurrIndex]) PlaySound(list[mCurrIndex]->sound);
    // The first call has no earlier picture to hide. The second, at index 1, fades picture 0 out
    // while picture 1 fades in, both over FADE.
    if (mCurrIndex > 0) FadeTo(mPictures[mCurrIndex - 1], 0.0f, nullptr);
    Eng::RawImage* current = mPictures[mCurrIndex];
    ++mCurrIndex;
    Eng::Ref<UIChessPanel> self(this);
    FadeTo(current, 1.0f, [self] {
        UIChessPanel* p = self.Get();
        if (!p || p->IsClosed()) return;
        // mCurrIndex was already raised: with three pictures it is 1, 2 and 3 here, and 3 takes
        // the else branch. A single picture goes there straight after its own fade.
        if (p->mCurrIndex < static_cast<int>(p->mPictures.size())) {
            ExtUtils::AddListenerWithCD(
                p->mBtnNext,
                [self] {
                    if (UIChessPanel* q = self.Get()) q->ShowNextPicture();
                },
                NEXT_CD);
        } else {
            if (p->mBtnClose) p->mBtnClose->node()->SetActive(true);
            ExtUtils::RemoveAllListeners(p->mBtnNext);
        }
    });
}

void UIChessPanel::OnClose() {
    UILoadPanel::OnClose();
    if (mDoneCalled) return;
    // Set before the callback runs, so a close that comes back in here from ActionDone does not
    // call it twice.
    mDoneCalled = true;
    if (auto done = mData().ActionDone) done();
}

}  // namespace Qel
