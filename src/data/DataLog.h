// DataLog: the log of the story data layer. src/data sits below the game's logger, so it
// writes through a hook that the game points at its own logger at start-up; without a
// hook the lines go to the engine log.
#pragma once

#include <functional>
#include <string_view>

namespace Qel {

// Severity of a data log line.
enum class DataLogLevel { Info, Warn, Error };

class DataLog {
public:
    using Hook = std::function<void(DataLogLevel, std::string_view)>;
    // Routes every line to `hook`; an empty hook restores the engine log.
    static void SetHook(Hook hook);
    static void Info(std::string_view text);
    static void Warn(std::string_view text);
    static void Error(std::string_view text);
};

}  // namespace Qel
