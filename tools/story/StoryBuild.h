// StoryBuild: one run of StoryCompiler::Build, stage by stage: parse and check the source,
// compile the records, gather the media and repair files of the release, then write the
// packed assets (DIR/assets) and the server's content (DIR/server). Both are written into a
// fresh folder beside them (DIR/.qel-pack-new), synced once, and swapped into place at the
// end, so a build that fails at any stage leaves the previous output whole.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "src/data/JCheckUpdate.h"
#include "tools/story/StoryCompiler.h"
#include "tools/story/StoryRecords.h"

namespace Qel::Story {

class StoryBuild {
public:
    StoryBuild(const BuildOptions& options, std::vector<Diagnostic>& diags);
    // Runs every stage in order; false (with errors in the findings) when one fails.
    bool Run();

private:
    using FileList = std::vector<std::pair<std::string, std::filesystem::path>>;  // name, source file

    void Say(const std::string& line) const;
    bool Fail(const std::string& where, const std::string& text);
    bool HasErrors() const;

    bool ParseAndCheck();
    void CollectMediaFiles();
    void CollectFixes();
    void EncryptData();
    bool CheckBuiltinNames();
    bool PrepareOutput();
    bool Write(const std::filesystem::path& file, std::string_view bytes);
    bool WriteAssets();
    bool WriteArchives();
    bool WriteManifest();
    bool Publish();

    // An archive written for the manifest.
    struct Archive {
        eResPType ptype;   // which version number the archive sets
        std::string file;  // archive file name
    };

    const BuildOptions& mOptions;                                 // what to build
    std::vector<Diagnostic>& mDiags;                              // findings
    const int mRelease;                                           // release number
    const std::string mBaseName, mReadName;                       // the data package files
    const std::filesystem::path mStage;                           // the fresh folder written into
    StorySource mStory;                                           // the source, for this release
    CompiledStory mCompiled;                                      // its records
    FileList mMedia;                                              // media files packed
    int64_t mMediaBytes = 0;                                      // their total size
    FileList mFixes;                                              // repair files of the release
    std::vector<std::pair<std::string, std::string>> mDataFiles;  // files-cache name, encrypted bytes
    std::vector<Archive> mArchives;                               // in writing order
};

}  // namespace Qel::Story
