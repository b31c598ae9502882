// IAnalyticsService: the analytics service the game reports events to (set up by the
// platform start-up; on the desktop a component that appends JSON lines). Ana forwards to
// the installed one; with none installed, events go nowhere.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace Qel {

// A property value: a text, or an integer where the event's table says int.
using AnaValue = std::variant<std::string, int>;
// An event's properties by name.
using AnaProperties = std::map<std::string, AnaValue>;

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // Set-up: the client id, the distribution channel, the game's version name (the
    // region is always mainland China).
    virtual void Init(const std::string& clientId, const std::string& channel,
                      const std::string& gameVersion) = 0;
    // Tracks one event; nothing is returned or awaited.
    virtual void OnEvent(const std::string& name, const AnaProperties& properties) = 0;
    // The account the following events belong to: the user id and the user name.
    virtual void SetProfileId(const std::string& id) = 0;
    virtual void SetProfileName(const std::string& name) = 0;
    // Forgets the account.
    virtual void ClearProfileName() = 0;
};

}  // namespace Qel
