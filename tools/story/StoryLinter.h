// StoryLinter: checks a story source the way a reader would meet it: references (through
// the compiler's check), missing media, chapters and items no play-through reaches, and
// for every ending a witness list of choices that reaches it from the start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/story/StorySource.h"

namespace Qel::Story {

// One choice of a witness.
struct WitnessStep {
    std::string title;  // option text
    SourcePos pos;      // where the option is written
};

// How an ending is reached.
struct EndingWitness {
    std::string chapter;             // ending chapter key
    bool reached = false;            // some play-through reaches it
    std::vector<WitnessStep> steps;  // the choices, in order (when reached)
    std::string why;                 // why none reaches it (when not)
};

struct LintResult {
    std::vector<Diagnostic> diags;       // findings, in source order per stage
    std::vector<EndingWitness> endings;  // one per ending chapter, in file order
    int Errors() const;                  // errors including missing media
    int MissingMedia() const;            // missing media only
};

class StoryLinter {
public:
    // Lints the story folder for release `release` (0: everything the source holds).
    static LintResult Lint(const std::filesystem::path& source, int release = 0);
    // Lints an already parsed story (media looked up under `source`).
    static LintResult Lint(StorySource story, const std::filesystem::path& source, int release);
};

}  // namespace Qel::Story
