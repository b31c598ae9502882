// BuiltinRes: untagged asset names, the assets packed with the application ("Sound/click",
// "Music/vantro_main", "Read/wink_pic", guide pictures, templates), found under the
// assets directory with or without their extension. The kind follows the file: pictures
// become textures, audio files clips, skeletal bundles (the platform's bundle suffix)
// bundles, anything else text.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "src/res/framework/Res.h"

namespace Qel {

class BuiltinRes final : public Res {
public:
    static inline const std::string Tag = "";
    static std::shared_ptr<BuiltinRes> Allocate();

    BuiltinRes() = default;
    bool LoadSync() override;
    void DoLoadAsync(std::function<void()> finish) override;
    void Recycle2Cache() override;

    // The packed file for a built-in name: the name as given when such a file exists, else
    // the name with the first known extension that exists.
    static Eng::Result<std::string> FindBuiltinFile(const std::string& name);

private:
    // True for a skeletal bundle (the platform's bundle suffix).
    static bool IsBundle(const std::string& file);
    // Reads and decodes the file by kind (any thread); bundles open from their path.
    static Eng::Result<ResAsset> ReadAndDecode(const std::string& file);
    // Decodes the file's bytes by kind (any thread).
    static Eng::Result<ResAsset> Decode(const std::string& file, std::string bytes);
};

}  // namespace Qel
