// ResMedia over engine/media: clips decode with the media layer's decoder; skeletal
// bundles (a directory or ZIP of skeleton JSON, atlas and pictures) load with its bundle
// reader. The skeleton object "SpineObj" of a bundle is the bundle itself: it is the
// template the portrait instantiates.
#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "engine/io/Files.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"
#include "src/res/ResMedia.h"

namespace Qel {

bool ResMedia::Available() {
    return true;
}

Eng::Result<std::any> ResMedia::DecodeClip(std::string bytes, ResAudioType, const std::string& name) {
    if (bytes.empty()) return Eng::Fail("empty audio data: " + name);
    // The decoder recognises the container itself, so the type from the extension is only
    // a hint (unknown types decode the same way).
    auto clip = Eng::AudioClip::Decode(bytes, name);
    if (!clip.ok()) return Eng::Fail(clip.error());
    if (!clip.value() || clip.value()->Frames() <= 0) return Eng::Fail("audio clip is empty: " + name);
    return std::any(clip.value());
}

Eng::Result<std::any> ResMedia::LoadBundleFile(const std::string& path) {
    auto bundle = Eng::SkeletonBundle::Load(path);
    if (!bundle.ok()) return Eng::Fail(bundle.error());
    return std::any(bundle.value());
}

Eng::Result<std::any> ResMedia::LoadBundleBytes(std::string bytes, const std::string& name) {
    // The bundle reader opens archives by path: park the bytes in a private temp file.
    static std::atomic<int> counter{0};
    std::error_code ec;
    const auto file = std::filesystem::temp_directory_path(ec) /
                      ("qel_bundle_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".zip");
    if (auto st = Eng::WriteFileAtomic(file, bytes); !st.ok()) return Eng::Fail(name + ": " + st.error());
    auto bundle = Eng::SkeletonBundle::Load(file);
    std::filesystem::remove(file, ec);
    if (!bundle.ok()) return Eng::Fail(name + ": " + bundle.error());
    return std::any(bundle.value());
}

std::any ResMedia::SpineObjOf(const std::any& bundle) {
    if (auto* b = std::any_cast<std::shared_ptr<Eng::SkeletonBundle>>(&bundle); b && *b) return *b;
    return {};
}

void ResMedia::UnloadBundle(const std::any&, bool) {
    // Bundles are shared handles: the data goes when the last holder (a portrait or a
    // cache) lets go, so "unload but keep the objects" needs no work here.
}

}  // namespace Qel
