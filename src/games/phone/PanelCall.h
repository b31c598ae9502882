// PanelCall: the phone's call screen: the caller's name and the call time, counted up
// once a second from the start of the call while the story goes on behind it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "src/data/JConInfo.h"

namespace Eng {
class Text;
}

namespace Qel {

class PanelCall : public Eng::Component {
public:
    Eng::Text* mTvName = nullptr;  // the caller
    Eng::Text* mTvTime = nullptr;  // the call time, "mm:ss"
    float mStartTime = 0;          // seconds of the call

    // Finds the parts under this node.
    void Bind();
    // Shows the call of `conInfo`'s role and starts the timer from 0.
    void ShowData(const std::shared_ptr<JConInfo>& conInfo);

    // Minutes and seconds of `seconds`, two digits each; whole hours are dropped
    // (3725 s shows "02:05").
    static std::string FormatCallTime(float seconds);

private:
    Eng::Routine CountUp();
};

}  // namespace Qel
