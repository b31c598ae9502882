// UIVideoPanel: a video item of the story played full screen. The file is looked up in
// the downloaded files first, then in the packed ones, and handed to the player as a
// plain path. The end of the video, an error or the close button (after 2 s) completes
// the panel, so reading goes on.
#pragma once

#include <memory>
#include <string>

#include "src/core/PanelDataHolder.h"
#include "src/core/UIAniPanel.h"
#include "src/core/panels/UIVideoPanelData.h"

namespace Eng {
class Button;
class RawImage;
class VideoPlayer;
}  // namespace Eng

namespace Qel {

class UIVideoPanel : public UIAniPanel {
public:
    static constexpr const char* Name = UIVideoPanelData::PanelName;
    static constexpr float CLOSE_DELAY = 2.0f;  // before the close button shows
    static inline const std::string BAD_NAME = "视频源获取失败:";
    static inline const std::string PLAY_FAILED = "视频播放失败";
    static inline const std::string PLAY_DONE = "视频播放完毕";

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
    bool ShowHideAni() const override { return true; }

    Eng::VideoPlayer* mVideoPlayer = nullptr;  // plays the file
    Eng::RawImage* mIvVideo = nullptr;         // shows the player's picture
    Eng::Button* mBtnClose = nullptr;          // skips the rest of the video

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

    void PlayVideo();
    // The file of `name`: the downloaded copy when there is one, else the packed one;
    // "" when the name leaves its folder.
    static std::string GetFullUrl(const std::string& name);
    void VideoPrepare();
    void VideoPlayerComplete();

    UIVideoPanelData& mData() { return mDataHolder.Get(); }

private:
    PanelDataHolder<UIVideoPanelData> mDataHolder;  // the opener's data
    bool mCompleted = false;                        // VideoPlayerComplete ran
};

}  // namespace Qel
