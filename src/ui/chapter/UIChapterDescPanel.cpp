// UIChapterDescPanel: the text, the backdrop and the guarded close button.
#include "src/ui/chapter/UIChapterDescPanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"

namespace Qel {

void UIChapterDescPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIBlurPanel::OnInit(data);
    mDataHolder.Set(data);
    need_blur_bg = true;
    mTvDesc = node()->Find<Eng::Text>("mTvDesc");
    mBtnClose = node()->Find<Eng::Button>("mBtnClose");
    const auto& chapter = mDataHolder.Get().ChapterMap;
    if (mTvDesc && chapter) mTvDesc->SetText(chapter->intro);
}

void UIChapterDescPanel::OnShow() {
    ShowBlur();
    UIBlurPanel::OnShow();
}

void UIChapterDescPanel::SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) {
    UIBlurPanel::SetBlurImage(std::move(rt));
    Eng::Ref<UIChapterDescPanel> self(this);
    // A routine of the panel would stop while it is inactive; the guard counts game time
    // from the copy's arrival either way.
    Eng::Tween::DelayedCall(CLOSE_GUARD, [self] {
        UIChapterDescPanel* p = self.Get();
        if (!p || p->mCloseBound || !p->mBtnClose) return;
        p->mCloseBound = true;
        p->mBtnClose->onClick->AddListener([self] {
            if (UIChapterDescPanel* q = self.Get()) q->Close();
        });
    });
}

}  // namespace Qel
