// The manager's list: updated by index so callbacks may add and kill tweens; killed and
// nested tweens are dropped between updates.
#include "engine/core/tween/TweenManager.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace Eng {

namespace {

struct Manager {
    std::vector<TweenPtr> tweens;      // top-level tweens, in creation order
    bool updating = false;             // inside Update: removal waits for its end
    Ease defaultEase = Ease::OutQuad;  // ease of new tweens
};

Manager& M() {
    static Manager* m = new Manager();  // leaked: tweens may be killed during exit
    return *m;
}

}  // namespace

void TweenManager::Add(TweenPtr tween) {
    if (tween) M().tweens.push_back(std::move(tween));
}

void TweenManager::Update(float dt, float unscaledDt) {
    Manager& m = M();
    if (m.updating) return;
    m.updating = true;
    const size_t count = m.tweens.size();  // tweens added meanwhile wait for the next update
    for (size_t i = 0; i < count; ++i) {
        Tweener* t = m.tweens[i].get();
        if (t->mKilled || t->mNested || t->mPaused) continue;
        try {
            t->Tick(t->mIndependent ? unscaledDt : dt);
        } catch (const std::exception& e) {
            // A throwing setter or callback ends its tween; the frame goes on.
            Log::Error(std::string("tween ended by an exception: ") + e.what());
            t->MarkKilled();
        } catch (...) {
            Log::Error("tween ended by a non-standard exception");
            t->MarkKilled();
        }
    }
    m.updating = false;
    // Dropping a killed tween releases its callbacks, which breaks cycles through captures.
    // Nested tweens now belong to their sequence.
    std::erase_if(m.tweens, [](const TweenPtr& t) {
        if (t->mKilled) t->ReleaseCallbacks();
        return t->mKilled || t->mNested;
    });
}

int TweenManager::Kill(const TweenId& id, bool complete) {
    if (id.Empty()) return 0;
    Manager& m = M();
    int killed = 0;
    // Kill callbacks may add tweens (growing the list), so walk by index and hold each.
    for (size_t i = 0; i < m.tweens.size(); ++i) {
        TweenPtr t = m.tweens[i];
        if (t->mKilled || t->mNested || !(t->mId == id)) continue;
        t->Kill(complete);
        ++killed;
    }
    return killed;
}

bool TweenManager::IsTweening(const TweenId& id) {
    if (id.Empty()) return false;
    for (const TweenPtr& t : M().tweens)
        if (!t->mKilled && !t->mNested && t->mId == id) return true;
    return false;
}

void TweenManager::KillAll(bool complete) {
    Manager& m = M();
    for (size_t i = 0; i < m.tweens.size(); ++i) {
        TweenPtr t = m.tweens[i];
        if (!t->mKilled && !t->mNested) t->Kill(complete);
    }
}

int TweenManager::Pause(const TweenId& id) {
    int n = 0;
    for (const TweenPtr& t : M().tweens)
        if (!t->mKilled && !t->mNested && t->mId == id) t->mPaused = true, ++n;
    return n;
}

int TweenManager::Play(const TweenId& id) {
    int n = 0;
    for (const TweenPtr& t : M().tweens)
        if (!t->mKilled && !t->mNested && t->mId == id) t->mPaused = false, ++n;
    return n;
}

int TweenManager::ActiveCount() {
    int n = 0;
    for (const TweenPtr& t : M().tweens) n += (!t->mKilled && !t->mNested) ? 1 : 0;
    return n;
}

Ease TweenManager::DefaultEase() {
    return M().defaultEase;
}
void TweenManager::SetDefaultEase(Ease ease) {
    M().defaultEase = ease;
}

}  // namespace Eng
