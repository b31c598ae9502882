// UIClearPanel: loading and blurring the picture, the rubbing strokes and the buttons.
#include "src/explore/UIClearPanel.h"

#include <algorithm>

#include "engine/core/tween/Tween.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/PointerEventData.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/blur/BlurViewHelper.h"
#include "src/res/Texture2DRes.h"
#include "src/res/framework/Res.h"
#include "src/res/framework/ResLoader.h"

namespace Qel {

// Runs a rubbing puzzle on a blurred picture. OnInit starts the load, whose callback keeps the
// sharp texture and calls ShowBlurred, which makes the displayed copy from mOriTexture and
// mBlurData. The pointer handlers feed x positions to TrackX, and a drag with at least two rubs
// ends in Sharper, as does a press on mBtnReduce. Sharper sets mDone when the blur size reaches 0,
// and OnCloseClick reads it to decide whether ActionDone runs.
void UIClearPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    Eng::Node* n = node();
    mIvPicture = n->Find<Eng::RawImage>("mIvPicture");
    mBtnClose = n->Find<Eng::Button>("mBtnClose");
    mBtnAdd = n->Find<Eng::Button>("mBtnAdd");
    mBtnReduce = n->Find<Eng::Button>("mBtnReduce");
    mTvDone = n->Find("mTvDone");
    Eng::Ref<UIClearPanel> self(this);
    if (mBtnClose)
        ExtUtils::AddListenerWithCD(mBtnClose, [self] {
            if (UIClearPanel* p = self.Get()) p->OnCloseClick();
        });
    if (mBtnAdd)
        ExtUtils::SetNormalListener(mBtnAdd, [self] {
            if (UIClearPanel* p = self.Get()) p->Blurrier();
        });
    if (mBtnReduce)
        ExtUtils::SetNormalListener(mBtnReduce, [self] {
            if (UIClearPanel* p = self.Get()) p->Sharper();
        });

    const std::string url = mData().PicUrl;
    if (url.empty()) {
        JLog::E("模糊图片为空", Name);
        return;
    }
    mLoader = ResLoader::Allocate();
    mLoader->Add2Load(Texture2DRes::Tag + url, [self](bool ok, Res& res) {
        UIClearPanel* p = self.Get();
        // The load can finish after the panel has closed; keeping the texture then would undo what
        // ReleaseAll let go.
        if (!p || p->IsClosed()) return;
        auto texture = ok ? res.AssetAs<Eng::Texture>() : nullptr;
        if (!texture) {
            JLog::E("模糊图片加载失败:" + p->mData().PicUrl, Name);
            return;
        }
        p->mOriTexture = std::move(texture);
        p->ShowBlurred();
        if (!p->mIvPicture) return;
        p->mIvPicture->SetColor(p->mIvPicture->color.WithAlpha(0));
        Eng::Ref<Eng::RawImage> image(p->mIvPicture);
        Eng::Tween::To([image] { return image ? image->color.a : 1.0f; },
                       [image](float a) {
                           if (image) image->SetColor(image->color.WithAlpha(a));
                       },
                       1.0f, FADE_IN);
    });
    mLoader->LoadAsync();
}

void UIClearPanel::ShowBlurred() {
    if (!mOriTexture) return;
    mCurrTexture.reset();
    Eng::Ref<UIClearPanel> self(this);
    BlurViewHelper::StartBlur(mOriTexture, &mBlurData, [self](std::shared_ptr<Eng::RenderTexture> rt) {
        UIClearPanel* p = self.Get();
        if (!p) return;
        p->mCurrTexture = std::move(rt);
        if (!p->mIvPicture) return;
        // A copy of size 0 (the sharp end) shows the picture itself.
        if (p->mCurrTexture)
            p->mIvPicture->texture = p->mCurrTexture;
        else
            p->mIvPicture->texture = p->mOriTexture;
        // Native size is the picture's, whatever the blur's working size.
        p->mIvPicture->node()->Transform().SetSizeDelta(
            {static_cast<float>(p->mOriTexture->Width()), static_cast<float>(p->mOriTexture->Height())});
    });
    // mCurrTexture was emptied before StartBlur, so null here means the callback has not run yet
    // or delivered no copy. The sharp picture fills in until a copy arrives.
    if (!mCurrTexture && mIvPicture) mIvPicture->texture = mOriTexture;
}

// Iterations, size and spread move together while down-sampling stays fixed: from 3, 3, 3 one
// press gives 4, 4, 4. mDone is not cleared, so a picture that was sharp once still counts as
// solved.
void UIClearPanel::Blurrier() {
    mBlurData.blur_iteration += 1;
    mBlurData.blur_size += 1;
    mBlurData.blur_spread += 1;
    ShowBlurred();
}

// From the starting size 3, three calls give 2, 1 and 0, and the third sets mDone. The early
// return at 0 keeps the size from going negative.
void UIClearPanel::Sharper() {
    if (mBlurData.blur_size <= 0) return;
    mBlurData.blur_iteration -= 1;
    mBlurData.blur_size -= 1;
    mBlurData.blur_spread -= 1;
    ShowBlurred();
    if (mBlurData.blur_size <= 0) mDone = true;
    if (mDone && mTvDone && mOriTexture) mTvDone->SetActive(true);
}

// A rub is a spread of 200 between smallest and largest x, in either direction. Going from 100 to
// 300 counts one and resets both limits, so the next position starts afresh: 290 and then 90 count
// the second.
void UIClearPanel::TrackX(float x) {
    mMinX = std::min(mMinX, x);
    mMaxX = std::max(mMaxX, x);
    if (mMaxX - mMinX >= STROKE) {
        JLog::I("触摸+1", Name);
        ++mDragCount;
        mMinX = NO_MIN;
        mMaxX = NO_MAX;
    }
}

void UIClearPanel::OnPointerDown(Eng::PointerEventData& e) {
    mPressX = e.screenPosition.x;
}

void UIClearPanel::OnBeginDrag(Eng::PointerEventData& e) {
    mDragCount = 0;
    // The press goes in before the current position, so the distance covered before the drag was
    // recognised counts towards the first rub.
    TrackX(mPressX);
    TrackX(e.screenPosition.x);
}

void UIClearPanel::OnDrag(Eng::PointerEventData& e) {
    TrackX(e.screenPosition.x);
}

void UIClearPanel::OnEndDrag(Eng::PointerEventData& e) {
    TrackX(e.screenPosition.x);
    // One drag earns a single step, however many rubs beyond two it holds.
    if (mDragCount > 1) Sharper();
}

void UIClearPanel::OnCloseClick() {
    // Closing first: ActionDone may open the next screen. Without a picture there was
    // nothing to clear, so nothing is reported.
    auto done = mData().ActionDone;
    // Worked out before Close, because ReleaseAll empties mOriTexture and a later test would find
    // no picture. mReported keeps a second click from reporting again.
    const bool report = mDone && mOriTexture && !mReported;
    mReported = mReported || report;
    Close();
    if (report && done) done();
}

// Reached from both OnClose and OnDestroy; resetting mLoader keeps the second pass from recycling
// it again.
void UIClearPanel::ReleaseAll() {
    mCurrTexture.reset();
    if (mIvPicture) mIvPicture->texture = nullptr;
    mOriTexture.reset();
    if (mLoader) mLoader->Recycle2Cache();
    mLoader.reset();
}

void UIClearPanel::OnClose() {
    ReleaseAll();
    UIBasePanel::OnClose();
}

void UIClearPanel::OnDestroy() {
    ReleaseAll();
    UIBasePanel::OnDestroy();
}

}  // namespace Qel
