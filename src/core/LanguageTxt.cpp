// Language codes to folder names.
#include "src/core/LanguageTxt.h"

#include "src/core/GlobalGameData.h"
#include "src/core/JLog.h"

namespace Qel {

std::string LanguageTxt::Get(int language) {
    switch (language) {
        case 10:
            return "EN";
        case 40:
            return "CS";
        case 41:
            return "CT";
        default:
            // The error is only logged; the caller goes on with an empty folder name.
            JLog::E("enter undefine language==" + std::to_string(language));
            return "";
    }
}

std::string LanguageTxt::Current() {
    // Read on each call, so paths built from it follow a change of Language; 40 gives "CS".
    return Get(GlobalGameData::Language);
}

}  // namespace Qel
