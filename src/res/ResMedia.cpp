// ResMedia: the part of the media steps that needs no media layer.
#include "src/res/ResMedia.h"

#include <cctype>

namespace Qel {

ResAudioType ResMedia::AudioTypeOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return ResAudioType::Unknown;
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mp3") return ResAudioType::MPEG;
    if (ext == ".ogg") return ResAudioType::OGGVORBIS;
    if (ext == ".wav") return ResAudioType::WAV;
    return ResAudioType::Unknown;
}

}  // namespace Qel
