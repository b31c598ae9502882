// ItemWechaCont: one chat bubble: the message and the sender's avatar, loaded through
// the conversation's loader (the template's avatar stays when it cannot be loaded).
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Image;
class Text;
}  // namespace Eng

namespace Qel {

class ResLoader;

class ItemWechaCont : public Eng::Component {
public:
    Eng::Text* mTvText = nullptr;     // the message
    Eng::Image* mIvHeader = nullptr;  // the avatar

    void ShowData(const std::shared_ptr<JConInfo>& conInfo, const std::shared_ptr<ResLoader>& resLoader);
};

}  // namespace Qel
