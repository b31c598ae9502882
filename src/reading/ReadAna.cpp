// Analytics events of the reading panel.
#include "src/reading/ReadAna.h"

#include "src/core/JLog.h"

namespace Qel {

// Appends " key=value" for each property in the map's key order, so name "a" with id 5 logs
// "统计事件:a id=5"; the sender gets the properties themselves, unformatted.
void ReadAna::OnEvent(const std::string& name, const Properties& properties) {
    std::string line = "统计事件:" + name;
    for (const auto& [key, value] : properties) {
        line += " " + key + "=";
        if (const auto* text = std::get_if<std::string>(&value))
            line += *text;
        else
            line += std::to_string(std::get<int>(value));
    }
    JLog::I(line);
    if (sSender) sSender(name, properties);
}

}  // namespace Qel
