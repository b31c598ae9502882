// ReadAna: the analytics events the reading panel sends, written to the game log with
// their properties and handed to the analytics sender installed at start-up.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace Qel {

class ReadAna {
public:
    using Value = std::variant<std::string, int>;  // a property is a text or an int
    using Properties = std::map<std::string, Value>;
    using Sender = std::function<void(const std::string& name, const Properties& properties)>;

    // Logs "统计事件:" + name and the properties, then hands them to the sender.
    static void OnEvent(const std::string& name, const Properties& properties);
    // The analytics service's sender (none: the event is only logged).
    static void InstallSender(Sender sender) { sSender = std::move(sender); }

private:
    static inline Sender sSender;  // installed by the analytics layer
};

}  // namespace Qel
