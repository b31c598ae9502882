// RegisterMediaComponents: the media components' template names and fields.
#include "engine/media/MediaComponents.h"

#include "engine/media/SkeletonGraphic.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/template/ComponentRegistry.h"

namespace Eng {

// Ties template type names to component classes and template field names to pointers to their
// members; a template spells these strings, so renaming one here breaks the templates that use it.
void RegisterMediaComponents() {
    ComponentRegistry::Register<SkeletonGraphic>("SkeletonGraphic")
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget);
    ComponentRegistry::Register<VideoPlayer>("VideoPlayer")
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playSound", &VideoPlayer::playSound)
        .Field("openTimeout", &VideoPlayer::openTimeout);
}

}  // namespace Eng
