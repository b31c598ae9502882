// ShellUI: the small shared screens every subsystem uses to talk to the player, opened by
// name through the panel manager so callers need only src/core: the common popup, the
// toast, the input mask, the transition curtain and the guide. The panels themselves
// (src/ui) are registered at start-up; without them an open logs and does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/core/IToastService.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/core/panels/UIPopupCommonData.h"
#include "src/core/panels/UITransitionPanelData.h"

namespace Qel {

// Opens the common popup on the popup layer with `data` (a default one when null).
void ShowPopup(std::shared_ptr<UIPopupCommonData> data);
// Makes a default popup record, lets `builder` fill it and opens it as above.
void ShowPopup(const std::function<void(UIPopupCommonData&)>& builder);
// Opens the quit popup on the popup layer.
void ShowPopupExit(std::shared_ptr<UIPopupExitData> data);
// An empty text does nothing; otherwise the open toast (if any) is replaced by this one.
void ShowToast(const std::string& text, float time = IToastService::DEFAULT_TIME);
// The toast of a failed request: its message followed by its code, "message(code)".
void ShowErrorToast(int code, const std::string& msg);
// Opens the full-screen touch blocker on the popup layer / closes it.
void ShowMask();
void HideMask();
// Opens the transition curtain (single) with the three values.
void ShowTransition(std::function<void()> doneAction, eTranType type = eTranType::Black,
                    bool msgHide = false);
// Opens the first-time guide (single) with the picture named `prefabName`.
void ShowGuide(const std::string& prefabName);

}  // namespace Qel
