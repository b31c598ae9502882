// QelAudio: the sounds and music built into the application, by name ("Sound/" + name,
// "Music/" + name under the assets directory), played on the sound and music channels.
// Loaded clips are kept for reuse until ReleaseResSound.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace Eng {
class AudioClip;
}

namespace Qel {

class ResLoader;

class QelAudio {
public:
    static QelAudio& Instance();

    static inline const std::string CLICK = "click";                     // button click sound
    static inline const std::string Main = "vantro_main";                // the home screen's music
    static inline const std::string DoorBgm = "door_bgm";                // the door walk's music
    static inline const std::string StepRight = "stepright";             // footstep of the door walk
    static inline const std::string StepLeft = "stepleft";               // footstep of the door walk
    static inline const std::string MonsterRoar = "monster_roar";        // ghost sound of the door walk
    static inline const std::string MonsterForward = "monster_forward";  // ghost sound of the door walk
    static inline const std::string LightOff = "lightoff";               // flashlight off
    static inline const std::string LightOn = "lighton";                 // flashlight on
    static inline const std::string PasswordRight = "passwordright";     // a correct code entered

    // "Sound/" + name once on the sound channel; an unknown name plays nothing.
    void PlayResSound(const std::string& name);
    void PlayClick() { PlayResSound(CLICK); }
    // "Music/" + name looping on the music channel, replacing the current music. A track
    // not loaded yet is decoded on a worker and starts when it arrives (a frame or two
    // later), unless another track was asked for meanwhile.
    void PlayResBgm(const std::string& name);
    void PlayMainBgm() { PlayResBgm(Main); }
    void PlayDoorBgm() { PlayResBgm(DoorBgm); }
    // Forgets the clip stored under `name` and unloads it.
    void ReleaseResSound(const std::string& name);

    bool HasClip(const std::string& name) const { return mAudioMap.count(name) > 0; }
    // Forgets every clip (tests).
    void ResetForTests();

private:
    QelAudio();
    // The clip under `name`, loaded from `folder` + name when not stored; null when absent.
    std::shared_ptr<Eng::AudioClip> GetClip(const std::string& folder, const std::string& name);
    // Plays a music clip now (the built-in track replaces any fading switch).
    static void StartBgm(const std::shared_ptr<Eng::AudioClip>& clip);

    std::map<std::string, std::shared_ptr<Eng::AudioClip>> mAudioMap;  // clips loaded so far
    std::map<std::string, std::string> mAssetOf;                       // name -> the asset name it came from
    std::shared_ptr<ResLoader> mLoader;                                // holds the built-in clips
    std::string mWantedBgm;                                            // the music last asked for
};

}  // namespace Qel
