// ItemWechaCont: one chat bubble: the message and the sender's avatar, loaded through
// the conversation's loader (the template's avatar stays when it cannot be loaded). The
// bubble is as wide as its text up to a maximum, where the text wraps, and as high as the
// wrapped lines; the row grows with it so the conversation's list lays it out whole.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Image;
class Node;
class Text;
}  // namespace Eng

namespace Qel {

class ResLoader;

class ItemWechaCont : public Eng::Component {
public:
    Eng::Text* mTvText = nullptr;     // the message
    Eng::Image* mIvHeader = nullptr;  // the avatar
    Eng::Node* Bubble = nullptr;      // the bubble around the message

    static constexpr float AVATAR_ROOM = 140;       // the row's width the avatar side keeps free
    static constexpr float MIN_BUBBLE_HEIGHT = 80;  // a one-line bubble

    // Shows the message and sizes the bubble for a row `rowWidth` wide.
    void ShowData(const std::shared_ptr<JConInfo>& conInfo, const std::shared_ptr<ResLoader>& resLoader,
                  float rowWidth);
    // Sizes the bubble to the message for a row `rowWidth` wide, and the row to the bubble.
    void Fit(float rowWidth);

private:
    float mTemplateHeight = -1;  // the template row's height, the least a row has
};

}  // namespace Qel
