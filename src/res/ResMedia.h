// ResMedia: the media-side steps of the loader kinds (decoding an audio clip, opening a
// skeletal-portrait bundle), kept behind one small API so the framework builds whether
// or not the media layer is present. Handles travel as std::any holding the media
// layer's shared handles.
#pragma once

#include <any>
#include <string>

#include "engine/core/Result.h"

namespace Qel {

// Encoding of an audio file, from its extension.
enum class ResAudioType { Unknown, MPEG, OGGVORBIS, WAV };

class ResMedia {
public:
    // ".mp3" MPEG, ".ogg" Ogg Vorbis, ".wav" WAV (ASCII case ignored), anything else unknown.
    static ResAudioType AudioTypeOf(const std::string& path);
    // True when clips and bundles can be made in this build.
    static bool Available();
    // A clip from encoded bytes (any thread); fails on empty or undecodable data.
    static Eng::Result<std::any> DecodeClip(std::string bytes, ResAudioType type, const std::string& name);
    // A bundle from its file or from bytes in memory (any thread).
    static Eng::Result<std::any> LoadBundleFile(const std::string& path);
    static Eng::Result<std::any> LoadBundleBytes(std::string bytes, const std::string& name);
    // The skeleton object "SpineObj" of a bundle; empty when the bundle has none.
    static std::any SpineObjOf(const std::any& bundle);
    // Unloads a bundle; with `unloadAll` the objects taken out of it go too.
    static void UnloadBundle(const std::any& bundle, bool unloadAll);
};

}  // namespace Qel
