// A GL context for renderer tests: a hidden SDL window on the offscreen video
// driver (no display needed) with a GL ES 3 or GL 3.3 context, made once per run.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/gfx/Renderer.h"

namespace Eng {
class Texture;
class UIRoot;
}  // namespace Eng

class GlTestContext {
public:
    // The shared context, or null when none can be made (Reason() says why).
    static GlTestContext* Get();
    static const std::string& Reason();

    Eng::Renderer& Renderer() { return mRenderer; }
    // Draws the whole frame of `root` off screen at its screen size and reads it back.
    std::shared_ptr<Eng::Texture> DrawAndRead(Eng::UIRoot& root);

private:
    Eng::Renderer mRenderer;
};

// Colour of the pixel under a UI point of a frame read back from a root.
Eng::Color PixelAtUI(const Eng::Texture& frame, const Eng::UIRoot& root, float x, float y);

#define REQUIRE_GL()                                                                             \
    do {                                                                                         \
        if (!GlTestContext::Get()) GTEST_SKIP() << "no GL context: " << GlTestContext::Reason(); \
    } while (0)
