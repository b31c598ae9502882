// QelAudioUtils: music switches over Eng::Audio's music channel.
#include "src/res/media/QelAudioUtils.h"

#include "engine/core/tween/Tween.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/media/Audio.h"

namespace Qel {

QelAudioUtils& QelAudioUtils::Instance() {
    static QelAudioUtils utils;
    return utils;
}

void QelAudioUtils::SetVolumes(float music, float sound) {
    Eng::Audio::SetVolume(Eng::AudioChannel::Music, music);
    Eng::Audio::SetVolume(Eng::AudioChannel::Sound, sound);
}

void QelAudioUtils::KillFades() {
    Eng::TweenManager::Kill(Eng::TweenId(mFadeInID));
    Eng::TweenManager::Kill(Eng::TweenId(mFadeOutID));
}

void QelAudioUtils::PlayMusic(std::shared_ptr<Eng::AudioClip> clip, bool fade) {
    KillFades();
    mCurrVolumn = Eng::Audio::Volume(Eng::AudioChannel::Music);
    if (fade && Eng::Audio::IsMusicPlaying()) {
        // The channel's heard volume is the settings volume times the fade gain, so the
        // fade runs on the gain: from where it is now to silence.
        auto out = Eng::Audio::FadeMusic(0.0f, FADE_SECONDS, Eng::TweenId(mFadeInID));
        if (out) {
            out->OnComplete([clip] { Instance().StartClip(clip, true); });
            return;
        }
    }
    StartClip(std::move(clip), fade);
}

void QelAudioUtils::StartClip(std::shared_ptr<Eng::AudioClip> clip, bool fade) {
    if (fade) {
        Eng::Audio::SetMusicFade(0.0f);
        Eng::Audio::PlayMusic(std::move(clip), true);
        Eng::Audio::FadeMusic(1.0f, FADE_SECONDS, Eng::TweenId(mFadeOutID));
        return;
    }
    // Without a fade the track plays at the settings volume, not at whatever a cancelled
    // fade had reached.
    Eng::Audio::SetMusicFade(1.0f);
    Eng::Audio::PlayMusic(std::move(clip), true);
}

void QelAudioUtils::StopMusic() {
    KillFades();
    Eng::Audio::StopMusic();
}

}  // namespace Qel
