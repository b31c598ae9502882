// Eng::ClickEffect: a short scale punch of the node when it is pressed, the tap
// feedback of buttons. It leaves the node at its own scale afterwards.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

class ClickEffect : public Component, public IPointerDownHandler {
public:
    float punch = 0.1f;      // the node shrinks by this share at the middle of the punch
    float duration = 0.15f;  // seconds of real time

    // Plays the punch (also used from code).
    void Play();
    bool IsPlaying() const { return mPlaying; }

    void OnPointerDown(PointerEventData& e) override;

protected:
    void Update() override;
    void OnDisable() override;

private:
    void Finish();

    bool mPlaying = false;     // a punch is running
    float mElapsed = 0;        // seconds into it
    Vec3 mRestScale{1, 1, 1};  // the scale to return to
};

}  // namespace Eng
