// JReadDataMaps: root of the reading data package (chapters, branches, chapter structure,
// reply items) with its lookup containers, each built on first use and then kept.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "src/data/JBranchMap.h"
#include "src/data/JConInfo.h"
#include "src/data/MapContainer.h"
#include "src/data/Reflect.h"

namespace Qel {

struct JReadDataMaps {
    std::vector<std::shared_ptr<JChapterMap>> chapters;             // chapters
    std::vector<std::shared_ptr<JBranchMap>> branchs;               // branches
    std::vector<std::shared_ptr<JChapterStructMap>> chapterstruct;  // chapter structures
    std::vector<std::shared_ptr<JConInfo>> replies;                 // reply items that options point to

    // Lookups by chapterid, branchid, chapterid and conid.
    const MapContainer<JChapterMap>& ChapterContainer() const;
    const MapContainer<JBranchMap>& BranchContainer() const;
    const MapContainer<JChapterStructMap>& ChapterStructContainer() const;
    const MapContainer<JConInfo>& ReplyConsContainer() const;

    QEL_RECORD(JReadDataMaps, chapters, branchs, chapterstruct, replies)

private:
    // Not stored: the containers, built on first use (main thread).
    mutable std::optional<MapContainer<JChapterMap>> mChapters;
    mutable std::optional<MapContainer<JBranchMap>> mBranches;
    mutable std::optional<MapContainer<JChapterStructMap>> mStructs;
    mutable std::optional<MapContainer<JConInfo>> mReplies;
};

}  // namespace Qel
