// PanoramaVideoPlayer: the player's notifications and the loop.
#include "src/explore/panorama/PanoramaVideoPlayer.h"

#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"

namespace Qel {

// Plays one video in a loop, driven by the player's notifications. Start finds the parts, connects
// the callbacks and only then loads the file, so no notification can be missed. LoadVideo prepares
// the player, VideoPrepare starts playback once it is ready, and VideoPlayerComplete goes back to
// preparing the same mUrl.
void PanoramaVideoPlayer::Start() {
    mVideoPlayer = node()->GetComponent<Eng::VideoPlayer>();
    mBtnPlayer = node()->Find<Eng::Button>("mBtnPlayer");
    mBack = node()->Find("mBack");
    if (!mVideoPlayer) {
        JLog::E("视频播放失败：没有播放器", "PanoramaVideoPlayer");
        return;
    }
    Eng::Ref<PanoramaVideoPlayer> self(this);
    mVideoPlayer->onPrepared = [self] {
        if (auto* p = self.Get()) p->VideoPrepare();
    };
    mVideoPlayer->onEndReached = [self] {
        if (auto* p = self.Get()) p->VideoPlayerComplete();
    };
    mVideoPlayer->onError = [self](const std::string& message) {
        if (auto* p = self.Get()) p->VideoPlayerError(message);
    };
    if (mBtnPlayer)
        mBtnPlayer->onClick->AddListener([self] {
            if (auto* p = self.Get()) p->OnPlayClick();
        });
    LoadVideo(GlobalPath::GetAssetsFilesCachePath() + VIDEO, true);
}

void PanoramaVideoPlayer::LoadVideo(const std::string& url, bool autoPlay) {
    mUrl = url;
    // Without autoPlay only the address is kept, and the play button can prepare it later.
    if (autoPlay && mVideoPlayer) mVideoPlayer->Prepare(mUrl);
}

void PanoramaVideoPlayer::VideoPrepare() {
    if (mVideoPlayer) mVideoPlayer->Play();
    // Playback begins here, so the button is no longer needed.
    if (mBtnPlayer) mBtnPlayer->node()->SetActive(false);
}

void PanoramaVideoPlayer::VideoPlayerComplete() {
    if (!mVideoPlayer) return;
    mVideoPlayer->Stop();
    mVideoPlayer->Prepare(mUrl);
}

// An error is only logged; a click on the button, while it is visible, prepares mUrl again.
void PanoramaVideoPlayer::VideoPlayerError(const std::string& message) {
    JLog::E("视频播放失败：" + message, "PanoramaVideoPlayer");
}

void PanoramaVideoPlayer::OnPlayClick() {
    if (mVideoPlayer) mVideoPlayer->Prepare(mUrl);
}

}  // namespace Qel
