// StoryRecords: the records a checked story becomes: the base package (roles, scenes,
// props), the read package (chapters, their structure, branches, replies), one item list per
// chapter file, and the server's story rules. Leans on the records of src/data.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "src/data/PackageReader.h"
#include "tools/story/StoryCompiler.h"
#include "tools/story/StorySource.h"

namespace Qel::Story {

// Everything one build writes besides the media.
struct CompiledStory {
    JGameDataMaps base;                                                // base package
    JReadDataMaps read;                                                // read package
    std::vector<std::pair<std::string, ChapterContent>> chapterFiles;  // chapter file name, its items
    nlohmann::ordered_json rules;                                      // the server's story rules
};

class StoryRecords {
public:
    // The records of `story`, with the chapter relations `links` the reference check worked out.
    static CompiledStory Compile(const StorySource& story, const std::map<std::string, ChapterLinks>& links);
};

}  // namespace Qel::Story
