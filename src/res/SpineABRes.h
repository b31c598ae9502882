// SpineABRes: "spine:" assets, a skeletal-portrait bundle of the files cache (downloaded
// over packed) whose file name is the path + "." + the bundle suffix + the platform
// letter. Loads synchronously or on a worker thread; the skeleton object inside is
// "SpineObj".
#pragma once

#include <memory>
#include <string>

#include "src/res/framework/Res.h"

namespace Eng {
class SkeletonBundle;
}

namespace Qel {

class SpineABRes final : public Res {
public:
    static inline const std::string Tag = "spine:";
    static std::shared_ptr<SpineABRes> Allocate();

    SpineABRes() = default;
    const std::string& Path() const { return mPath; }
    bool LoadSync() override;
    void DoLoadAsync(std::function<void()> finish) override;
    float Progress() const override { return mLoading ? 0.5f : 0.0f; }
    // Whether releasing the bundle also destroys what was taken from it; only while loaded.
    bool UnloadImage(bool flag);
    bool UnloadFlag() const { return mUnloadFlag; }
    // The skeleton object "SpineObj" of the loaded bundle (the template portraits
    // instantiate); null when not loaded.
    std::shared_ptr<Eng::SkeletonBundle> SpineObj() const;
    void Recycle2Cache() override;

protected:
    void OnReset(const std::string& name) override { mPath = name.substr(Tag.size()); }
    void OnReleaseRes() override;
    void OnRecycled() override { mUnloadFlag = true; }

private:
    std::string mPath;        // the relative path (name minus the tag, no suffix)
    bool mUnloadFlag = true;  // releasing also destroys the objects loaded from the bundle
    bool mLoading = false;    // a worker load runs (for progress)
};

}  // namespace Qel
