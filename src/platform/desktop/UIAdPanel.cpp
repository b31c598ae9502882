// Platform::UIAdPanel: playback, progress and the reports.
#include "src/platform/desktop/UIAdPanel.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/platform/desktop/DesktopRewardVideoAd.h"

namespace Platform {

// Plays a rewarded ad as a timer and reports its steps to the ad object. Update adds up the
// elapsed time until the ad's length is reached, a configured fault stops it or the panel is
// closed. Flags keep each step from being reported twice, and closing is reported by CloseAd or
// OnClose, whichever runs first. Without an ad nothing is timed or reported.
void UIAdPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    if (auto own = std::dynamic_pointer_cast<UIAdPanelData>(data)) mAd = own->Ad;
    Eng::Node* n = node();
    TvCountdown = n->Find<Eng::Text>("TvCountdown");
    ImgProgress = n->Find<Eng::Image>("Progress/Fill");
    BtnBar = n->Find<Eng::Button>("BtnBar");
    BtnClose = n->Find<Eng::Button>("BtnClose");
    if (BtnBar)
        BtnBar->onClick->AddListener([this] {
            if (mAd) mAd->BarClicked();
        });
    if (BtnClose) BtnClose->onClick->AddListener([this] { CloseAd(); });
    ShowProgress();
}

void UIAdPanel::OnShow() {
    if (mShownOnce || !mAd) return;
    mShownOnce = true;
    mAd->Shown();
}

void UIAdPanel::Update() {
    if (!mAd || mCompleted || mBroken || mClosedReported) return;
    mElapsed += Eng::Time::deltaTime();
    const auto& faults = mAd->Faults();
    // Negative means no early close. Tested before completion, so a closeAfter equal to the ad's
    // length still closes it uncompleted.
    if (faults.closeAfter >= 0 && mElapsed >= faults.closeAfter) {
        CloseAd();
        return;
    }
    // A 30 second ad fails at the first update at or past 15 seconds. The return skips
    // ShowProgress, which would overwrite the error text.
    if (faults.videoError && mElapsed >= mAd->Seconds() / 2) {
        mBroken = true;
        mAd->VideoError();
        if (TvCountdown) TvCountdown->SetText("视频播放出错");
        return;
    }
    if (mElapsed >= mAd->Seconds()) {
        mElapsed = mAd->Seconds();
        mCompleted = true;
        mAd->Completed();
    }
    ShowProgress();
}

void UIAdPanel::ShowProgress() {
    const float seconds = mAd ? mAd->Seconds() : 0;
    // A zero length shows a full bar instead of dividing by zero.
    if (ImgProgress) ImgProgress->SetFillAmount(seconds > 0 ? mElapsed / seconds : 1.0f);
    if (!TvCountdown) return;
    if (mCompleted) {
        TvCountdown->SetText("奖励已获得，可关闭广告");
    } else {
        // Rounded up: at 14.2 of 15 seconds the text still says 1.
        const int left = static_cast<int>(std::ceil(seconds - mElapsed));
        TvCountdown->SetText(std::to_string(left) + " 秒后获得奖励");
    }
}

void UIAdPanel::CloseAd() {
    if (!mClosedReported && mAd) {
        // Set before the call, so closing again from inside Closed reports nothing more.
        mClosedReported = true;
        mAd->Closed();
    }
    Close();
}

void UIAdPanel::OnClose() {
    // Closed from outside (the manager, a new screen): the ad still ends.
    if (!mClosedReported && mAd) {
        mClosedReported = true;
        mAd->Closed();
    }
    Qel::UIBasePanel::OnClose();
}

}  // namespace Platform
