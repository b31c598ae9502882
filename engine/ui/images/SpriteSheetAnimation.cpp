// Sprite-sheet frames on an image.
#include "engine/ui/images/SpriteSheetAnimation.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/gfx/3d/SpriteRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"

namespace Eng {

// Turns elapsed game time into a frame index, and the index into a uv cell on the node's Image, or
// on its SpriteRenderer when there is no Image. Play and Update set frames through SetFrame, and
// Apply records the grid it used so that Update can notice edited columns or rows.
int SpriteSheetAnimation::TotalFrames() const {
    const int grid = std::max(1, columns) * std::max(1, rows);
    return frameCount > 0 ? std::min(frameCount, grid) : grid;
}

void SpriteSheetAnimation::Play() {
    mPlaying = true;
    mTime = 0;
    SetFrame(0);
}

void SpriteSheetAnimation::SetFrame(int frame) {
    // TotalFrames is at least 1, so the upper bound cannot fall below 0.
    mFrame = std::clamp(frame, 0, TotalFrames() - 1);
    Apply();
}

void SpriteSheetAnimation::Apply() {
    Image* image = node()->GetComponent<Image>();
    SpriteRenderer* sprite = image ? nullptr : node()->GetComponent<SpriteRenderer>();
    if (!image && !sprite) return;
    const int cols = std::max(1, columns), rws = std::max(1, rows);
    const float w = 1.0f / cols, h = 1.0f / rws;
    mAppliedColumns = columns;
    mAppliedRows = rows;
    // With 4 columns and 2 rows, frame 5 is column 1, row 1, so its cell starts at u 0.25, v 0.
    const int col = mFrame % cols, row = mFrame / cols;
    // Row 0 is the top of the sheet; v = 0 is the bottom of the texture.
    const Rect cell{col * w, 1.0f - (row + 1) * h, w, h};
    if (sprite) {
        sprite->uvRect = cell;
        return;
    }
    image->uvRect = cell;
    image->SetVerticesDirty();
}

void SpriteSheetAnimation::OnEnable() {
    if (playOnEnable) Play();
}

void SpriteSheetAnimation::Update() {
    if (!mPlaying || framesPerSecond <= 0) return;
    mTime += Time::deltaTime();
    const int total = TotalFrames();
    // Derived from the total time, so a slow update skips frames instead of falling behind.
    int frame = int(mTime * framesPerSecond);
    if (frame >= total) {
        if (loop) {
            frame %= total;
        } else {
            frame = total - 1;
            mPlaying = false;
        }
    }
    if (frame != mFrame || columns != mAppliedColumns || rows != mAppliedRows) SetFrame(frame);
}

}  // namespace Eng
