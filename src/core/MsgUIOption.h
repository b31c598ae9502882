// MsgUIOption: the choice to show, handed directly to the option sub-panel (never routed).
#pragma once

#include <memory>

#include "src/core/EventUI.h"
#include "src/core/MsgBase.h"
#include "src/data/JConInfo.h"

namespace Qel {

class MsgUIOption : public MsgBase {
public:
    MsgUIOption() : MsgBase(EventUI::UIShowOption) {}
    MsgUIOption(std::shared_ptr<const JConInfo> con, int chapterId)
        : MsgBase(EventUI::UIShowOption), Con(std::move(con)), ChapterId(chapterId) {}

    std::shared_ptr<const JConInfo> Con;  // the content item that carries the choice
    int ChapterId = 0;                    // chapter of that item
};

}  // namespace Qel
