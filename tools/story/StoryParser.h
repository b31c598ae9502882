// StoryParser: reads the line-based story source (every *.qel file of a story folder, in
// path order; format in docs/CONTENT.md) into a StorySource, then gives every chapter,
// item, option, reply, role, scene and prop its stable id. Errors name file and line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/story/StorySource.h"

namespace Qel::Story {

class StoryParser {
public:
    // Parses the story folder `root`; findings are appended to `diags`.
    static StorySource ParseFolder(const std::filesystem::path& root, std::vector<Diagnostic>& diags);
    // Parses one source text into `story` (`file` is the name used in findings).
    static void ParseText(StorySource& story, const std::string& file, std::string_view text,
                          std::vector<Diagnostic>& diags);
    // Gives ids to everything that has none and checks that ids are unique.
    static void AssignIds(StorySource& story, std::vector<Diagnostic>& diags);
    // Keeps what release `release` holds (drops later chapters and items, applies texts
    // changed up to it).
    static void ApplyRelease(StorySource& story, int release);
    // The id a label derives: a fixed hash into 100000000..999999999, so ids never depend on
    // the order or number of other lines.
    static int DeriveId(std::string_view key);
};

}  // namespace Qel::Story
