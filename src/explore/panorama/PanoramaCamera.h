// PanoramaCamera: the panorama's camera controller with its own input switch (off while a
// chapter is shown over the scene or the walk-towards animation runs) and the field-of-view
// helpers of the scene.
#pragma once

#include "src/explore/panorama/PanoramaCameraController.h"

namespace Eng {
class Camera3D;
}

namespace Qel {

class PanoramaCamera : public PanoramaCameraController {
public:
    static constexpr float RESET_SECONDS = 0.5f;  // ResetCamera's tween

    float oriFieldView = 80;              // field of view set at start, degrees
    Eng::Camera3D* mainCamera = nullptr;  // the camera on the same node
    bool mCanMove = true;                 // input is applied only while true

    bool CanMove() const override { return mCanMove; }
    void BanMove() { mCanMove = false; }
    void ArrowMove() { mCanMove = true; }
    // Tweens the field of view back to oriFieldView (in-quad).
    void ResetCamera();
    // Horizontal field of view in degrees for the view's aspect.
    float CalcHorizontalFov(float aspect) const;

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace Qel
