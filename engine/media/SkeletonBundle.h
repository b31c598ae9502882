// Eng::SkeletonBundle: a skeletal portrait as loaded from a directory or a ZIP archive:
// the skeleton JSON, its atlas and the atlas pictures (decoded to CPU-side textures).
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/media/SkeletonData.h"
#include "engine/media/TextureAtlas.h"

namespace Eng {

class Node;
class SkeletonGraphic;

class SkeletonBundle {
public:
    // Name of the node that holds the portrait's graphic.
    static constexpr const char* OBJECT_NAME = "SpineObj";

    // Reads a bundle: a directory, or a ZIP file, holding one skeleton ".json", one
    // ".atlas" (or ".atlas.txt") and the pictures its pages name (paths confined to the
    // bundle). Any thread; errors name the bundle and the part.
    static Result<std::shared_ptr<SkeletonBundle>> Load(const std::filesystem::path& path);
    using LoadCallback = std::function<void(Result<std::shared_ptr<SkeletonBundle>>)>;
    // Loads on the worker pool; `done` runs on the main thread (errors are also logged).
    static void LoadAsync(const std::filesystem::path& path, LoadCallback done);

    // Makes the child "SpineObj" of `parent` with a SkeletonGraphic showing this bundle.
    SkeletonGraphic* Instantiate(Node& parent, const std::shared_ptr<SkeletonBundle>& self) const;

    std::string name;                    // file name of the bundle, for logs
    std::shared_ptr<SkeletonData> data;  // skeleton, skins, animations
    TextureAtlas atlas;                  // regions; page textures are set
};

}  // namespace Eng
