// PanoramaVideoPlayer: a video playing in a scene, looped: the packed scene video starts
// when the object starts, the play button shows until it is prepared, and its end prepares
// it again.
#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace Eng {
class Button;
class Node;
class VideoPlayer;
}  // namespace Eng

namespace Qel {

class PanoramaVideoPlayer : public Eng::Component {
public:
    // The scene video, under the packed files cache.
    static inline const std::string VIDEO = "video/53/c3/3c/53c33c51492f824abcd9a9b99384bb08.mp4";

    Eng::VideoPlayer* mVideoPlayer = nullptr;  // on the same node
    Eng::Button* mBtnPlayer = nullptr;         // "mBtnPlayer": prepares the video again
    Eng::Node* mBack = nullptr;                // "mBack": the video's backdrop

    // Sets the file and, when `autoPlay`, prepares it.
    void LoadVideo(const std::string& url, bool autoPlay);
    void VideoPrepare();
    void VideoPlayerComplete();
    void VideoPlayerError(const std::string& message);
    void OnPlayClick();
    const std::string& Url() const { return mUrl; }

protected:
    void Start() override;

private:
    std::string mUrl;  // the file being played
};

}  // namespace Qel
