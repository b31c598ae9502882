// Eng::PostEffects: switches and parameters of the full-screen filters applied to
// the final image, in this order: grayscale, drunk wobble, posterize, YUV colour
// shift, rain on the lens. Plain state, readable without GL: the game switches
// filters whether or not a renderer exists.
#pragma once

namespace Eng {

class PostEffects {
public:
    static PostEffects& Get();

    struct GrayScale {
        bool enabled = false;  // the filter runs
        float Fade = 1;        // 0 = colour, 1 = fully grey
    } grayScale;
    struct Drunk {
        bool enabled = false;     // the filter runs
        float amplitude = 0.01f;  // wobble, fraction of the screen
        float speed = 1.5f;       // wobble cycles per second
    } drunk;
    struct Posterize {
        bool enabled = false;  // the filter runs
        float levels = 6;      // colour steps per channel
    } posterize;
    struct ColorYuv {
        bool enabled = false;  // the filter runs
        float y = 0;           // added luma
        float u = -0.06f;      // added blue-difference chroma
        float v = 0.10f;       // added red-difference chroma
    } colorYuv;
    struct Rain {
        bool enabled = false;  // the filter runs
        float Speed = 0.268f;  // how fast drops run down the lens
    } rain;

    bool AnyEnabled() const {
        return grayScale.enabled || drunk.enabled || posterize.enabled || colorYuv.enabled || rain.enabled;
    }
    // All off, default parameters (tests).
    void Reset() { *this = PostEffects{}; }
};

}  // namespace Eng
