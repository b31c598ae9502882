// QelAudioUtils: switches the music track with a fade: the old track fades out over 2 s,
// the new one starts and fades in over 2 s. Fades are tweens of the music channel's fade
// gain (on top of the settings volume) with the ids "QelAudioUtilsIn"/"QelAudioUtilsOut".
#pragma once

#include <memory>
#include <string>

namespace Eng {
class AudioClip;
}

namespace Qel {

class QelAudioUtils {
public:
    static QelAudioUtils& Instance();

    // Switches the music to `clip`, looping, with or without the fade.
    void PlayMusic(std::shared_ptr<Eng::AudioClip> clip, bool fade);
    // Stops both fades and the music.
    void StopMusic();
    // Stops both fades where they are.
    void KillFades();
    // The settings volumes of the music and sound channels (start-up, settings panel).
    static void SetVolumes(float music, float sound);

    static inline const std::string mFadeInID = "QelAudioUtilsIn";    // the fade-out of the old track
    static inline const std::string mFadeOutID = "QelAudioUtilsOut";  // the fade-in of the new track
    static constexpr float FADE_SECONDS = 2.0f;                       // each half of a switch
    float mCurrVolumn = 1.0f;  // the music volume to fade up to (the settings volume)

private:
    QelAudioUtils() = default;
    void StartClip(std::shared_ptr<Eng::AudioClip> clip, bool fade);
};

}  // namespace Qel
