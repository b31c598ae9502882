// IToastService: forwarding to the installed toast.
#include "src/core/IToastService.h"

#include "src/core/JLog.h"

namespace Qel {

void IToastService::Show(const std::string& text, float time) {
    if (text.empty()) return;
    if (!sCurrent) {
        JLog::W("toast not available yet, dropped: " + text, "Toast");
        return;
    }
    sCurrent->ShowToast(text, time);
}

}  // namespace Qel
