// JSON text of the stored settings records.
#include "src/data/InnerSettingInfo.h"
#include "src/data/QelSPCommonInfo.h"
#include "src/data/RecordJson.h"

namespace Qel {

std::string InnerSettingInfo::ToJsonText() const {
    return RecordJson::ToJson(*this);
}
std::string QelSPCommonInfo::ToJsonText() const {
    return RecordJson::ToJson(*this);
}

}  // namespace Qel
