// AudioClipRes: "audioclip:" assets, a sound, voice or music file of the files cache
// (downloaded over packed) read through the HTTP client and decoded on a worker thread;
// the format follows the extension. No synchronous load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/res/framework/Res.h"

namespace Qel {

class AudioClipRes final : public Res {
public:
    static inline const std::string Tag = "audioclip:";
    static std::shared_ptr<AudioClipRes> Allocate();

    AudioClipRes() = default;
    const std::string& FullPath() const { return mFullPath; }
    void DoLoadAsync(std::function<void()> finish) override;
    void Recycle2Cache() override;

protected:
    void OnReset(const std::string& name) override { mFullPath = name.substr(Tag.size()); }

private:
    std::string mFullPath;  // the relative path (name minus the tag)
    uint64_t mRequest = 0;  // the pending request, 0 when none
};

}  // namespace Qel
