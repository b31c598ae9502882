// UIVideoPanel: the player's notifications, the file lookup and the completion.
#include "src/explore/UIVideoPanel.h"

#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/JLog.h"
#include "src/core/QelUtils.h"
#include "src/res/ResFileLookup.h"

namespace Qel {

namespace {
// Plays one video and tells the opener at most once that it is over. OnInit attaches the player's
// handlers and then calls PlayVideo, which requires a dot after the name's first character,
// resolves the name to a path and calls Prepare. When the player is ready, VideoPrepare connects
// its texture to the image and starts playback. The video's end, a player error, an unusable name
// and the close button all lead to VideoPlayerComplete, where mCompleted lets only the first
// through.
bool HasExtension(const std::string& name) {
    return name.size() > 1 && name.find('.', 1) != std::string::npos;
}
}  // namespace

void UIVideoPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    mVideoPlayer = node()->Find<Eng::VideoPlayer>("mVideoPlayer");
    // The image sits on the same node as the player, hence the same name in both lookups.
    mIvVideo = node()->Find<Eng::RawImage>("mVideoPlayer");
    mBtnClose = node()->Find<Eng::Button>("mBtnClose");
    Eng::Ref<UIVideoPanel> self(this);
    if (mBtnClose) {
        mBtnClose->node()->SetActive(false);
        ExtUtils::AddListenerWithCD(mBtnClose, [self] {
            if (UIVideoPanel* p = self.Get()) p->VideoPlayerComplete();
        });
    }
    // The handlers have to be in place before PlayVideo, or a result reported during Prepare would
    // be lost.
    if (mVideoPlayer) {
        mVideoPlayer->onPrepared = [self] {
            if (UIVideoPanel* p = self.Get()) p->VideoPrepare();
        };
        mVideoPlayer->onEndReached = [self] {
            if (UIVideoPanel* p = self.Get()) p->VideoPlayerComplete();
        };
        mVideoPlayer->onError = [self](const std::string& message) {
            UIVideoPanel* p = self.Get();
            if (!p) return;
            JLog::E(PLAY_FAILED + message, Name);
            p->VideoPlayerComplete();
        };
    }
    PlayVideo();
    // PlayVideo may already have completed the panel over an unusable name. With ShowClose false
    // the button stays hidden, and the panel waits for the video's end or an error.
    if (mCompleted || !mData().ShowClose) return;
    QelUtils::DelayToDo(this, CLOSE_DELAY, [self] {
        UIVideoPanel* p = self.Get();
        if (p && p->mBtnClose) p->mBtnClose->node()->SetActive(true);
    });
}

std::string UIVideoPanel::GetFullUrl(const std::string& name) {
    // The player opens plain paths only, so no "file://" address here.
    auto path = ResFileLookup::FindFilePath(name);
    if (!path.ok()) {
        JLog::E(path.error(), Name);
        return "";
    }
    return path.value();
}

void UIVideoPanel::PlayVideo() {
    const std::string url = mData().VideoUrl;
    // A name without an extension skips the lookup, and a failed lookup also gives "", so the
    // single empty test below covers both.
    const std::string path = HasExtension(url) ? GetFullUrl(url) : std::string();
    if (path.empty() || !mVideoPlayer) {
        JLog::E(BAD_NAME + url, Name);
        VideoPlayerComplete();
        return;
    }
    mVideoPlayer->Prepare(path);
}

void UIVideoPanel::VideoPrepare() {
    if (mIvVideo && mVideoPlayer) mIvVideo->texture = mVideoPlayer->GetTexture();
    if (mVideoPlayer) mVideoPlayer->Play();
}

void UIVideoPanel::VideoPlayerComplete() {
    if (mCompleted) return;
    // Set before Stop and the callback, so a notification that either of them triggers ends at the
    // check above.
    mCompleted = true;
    JLog::Log(PLAY_DONE, Name);
    if (mVideoPlayer) mVideoPlayer->Stop();
    if (auto complete = mData().ActionComplete) complete();
    Close();
}

void UIVideoPanel::OnClose() {
    if (mVideoPlayer) {
        // Detached before the base class closes, so the player no longer calls into a panel that
        // is going away.
        mVideoPlayer->onPrepared = nullptr;
        mVideoPlayer->onEndReached = nullptr;
        mVideoPlayer->onError = nullptr;
    }
    UIAniPanel::OnClose();
}

}  // namespace Qel
