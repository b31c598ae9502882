// Registration of the media components with the template loader (by type name, with
// their template fields), so layout templates can hold portraits and video views.
#pragma once

namespace Eng {

// Registers "SkeletonGraphic" (color, raycastTarget) and "VideoPlayer" (isLooping,
// playSound, openTimeout). Call once at start-up, before templates are loaded.
void RegisterMediaComponents();

}  // namespace Eng
