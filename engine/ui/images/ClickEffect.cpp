// The click punch.
#include "engine/ui/images/ClickEffect.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Selectable.h"

namespace Eng {

void ClickEffect::Play() {
    if (!node()) return;
    if (!mPlaying) mRestScale = node()->Transform().LocalScale();
    mPlaying = true;
    mElapsed = 0;
}

void ClickEffect::OnPointerDown(PointerEventData& e) {
    // A disabled button does not react.
    if (Selectable* s = node()->GetComponent<Selectable>())
        if (!s->IsInteractable()) return;
    Play();
}

void ClickEffect::Update() {
    if (!mPlaying) return;
    mElapsed += Time::unscaledDeltaTime();
    if (mElapsed >= duration || duration <= 0) {
        Finish();
        return;
    }
    // Down and back up once: a half sine over the duration.
    const float k = 1.0f - punch * std::sin(3.14159265f * mElapsed / duration);
    node()->Transform().SetLocalScale(Vec3{mRestScale.x * k, mRestScale.y * k, mRestScale.z});
}

void ClickEffect::Finish() {
    mPlaying = false;
    node()->Transform().SetLocalScale(mRestScale);
}

void ClickEffect::OnDisable() {
    if (mPlaying) Finish();
}

}  // namespace Eng
