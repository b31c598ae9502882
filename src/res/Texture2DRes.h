// Texture2DRes: "texture:" assets, a picture of the files cache (downloaded over packed)
// read through the HTTP client, decoded on a worker thread into a CPU-side Eng::Texture
// that the renderer uploads lazily. No synchronous load.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "src/res/framework/Res.h"

namespace Eng {
class Texture;
}

namespace Qel {

class Texture2DRes final : public Res {
public:
    static inline const std::string Tag = "texture:";
    static std::shared_ptr<Texture2DRes> Allocate();

    Texture2DRes() = default;
    const std::string& FullPath() const { return mFullPath; }
    std::shared_ptr<Eng::Texture> Texture() const;
    void DoLoadAsync(std::function<void()> finish) override;
    float Progress() const override { return mRequest ? mProgress : 0.0f; }
    void Recycle2Cache() override;

protected:
    void OnReset(const std::string& name) override { mFullPath = name.substr(Tag.size()); }
    void OnReleaseRes() override;

private:
    std::string mFullPath;   // the relative path (name minus the tag)
    uint64_t mRequest = 0;   // the pending request, 0 when none
    float mProgress = 0.0f;  // download progress of the pending request
};

}  // namespace Qel
