// Texture2DRes: "texture:" assets, a picture of the files cache (downloaded over packed)
// read through the HTTP client, decoded on a worker thread into a CPU-side Eng::Texture
// that the renderer uploads lazily. No synchronous load.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "src/res/FileCacheRes.h"

namespace Eng {
class Texture;
}

namespace Qel {

class Texture2DRes final : public FileCacheRes {
public:
    static inline const std::string Tag = "texture:";
    static std::shared_ptr<Texture2DRes> Allocate();

    Texture2DRes() = default;
    std::shared_ptr<Eng::Texture> Texture() const;
    void DoLoadAsync(std::function<void()> finish) override;
    float Progress() const override { return Requesting() ? mProgress : 0.0f; }
    void Recycle2Cache() override;

protected:
    void OnReset(const std::string& name) override { SetPathFromName(name, Tag); }
    void OnReleaseRes() override;

private:
    float mProgress = 0.0f;  // download progress of the pending request
};

}  // namespace Qel
