// InstallResourceFramework: start-up wiring of the resource subsystem: fills the start-up
// points that register the creators (spine, text, audio clip, texture), initialise the
// framework (hooking its queue into the current app's resource phase) and set the audio
// volumes, and registers the local-file service as IResLocalFiles.
#pragma once

namespace Qel {

// Call once before GameEntry runs.
void InstallResourceFramework();

}  // namespace Qel
