// ResMedia: the media-side steps of the loader kinds: the encoding of an audio file from
// its extension, decoding a clip, opening a skeletal-portrait bundle from its file or
// from bytes in memory. The skeleton object "SpineObj" of a bundle is the bundle itself:
// it is the template the portrait instantiates.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Result.h"

namespace Eng {
class AudioClip;
class SkeletonBundle;
}  // namespace Eng

namespace Qel {

// Encoding of an audio file, from its extension.
enum class ResAudioType { Unknown, MPEG, OGGVORBIS, WAV };

class ResMedia {
public:
    // ".mp3" MPEG, ".ogg" Ogg Vorbis, ".wav" WAV (ASCII case ignored), anything else unknown.
    static ResAudioType AudioTypeOf(const std::string& path);
    // A clip from encoded bytes (any thread), its samples already in the OpenAL buffer when a
    // device is open (a long clip stays encoded for streaming); fails on empty or
    // undecodable data.
    static Eng::Result<std::shared_ptr<Eng::AudioClip>> DecodeClip(std::string bytes, ResAudioType type,
                                                                   const std::string& name);
    // A bundle from its file or from bytes in memory (any thread).
    static Eng::Result<std::shared_ptr<Eng::SkeletonBundle>> LoadBundleFile(const std::string& path);
    static Eng::Result<std::shared_ptr<Eng::SkeletonBundle>> LoadBundleBytes(std::string bytes,
                                                                             const std::string& name);
};

}  // namespace Qel
