// ResMedia without a media layer: every clip and bundle load fails with a clear error.
#include "src/res/ResMedia.h"

namespace Qel {

bool ResMedia::Available() {
    return false;
}

Eng::Result<std::any> ResMedia::DecodeClip(std::string, ResAudioType, const std::string& name) {
    return Eng::Fail("audio is not available in this build: " + name);
}

Eng::Result<std::any> ResMedia::LoadBundleFile(const std::string& path) {
    return Eng::Fail("skeletal portraits are not available in this build: " + path);
}

Eng::Result<std::any> ResMedia::LoadBundleBytes(std::string, const std::string& name) {
    return Eng::Fail("skeletal portraits are not available in this build: " + name);
}

std::any ResMedia::SpineObjOf(const std::any&) {
    return {};
}

void ResMedia::UnloadBundle(const std::any&, bool) {}

}  // namespace Qel
