// StoryCompiler: turns a parsed story into the files the game and the server read: the
// encrypted "config.json", data packages and chapter files with the media under the
// files-cache layout (DIR/assets), and the story rules, release manifest and update
// archives (DIR/server). Same source, same bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/story/StorySource.h"

namespace Qel::Story {

// A media file the story refers to.
// The one file the panorama scene's video player plays, in the files cache.
inline constexpr const char* PANORAMA_VIDEO = "video/53/c3/3c/53c33c51492f824abcd9a9b99384bb08.mp4";
// The ids the game itself fixes: the novel it reads, its story line, the player's own role.
inline constexpr int GAME_NOVEL_ID = 1010;
inline constexpr int GAME_LINE_ID = 28;
inline constexpr int GAME_PLAYER_ROLE_ID = 13783;

struct MediaRef {
    std::string name;  // path relative to the files cache
    std::string kind;  // picture, music, voice, sound, video, portrait
    SourcePos pos;     // first place that names it
};

// Chapter relations worked out from the source.
struct ChapterLinks {
    int parent = 0;       // pchapterid
    int root = 0;         // rootchapterid
    int nextchapter = 0;  // where a branch returns
    int nextcon = 0;      // ... at this item
};

struct BuildOptions {
    std::filesystem::path source;                      // story folder
    std::filesystem::path out;                         // output folder
    int release = 1;                                   // release to build
    std::filesystem::path builtinAssets;               // the repository's assets/ ("" : none)
    std::function<void(const std::string&)> progress;  // one line per stage
};

class StoryCompiler {
public:
    // Checks every reference (roles, chapters, scenes, props, options, door kinds) and
    // works out parents, roots and returns; findings go to `diags`.
    static std::map<std::string, ChapterLinks> Check(const StorySource& story,
                                                     std::vector<Diagnostic>& diags);
    // Every media file named by the story, in first-use order.
    static std::vector<MediaRef> CollectMedia(const StorySource& story);
    // Whether a media name stays inside the files cache (relative, no "." or ".." parts).
    static bool SafeMediaName(const std::string& name);
    // Where a media file of release `release` lies in the source ("" when absent).
    static std::filesystem::path FindMedia(const std::filesystem::path& source, const std::string& name,
                                           int release);
    // Parses, checks and writes everything. False (with errors in `diags`) on failure.
    static bool Build(const BuildOptions& options, std::vector<Diagnostic>& diags);
    // The portrait bundle file of a spine path.
    static std::string PortraitFile(const StorySource& story, const std::string& spine);
    // The scenes an exploration of `scene` can reach (itself first, then through ChangeScene props).
    static std::vector<std::string> ScenesFrom(const StorySource& story, const std::string& scene);
    // "smile" -> "emoji_smile" (names already starting with "emoji_" stay).
    static std::string EmojiName(const std::string& shortName);
};

}  // namespace Qel::Story
