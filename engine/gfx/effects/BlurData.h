// Eng::BlurData: the parameters of the separable blur (backdrops, texture blur).
#pragma once

namespace Eng {

struct BlurData {
    int blur_iteration = 4;    // horizontal-plus-vertical iterations
    float blur_size = 1;       // base blur size
    int blur_down_sample = 4;  // blur runs at the source size divided by this (integer division)
    float blur_spread = 1;     // growth of the blur size from one iteration to the next

    // "_BlurSize" of iteration c (1-based): size x (spread x c + 1).
    float BlurSizeAt(int c) const { return blur_size * (blur_spread * static_cast<float>(c) + 1.0f); }
    // Working size for a source dimension; a divisor of 0 (or less) gives 0.
    int Reduced(int sourceSize) const { return blur_down_sample > 0 ? sourceSize / blur_down_sample : 0; }
};

// The screen blur when no parameters are given (the field defaults above).
inline constexpr BlurData SCREEN_BLUR_DEFAULTS{4, 1, 4, 1};
// The texture blur when no parameters are given: one full-size iteration.
inline constexpr BlurData TEXTURE_BLUR_DEFAULTS{1, 1, 1, 1};

}  // namespace Eng
