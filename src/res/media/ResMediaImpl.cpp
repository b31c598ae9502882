// ResMedia over engine/media: clips decode with the media layer's decoder. Skeletal
// bundles wait for the media layer's bundle loader; until then they fail with a clear error.
#include "engine/media/AudioClip.h"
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
    return Eng::Fail("skeletal bundles cannot be opened yet: " + path);
}

Eng::Result<std::any> ResMedia::LoadBundleBytes(std::string, const std::string& name) {
    return Eng::Fail("skeletal bundles cannot be opened yet: " + name);
}

std::any ResMedia::SpineObjOf(const std::any&) {
    return {};
}

void ResMedia::UnloadBundle(const std::any&, bool) {}

}  // namespace Qel
