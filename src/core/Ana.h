// Ana: what every screen calls to report analytics: events with their properties and the
// account profile, handed to the installed analytics service (IAnalyticsService). Nothing
// is returned and nothing is retried; with no service installed the calls do nothing.
// Declared here so that screens need no platform code; the HTTP and analytics library
// (src/net) implements it.
#pragma once

#include <memory>
#include <string>

#include "src/core/EventAna.h"
#include "src/core/IAnalyticsService.h"

namespace Qel {

class Ana {
public:
    // Hands the event with its properties (none by default) to the analytics service.
    static void OnEvent(const std::string& name, const AnaProperties& properties = {});
    static void SetProfileId(const std::string& id);
    static void SetProfileName(const std::string& name);
    static void ClearProfileName();

    // Installs the analytics service (the platform start-up does); null uninstalls it.
    static void SetService(std::shared_ptr<IAnalyticsService> service);
    // The installed service, or null.
    static std::shared_ptr<IAnalyticsService> Service();
};

}  // namespace Qel
