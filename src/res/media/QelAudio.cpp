// QelAudio: built-in clips through the resource framework's built-in kind.
#include "src/res/media/QelAudio.h"

#include "engine/media/Audio.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/media/QelAudioUtils.h"

namespace Qel {

QelAudio& QelAudio::Instance() {
    static QelAudio audio;
    return audio;
}

QelAudio::QelAudio() : mLoader(ResLoader::Allocate()) {}

std::shared_ptr<Eng::AudioClip> QelAudio::GetClip(const std::string& folder, const std::string& name) {
    auto it = mAudioMap.find(name);
    if (it != mAudioMap.end() && it->second) return it->second;
    const std::string asset = folder + name;
    std::shared_ptr<Res> res = mLoader->LoadSync(asset);
    std::shared_ptr<Eng::AudioClip> clip = res ? res->AssetAs<Eng::AudioClip>() : nullptr;
    if (!clip) {
        // Not stored, so a later call tries again.
        mLoader->ReleaseRes(asset);
        return nullptr;
    }
    mAudioMap[name] = clip;
    mAssetOf[name] = asset;
    return clip;
}

void QelAudio::PlayResSound(const std::string& name) {
    if (auto clip = GetClip("Sound/", name)) Eng::Audio::PlaySound(clip, 1.0f, false);
}

void QelAudio::StartBgm(const std::shared_ptr<Eng::AudioClip>& clip) {
    // A fading switch still running would otherwise replace this track when it completes.
    QelAudioUtils::Instance().KillFades();
    Eng::Audio::SetMusicFade(1.0f);
    Eng::Audio::PlayMusic(clip, true);
}

void QelAudio::PlayResBgm(const std::string& name) {
    mWantedBgm = name;
    auto it = mAudioMap.find(name);
    if (it != mAudioMap.end() && it->second) {
        StartBgm(it->second);
        return;
    }
    // Music is long: decode it off the main thread.
    const std::string asset = "Music/" + name;
    mLoader->Add2Load(asset, [this, name, asset](bool ok, Res& res) {
        std::shared_ptr<Eng::AudioClip> clip = ok ? res.AssetAs<Eng::AudioClip>() : nullptr;
        if (!clip) {
            mLoader->ReleaseRes(asset);  // not stored: a later call tries again
            return;
        }
        mAudioMap[name] = clip;
        mAssetOf[name] = asset;
        if (mWantedBgm == name) StartBgm(clip);
    });
    mLoader->LoadAsync();
}

void QelAudio::ReleaseResSound(const std::string& name) {
    auto it = mAudioMap.find(name);
    if (it == mAudioMap.end()) return;
    mAudioMap.erase(it);
    auto a = mAssetOf.find(name);
    if (a != mAssetOf.end()) {
        mLoader->ReleaseRes(a->second);
        mAssetOf.erase(a);
    }
}

void QelAudio::ResetForTests() {
    mWantedBgm.clear();
    mAudioMap.clear();
    mAssetOf.clear();
    mLoader->ReleaseAllRes();
}

}  // namespace Qel
