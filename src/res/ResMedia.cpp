// ResMedia over engine/media: clips decode with the media layer's decoder; skeletal
// bundles (a directory or ZIP of skeleton JSON, atlas and pictures) load with its bundle
// reader. Bundles are shared handles: their data goes when the last holder (a portrait or
// a cache) lets go.
#include "src/res/ResMedia.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "engine/io/Files.h"
#include "engine/media/AudioClip.h"
#include "engine/media/SkeletonBundle.h"

namespace Qel {

ResAudioType ResMedia::AudioTypeOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return ResAudioType::Unknown;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mp3") return ResAudioType::MPEG;
    if (ext == ".ogg") return ResAudioType::OGGVORBIS;
    if (ext == ".wav") return ResAudioType::WAV;
    return ResAudioType::Unknown;
}

Eng::Result<std::shared_ptr<Eng::AudioClip>> ResMedia::DecodeClip(std::string bytes, ResAudioType,
                                                                  const std::string& name) {
    if (bytes.empty()) return Eng::Fail("empty audio data: " + name);
    // The decoder recognises the container itself, so the type from the extension is only
    // a hint (unknown types decode the same way).
    auto clip = Eng::AudioClip::Decode(bytes, name);
    if (!clip.ok()) return Eng::Fail(clip.error());
    if (!clip.value() || clip.value()->Frames() <= 0) return Eng::Fail("audio clip is empty: " + name);
    // Into the OpenAL buffer now, so a clip waiting in a cache holds its samples once.
    clip.value()->Upload();
    return clip.value();
}

Eng::Result<std::shared_ptr<Eng::SkeletonBundle>> ResMedia::LoadBundleFile(const std::string& path) {
    auto bundle = Eng::SkeletonBundle::Load(path);
    if (!bundle.ok()) return Eng::Fail(bundle.error());
    if (!bundle.value()) return Eng::Fail("no skeletal bundle in " + path);
    return bundle.value();
}

Eng::Result<std::shared_ptr<Eng::SkeletonBundle>> ResMedia::LoadBundleBytes(std::string bytes,
                                                                            const std::string& name) {
    // The bundle reader opens archives by path: park the bytes in a private temp file.
    static std::atomic<int> counter{0};
    std::error_code ec;
    const auto file = std::filesystem::temp_directory_path(ec) /
                      ("qel_bundle_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".zip");
    if (auto st = Eng::WriteFileAtomic(file, bytes); !st.ok()) return Eng::Fail(name + ": " + st.error());
    auto bundle = Eng::SkeletonBundle::Load(file);
    std::filesystem::remove(file, ec);
    if (!bundle.ok()) return Eng::Fail(name + ": " + bundle.error());
    if (!bundle.value()) return Eng::Fail("no skeletal bundle in " + name);
    return bundle.value();
}

}  // namespace Qel
