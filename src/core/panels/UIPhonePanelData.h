// The phone screen as the reading panel sees it: its data record (a chat chapter's
// message or a call) and the call that passes a further chat message to the open screen.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JChapterMap.h"
#include "src/data/JConInfo.h"

namespace Qel {

// How the phone screen shows its items.
enum class ePhoneMode : int32_t { Call = 0, Wechat = 1 };

class UIPhonePanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIPhonePanel";  // the panel it opens
    std::shared_ptr<JChapterMap> ChapterMap;                  // the chapter being read
    std::shared_ptr<JConInfo> ConInfo;                        // the item to show
    ePhoneMode Mode = ePhoneMode::Call;                       // call or chat
};

// Implemented by the phone screen's panel.
class IPhonePanel {
public:
    virtual ~IPhonePanel() = default;
    // Shows one more chat message on the open screen.
    virtual void ShowWechat(std::shared_ptr<JConInfo> conInfo) = 0;
};

}  // namespace Qel
