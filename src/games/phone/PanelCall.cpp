// PanelCall: the caller's name and the call timer.
#include "src/games/phone/PanelCall.h"

#include <cstdio>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "src/data/RoleNames.h"

namespace Qel {

void PanelCall::Bind() {
    mTvName = node()->Find<Eng::Text>("mTvName");
    mTvTime = node()->Find<Eng::Text>("mTvTime");
}

void PanelCall::ShowData(const std::shared_ptr<JConInfo>& conInfo) {
    node()->SetActive(true);
    // The current name, so a role renamed in the story shows its new name.
    const std::string name = conInfo && conInfo->roleid > 0 ? RoleNames::DisplayName(conInfo->roleid) : "";
    if (mTvName) mTvName->SetText(name);
    mStartTime = 0;
    Routines().StopAll();
    Routines().Start(CountUp());
}

Eng::Routine PanelCall::CountUp() {
    for (;;) {
        co_await Eng::Wait(1.0f);
        mStartTime += 1;
        if (mTvTime) mTvTime->SetText(FormatCallTime(mStartTime));
    }
}

std::string PanelCall::FormatCallTime(float seconds) {
    const long total = seconds > 0 ? static_cast<long>(seconds) : 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", (total / 60) % 60, total % 60);
    return buf;
}

}  // namespace Qel
