// Eng::TweenManager: the tween manager. It owns every running top-level tween and sequence and
// advances them once per frame; it never reads the wall clock. Main thread only.
#pragma once

#include "engine/core/tween/Ease.h"
#include "engine/core/tween/TweenId.h"
#include "engine/core/tween/Tweener.h"

namespace Eng {

class TweenManager {
public:
    // Advances every tween by `dt` (game time) or `unscaledDt` (tweens with SetUpdate(true)).
    // Tweens created during the update start with the next one.
    static void Update(float dt, float unscaledDt);
    // Kills every top-level tween with this id; returns how many. See Tweener::Kill.
    static int Kill(const TweenId& id, bool complete = false);
    // Some tween with this id is active (paused ones count).
    static bool IsTweening(const TweenId& id);
    static void KillAll(bool complete = false);
    // Pauses / resumes the tweens with this id; returns how many.
    static int Pause(const TweenId& id);
    static int Play(const TweenId& id);
    // Active top-level tweens and sequences.
    static int ActiveCount();

    // The ease of new tweens (default OutQuad, the usual tween-engine default; sequences
    // and shakes always start Linear).
    static Ease DefaultEase();
    static void SetDefaultEase(Ease ease);

    // Registers a newly built tween (done by the Tween builders).
    static void Add(TweenPtr tween);
};

}  // namespace Eng
