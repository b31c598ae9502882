// JContentToCacheInfo: the resources of one content item to load ahead: its background
// picture, its sounds, voices and music, and the skeletons of its roles. Built once per
// item and kept in the item.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qel {

struct JConInfo;

struct JContentToCacheInfo {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    Pairs Texture2DPath;  // at most one (bgfile, its file path); never a ".mp4" background
    Pairs AudioPath;      // (name, files-cache path + name): sounds, then voices, then the music
    Pairs RoleIds;        // (skeleton path, skeleton path) of the speaking and addressed roles

    // The item's resources, built on first use and kept in con.CacheInfo.
    static std::shared_ptr<JContentToCacheInfo> Of(JConInfo& con);
    // Builds them without keeping them.
    static JContentToCacheInfo Build(const JConInfo& con);
};

}  // namespace Qel
