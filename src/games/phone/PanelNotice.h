// PanelNotice: the lock screen's notification banner: who wrote, the message and the
// time; it slides down into view a moment after the lock screen shows.
#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Text;
}

namespace Qel {

class PanelNotice : public Eng::Component {
public:
    static constexpr const char* NO_ROLE = "收到一条消息";  // the name of a message without a role
    static constexpr float SLIDE_DELAY = 0.1f;              // before the banner moves
    static constexpr float SLIDE_TIME = 0.1f;               // the slide down to anchored y 0

    Eng::Text* mTvName = nullptr;  // the sender
    Eng::Text* mTvDesc = nullptr;  // the message
    Eng::Text* mTvTime = nullptr;  // the current time, "hh:mm"

    void Bind();
    void ShowData(const std::shared_ptr<JConInfo>& conInfo);
};

}  // namespace Qel
