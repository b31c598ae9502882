// The data and assets directories, and ConfinedPath, which resolves symlinks by hand
// (dangling ones included) so that nothing reached through a relative path can leave
// its root.
#include "engine/io/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Eng {

namespace {

std::mutex gMutex;                   // guards the two settings below
std::optional<fs::path> gDataDir;    // explicit or cached data directory
std::optional<fs::path> gAssetsDir;  // explicit or cached assets directory

// A variable that is set but empty counts as unset; callers recognise both by the empty path.
fs::path EnvPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? fs::path(v) : fs::path();
}

fs::path HomeDir() {
    fs::path home = EnvPath("HOME");
    if (!home.empty()) return home;
    // Used when HOME is missing from the environment. The entry belongs to the C library, and the
    // returned path is a copy of it.
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

// Splits on "/" and "\\", dropping empty and "." components.
std::vector<std::string> Components(std::string_view text) {
    // For example "a//./b\\c" gives a, b and c. A ".." is kept, so that ConfinedPath can see and
    // refuse it.
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty() && cur != ".") out.push_back(cur);
        cur.clear();
    };
    for (char c : text) {
        if (c == '/' || c == '\\') {
            flush();
        } else {
            cur += c;
        }
    }
    flush();
    return out;
}

// `p` (absolute) with every symlink along it replaced by its target, following links
// whose targets do not exist as well. Fails on link loops.
Result<fs::path> ResolveLinks(const fs::path& p) {
    // Components wait in rest while done holds the part already free of links. For "/r/a/f" with a
    // linking to "../x", reaching a turns rest into "..", "x", "f" while done is "/r"; the result
    // is "/x/f".
    std::deque<fs::path> rest;
    for (const auto& part : p.relative_path()) rest.push_back(part);
    fs::path done = p.root_path();
    int hops = 0;
    while (!rest.empty()) {
        fs::path part = rest.front();
        rest.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Correct only because done contains no links any more: the parent of a link's target
            // can differ from the parent of the link itself.
            done = done.parent_path();
            continue;
        }
        fs::path next = done / part;
        std::error_code ec;
        // symlink_status looks at the link itself and does not follow it. A component that does
        // not exist is no link and is simply appended, so paths of files yet to be created resolve
        // too.
        fs::file_status st = fs::symlink_status(next, ec);
        if (!ec && fs::is_symlink(st)) {
            // A link that leads back to itself would keep refilling rest for ever; the 41st link
            // ends the walk.
            if (++hops > 40) return Fail("too many symbolic links in " + p.string());
            fs::path target = fs::read_symlink(next, ec);
            if (ec) return Fail("cannot read the link " + next.string() + ": " + ec.message());
            fs::path targetRel = target.relative_path();
            std::vector<fs::path> parts(targetRel.begin(), targetRel.end());
            // Pushed last to first, so that the first component of the target is the next one
            // taken.
            for (auto it = parts.rbegin(); it != parts.rend(); ++it) rest.push_front(*it);
            // A relative target continues from done, which is still the directory holding the
            // link.
            if (target.is_absolute()) done = target.root_path();
        } else {
            done = std::move(next);
        }
    }
    return done;
}

// Compares whole components, so "/data/ab" is not inside "/data/a" as a plain prefix test would
// claim. The root counts as inside itself. Both paths must have gone through ResolveLinks.
bool IsInside(const fs::path& inner, const fs::path& root) {
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i) {
        if (r->empty()) continue;  // trailing separator of the root
        if (i == inner.end() || *i != *r) return false;
    }
    return true;
}

}  // namespace

fs::path Paths::DataDir() {
    std::lock_guard lock(gMutex);
    if (!gDataDir) {
        fs::path dir = EnvPath("QEL_DATA_DIR");
        if (dir.empty()) {
            fs::path base = EnvPath("XDG_DATA_HOME");
            // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks.
            if (base.empty() || !base.is_absolute()) base = HomeDir() / ".local" / "share";
            dir = base / "qel";
        }
        gDataDir = dir;
    }
    std::error_code ec;
    // Runs on every call, so a directory given through SetDataDir or removed meanwhile is created
    // as well. Errors are not reported, so the returned directory may not exist.
    fs::create_directories(*gDataDir, ec);
    return *gDataDir;
}

fs::path Paths::AssetsDir() {
    {
        std::lock_guard lock(gMutex);
        if (gAssetsDir) return *gAssetsDir;
    }
    fs::path dir = EnvPath("QEL_ASSETS_DIR");
    if (dir.empty()) {
        fs::path exe = ExecutableDir();
        std::error_code ec;
        fs::path beside = exe / "assets";
        fs::path installed = exe.parent_path() / "share" / "qel" / "assets";
        // The folder beside the executable wins when it exists and also when neither exists. For
        // an executable in /opt/q/bin the other candidate is /opt/q/share/qel/assets.
        if (fs::is_directory(beside, ec) || !fs::is_directory(installed, ec)) {
            dir = beside;
        } else {
            dir = installed;
        }
    }
    std::lock_guard lock(gMutex);
    gAssetsDir = dir;
    return dir;
}

void Paths::SetDataDir(fs::path dir) {
    std::lock_guard lock(gMutex);
    gDataDir = std::move(dir);
}

void Paths::SetAssetsDir(fs::path dir) {
    std::lock_guard lock(gMutex);
    gAssetsDir = std::move(dir);
}

fs::path Paths::ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc the current directory stands in.
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

void Paths::Reset() {
    std::lock_guard lock(gMutex);
    gDataDir.reset();
    gAssetsDir.reset();
}

Result<fs::path> ConfinedPath(const fs::path& root, std::string_view relative) {
    std::string shown(relative);
    if (relative.empty()) return Fail("refused an empty path under " + root.string());
    // System calls take C strings and would stop at the NUL, opening another file than the one
    // checked.
    if (relative.find('\0') != std::string_view::npos) return Fail("refused path with a NUL byte: " + shown);
    if (relative.front() == '/' || relative.front() == '\\') return Fail("refused absolute path: " + shown);
    // A drive letter ("C:") or a Windows device name is absolute elsewhere.
    if (relative.size() >= 2 && relative[1] == ':') return Fail("refused absolute path: " + shown);
    std::vector<std::string> parts = Components(relative);
    if (parts.empty()) return Fail("refused path naming no file: " + shown);
    fs::path rel;
    for (const auto& part : parts) {
        // Only a whole component counts, so a name such as "a..b" passes.
        if (part == "..") return Fail("refused path with '..': " + shown);
        rel /= part;
    }
    std::error_code ec;
    fs::path absRoot = fs::absolute(root, ec);
    if (ec) return Fail("cannot resolve root " + root.string() + ": " + ec.message());
    absRoot = absRoot.lexically_normal();
    // The root may itself be reached through a link; comparing the resolved target with an
    // unresolved root would then refuse every path.
    auto realRoot = ResolveLinks(absRoot);
    if (!realRoot) return Fail(realRoot.error());
    auto realFull = ResolveLinks(absRoot / rel);
    if (!realFull) return Fail(realFull.error() + " (path " + shown + ")");
    if (!IsInside(realFull.value(), realRoot.value())) {
        return Fail("refused path leaving " + root.string() + " through a symbolic link: " + shown);
    }
    // Returns the root as the caller wrote it, with the cleaned components added; the file itself
    // need not exist.
    return root / rel;
}

}  // namespace Eng
