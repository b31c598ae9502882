// AudioClipRes: "audioclip:" assets, a sound, voice or music file of the files cache
// (downloaded over packed) read through the HTTP client and decoded on a worker thread;
// the format follows the extension. No synchronous load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/res/FileCacheRes.h"

namespace Qel {

class AudioClipRes final : public FileCacheRes {
public:
    static inline const std::string Tag = "audioclip:";
    static std::shared_ptr<AudioClipRes> Allocate();

    AudioClipRes() = default;
    void DoLoadAsync(std::function<void()> finish) override;
    void Recycle2Cache() override;

protected:
    void OnReset(const std::string& name) override { SetPathFromName(name, Tag); }
};

}  // namespace Qel
