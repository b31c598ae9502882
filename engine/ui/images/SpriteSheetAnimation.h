// Eng::SpriteSheetAnimation: plays the frames of a sprite sheet (a grid of equal
// frames, left to right, top row first) on the image of its node, or on its 3D sprite,
// by moving the uv rect; the hint markers over props use it.
#pragma once

#include "engine/scene/Component.h"

namespace Eng {

class SpriteSheetAnimation : public Component {
public:
    int columns = 1;             // frames per row of the sheet
    int rows = 1;                // rows of the sheet
    int frameCount = 0;          // frames used (0: columns x rows)
    float framesPerSecond = 12;  // game time
    bool loop = true;            // start over after the last frame (else hold it)
    bool playOnEnable = true;    // start from frame 0 when enabled

    void Play();
    void Stop() { mPlaying = false; }
    bool IsPlaying() const { return mPlaying; }
    int CurrentFrame() const { return mFrame; }
    void SetFrame(int frame);
    int TotalFrames() const;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Apply();

    bool mPlaying = false;    // advancing
    int mFrame = 0;           // frame shown
    float mTime = 0;          // seconds since Play
    int mAppliedColumns = 0;  // grid the uv rect was computed for (fields may change after Play)
    int mAppliedRows = 0;
};

}  // namespace Eng
