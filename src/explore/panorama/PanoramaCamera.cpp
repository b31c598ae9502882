// PanoramaCamera: start-up field of view and the reset tween.
#include "src/explore/panorama/PanoramaCamera.h"

#include "engine/core/tween/Tween.h"
#include "engine/gfx/3d/Camera3D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace Qel {

// Sets the camera's field of view to oriFieldView and eases it back there on request. Awake finds
// the camera, and Start sets the value again after the base controller's Start, so a change made
// there does not last. ResetCamera tweens the field of view only.
void PanoramaCamera::Awake() {
    mainCamera = node()->GetComponent<Eng::Camera3D>();
    if (mainCamera) mainCamera->fieldOfView = oriFieldView;
}

void PanoramaCamera::Start() {
    PanoramaCameraController::Start();
    if (mainCamera) mainCamera->fieldOfView = oriFieldView;
}

void PanoramaCamera::ResetCamera() {
    if (!mainCamera) return;
    Eng::Ref<Eng::Camera3D> cam(mainCamera);
    Eng::Tween::To([cam] { return cam ? cam->fieldOfView : 0.0f; },
                   [cam](float v) {
                       if (cam) cam->fieldOfView = v;
                   },
                   oriFieldView, RESET_SECONDS)
        ->SetEase(Eng::Ease::InQuad);
}

float PanoramaCamera::CalcHorizontalFov(float aspect) const {
    // Gives 0 without a camera, so a caller must handle that before dividing by it.
    return mainCamera ? mainCamera->HorizontalFov(aspect) : 0.0f;
}

}  // namespace Qel
