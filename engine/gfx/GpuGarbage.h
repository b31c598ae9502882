// Eng::GpuGarbage: GL names of textures and framebuffers whose owners died. The
// owners may die anywhere (no context current, any thread); the renderer deletes
// the names at the start of its next frame on the GL thread.
#pragma once

#include <cstdint>
#include <vector>

namespace Eng {

class GpuGarbage {
public:
    static void AddTexture(uint32_t id);
    static void AddFramebuffer(uint32_t id);
    // Takes everything queued so far.
    static void Take(std::vector<uint32_t>& textures, std::vector<uint32_t>& framebuffers);
};

}  // namespace Eng
