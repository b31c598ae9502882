// BuiltinRes: packed assets by name, read from the assets directory.
#include "src/res/framework/BuiltinRes.h"

#include <filesystem>
#include <system_error>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/QelUtils.h"
#include "src/res/ResMedia.h"
#include "src/res/framework/ResObjectPool.h"

namespace Qel {
namespace {

// Extensions tried, in order, for a name written without one.
constexpr const char* EXTENSIONS[] = {".ogg",  ".wav",  ".mp3", ".png",  ".jpg",
                                      ".jpeg", ".json", ".txt", ".bytes"};

// Compares the end of the name exactly, so "a.png" matches and "a.PNG" does not. The size test
// comes first because a name shorter than the extension would make the unsigned subtraction wrap
// round. The list is wider than EXTENSIONS: .bmp, .tga and .gif files are recognised here but must
// be asked for by their full name.
bool IsPicture(const std::string& file) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"})
        if (file.size() >= std::string_view(ext).size() &&
            file.compare(file.size() - std::string_view(ext).size(), std::string::npos, ext) == 0)
            return true;
    return false;
}

}  // namespace

std::shared_ptr<BuiltinRes> BuiltinRes::Allocate() {
    return ResObjectPool<BuiltinRes>::Instance().Allocate();
}

void BuiltinRes::Recycle2Cache() {
    OnRecycled();
    ResObjectPool<BuiltinRes>::Instance().Recycle(std::static_pointer_cast<BuiltinRes>(shared_from_this()));
}

// Tries the exact name, then each extension in table order, then the bundle suffix, and the first
// hit wins: for "Sound/click" with both click.ogg and click.wav present, the .ogg is returned. A
// name that ConfinedPath rejects fails before the disk is searched.
Eng::Result<std::string> BuiltinRes::FindBuiltinFile(const std::string& name) {
    const std::string root = GlobalPath::GetAssetsPath(false);
    auto exact = Eng::ConfinedPath(root, name);
    if (!exact.ok()) return Eng::Fail(exact.error());
    // The error_code overloads do not throw; a path that cannot be examined counts as absent and
    // the search goes on.
    std::error_code ec;
    if (std::filesystem::is_regular_file(exact.value(), ec)) return exact.value().string();
    for (const char* ext : EXTENSIONS) {
        // The extension is appended, not swapped in, so "a.b" is tried as "a.b.ogg".
        std::filesystem::path p = exact.value().string() + ext;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    // Built-in skeletal bundles carry the platform's bundle suffix.
    std::filesystem::path bundle = exact.value().string() + QelUtils::getSpineSuffix(true);
    // Tests for existence only, because a bundle may be a directory, which is_regular_file would
    // turn down.
    if (std::filesystem::exists(bundle, ec)) return bundle.string();
    return Eng::Fail("no built-in asset named " + name);
}

bool BuiltinRes::IsBundle(const std::string& file) {
    const std::string suffix = QelUtils::getSpineSuffix(true);
    return file.size() >= suffix.size() &&
           file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Static and free of object state, so LoadSync can call it directly and DoLoadAsync from a worker.
// Bundles are split off first because their reader wants a path, not bytes.
Eng::Result<ResAsset> BuiltinRes::ReadAndDecode(const std::string& file) {
    if (IsBundle(file)) {
        auto bundle = ResMedia::LoadBundleFile(file);
        if (!bundle.ok()) return Eng::Fail(bundle.error());
        return ResAsset(bundle.value());
    }
    auto bytes = Eng::ReadFile(file);
    if (!bytes.ok()) return Eng::Fail(bytes.error());
    return Decode(file, std::move(bytes.value()));
}

// The file name alone picks the kind: picture, then audio, then the fallback. The asset's real
// type differs with it, so a caller must ask for the matching one.
Eng::Result<ResAsset> BuiltinRes::Decode(const std::string& file, std::string bytes) {
    if (IsPicture(file)) {
        auto tex = Eng::Texture::Decode(bytes);
        if (!tex.ok()) return Eng::Fail(file + ": " + tex.error());
        tex.value()->name = file;
        return ResAsset(tex.value());
    }
    if (const ResAudioType type = ResMedia::AudioTypeOf(file); type != ResAudioType::Unknown) {
        auto clip = ResMedia::DecodeClip(std::move(bytes), type, file);
        if (!clip.ok()) return Eng::Fail(clip.error());
        return ResAsset(clip.value());
    }
    // The rest, such as .json, .txt and .bytes, is kept as an unparsed string.
    return ResAsset(std::make_shared<std::string>(std::move(bytes)));
}

bool BuiltinRes::LoadSync() {
    // A refused load reports success only if the asset is already Ready.
    if (!CheckLoadAble()) return State() == ResState::Ready;
    SetState(ResState::Loading);
    auto file = FindBuiltinFile(AssetName());
    auto asset = file.ok() ? ReadAndDecode(file.value()) : Eng::Result<ResAsset>(Eng::Fail(file.error()));
    if (!asset.ok()) {
        JLog::E("Failed Load Res:" + AssetName() + "," + asset.error());
        OnResLoadFaild();
        return false;
    }
    OnLoadSucceeded(asset.value());
    return true;
}

// The file is looked up on the calling thread, so a missing name fails at once without using a
// worker; reading and decoding happen on the pool.
void BuiltinRes::DoLoadAsync(std::function<void()> finish) {
    auto file = FindBuiltinFile(AssetName());
    if (!file.ok()) {
        JLog::E("Failed Load Res:" + AssetName() + "," + file.error());
        OnResLoadFaild();
        finish();
        return;
    }
    auto self = std::static_pointer_cast<BuiltinRes>(shared_from_this());
    // Remembered so that the posted step can tell whether the object still belongs to this load.
    const uint64_t gen = Generation();
    Eng::ThreadPool::Instance().Submit([self, gen, finish, path = file.value()] {
        auto asset = ReadAndDecode(path);
        Eng::MainThreadQueue::Post([self, gen, finish, asset = std::move(asset)]() mutable {
            // The asset is dropped if the generation has moved on, but finish still runs to
            // complete the old request.
            if (self->Generation() != gen) {
                finish();
                return;
            }
            if (!asset.ok()) {
                JLog::E("Failed Load Res:" + self->AssetName() + "," + asset.error());
                self->OnResLoadFaild();
            } else if (self->RefCount() <= 0) {
                // The references are counted only now, since the last one may have gone while the
                // worker was busy.
                self->OnResLoadFaild();
            } else {
                self->OnLoadSucceeded(asset.value());
            }
            finish();
        });
    });
}

}  // namespace Qel
