// PanelChapterSplash: the chapter title card: the chapter's title picture fades in over
// the card, stays 4 s, the finish callback runs and the card fades out and hides. The
// tweens carry the element's object name as id, so starting the card again restarts it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Component.h"

namespace Eng {
class CanvasGroup;
class RawImage;
}  // namespace Eng

namespace Qel {

struct JChapterMap;
class ResLoader;

class PanelChapterSplash : public Eng::Component {
public:
    static constexpr float FADE_IN = 0.2f;   // card, then picture
    static constexpr float HOLD = 4.0f;      // the title stays
    static constexpr float FADE_OUT = 0.5f;  // card out after finishCB
    static inline const std::string EMPTY_TITLE = "章节标题图片为空，章节id：";

    Eng::RawImage* mIvChapterTitle = nullptr;  // the title picture
    Eng::CanvasGroup* mCanvasGroup = nullptr;  // the card's group, found (or added) at creation

    // Shows the card of `chapterMap`, loading its picture through `resLoader`; `finishCB`
    // runs after the hold, before the fade-out.
    void ShowSplash(std::function<void()> finishCB, const JChapterMap& chapterMap, ResLoader* resLoader);

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void FindParts();
};

}  // namespace Qel
