// Confinement of data paths: a lexical check for the "file://" forms and Eng::ConfinedPath
// (which also follows symlinks) for file-system paths.
#include "src/data/DataPaths.h"

#include "engine/io/Paths.h"
#include "src/data/DataLog.h"

namespace Qel {

// Checks relative names lexically, then joins them to a root. Join reports a refusal as an error,
// while the OrEmpty forms log it and return an empty string; FileOrEmpty resolves through
// Eng::ConfinedPath instead.
Eng::Status DataPaths::CheckRelative(std::string_view relative) {
    if (relative.empty()) return Eng::Fail("empty path");
    if (relative.front() == '/' || relative.front() == '\\') return Eng::Fail("absolute path");
    if (relative.size() >= 2 && relative[1] == ':') return Eng::Fail("absolute path");
    if (relative.find('\0') != std::string_view::npos) return Eng::Fail("path holds a NUL character");
    std::size_t start = 0;
    // Compares whole components, so "a..b" passes, while "a/.." yields "a", then ".." from index
    // 2, and is refused.
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(start, end - start) == "..") return Eng::Fail("path leaves its folder (..)");
        start = end + 1;
    }
    return {};
}

Eng::Result<std::string> DataPaths::Join(std::string_view root, std::string_view relative,
                                         std::string_view what) {
    if (relative.empty()) return std::string(root);  // nothing appended cannot leave the root
    if (auto st = CheckRelative(relative); !st)
        return Eng::Fail("refused " + std::string(what) + " \"" + std::string(relative) +
                         "\": " + st.error());
    std::string out(root);
    // No separator is inserted, so the root must bring its own trailing one.
    out.append(relative);
    return out;
}

std::string DataPaths::JoinOrEmpty(std::string_view root, std::string_view relative, std::string_view what) {
    auto r = Join(root, relative, what);
    if (!r) {
        DataLog::Error(r.error());
        return {};
    }
    return std::move(r).value();
}

std::string DataPaths::FileOrEmpty(std::string_view root, std::string_view relative, std::string_view what) {
    // An empty name yields the root itself, as in Join. An empty root gives ConfinedPath nothing
    // to confine to, so only the lexical check applies.
    if (relative.empty() || root.empty()) return JoinOrEmpty(root, relative, what);
    auto path = Eng::ConfinedPath(std::string(root), relative);
    if (!path) {
        DataLog::Error("refused " + std::string(what) + " \"" + std::string(relative) +
                       "\": " + path.error());
        return {};
    }
    return path->string();
}

}  // namespace Qel
