// Eng::Paths: where the game keeps the player's data and finds its packed assets, and
// ConfinedPath, the one place that turns a relative path from data or the network into a
// path that is guaranteed to stay inside its root.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/core/Result.h"

namespace Eng {

class Paths {
public:
    // The per-user data directory, created on demand: SetDataDir's value, else
    // QEL_DATA_DIR, else $XDG_DATA_HOME/qel (or ~/.local/share/qel).
    static std::filesystem::path DataDir();
    // The packed assets: SetAssetsDir's value, else QEL_ASSETS_DIR, else "assets" beside
    // the executable, else the installed share folder (<prefix>/share/qel/assets).
    static std::filesystem::path AssetsDir();
    static void SetDataDir(std::filesystem::path dir);
    static void SetAssetsDir(std::filesystem::path dir);
    // Directory of the running executable.
    static std::filesystem::path ExecutableDir();
    // Forgets explicit settings and cached values (tests).
    static void Reset();
};

// `root` joined with `relative`, refused (with an error naming the path) when `relative`
// is empty or absolute, has a ".." component, or reaches a symlink that leads out of root.
// Both "/" and "\\" separate components.
Result<std::filesystem::path> ConfinedPath(const std::filesystem::path& root, std::string_view relative);

}  // namespace Eng
