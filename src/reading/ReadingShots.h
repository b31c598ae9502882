// WriteReadingShots: PNG screenshots of the reading screen's effects, for looking at them:
// every transition and push direction halfway through its first movement, the add-ons,
// the film bars, each weather overlay and camera filter, the lightning light and the
// white and black text screens, each over a background picture, two portraits and a
// line of text. `qel --reading-shots DIR` runs it (scripts/shots-reading-effects).
#pragma once

#include <filesystem>

#include "engine/core/Result.h"

namespace Eng {
class App;
class SdlBackend;
}  // namespace Eng

namespace Qel {

// The number of pictures written into `dir` (made when missing), or the first failure.
Eng::Result<int> WriteReadingShots(Eng::App& app, Eng::SdlBackend& window, const std::filesystem::path& dir);

}  // namespace Qel
