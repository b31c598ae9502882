// Eng::GpuGarbage: GL names of textures and framebuffers whose owners died. The
// owners may die anywhere (no context current, any thread); the renderer deletes
// the names at the start of its next frame on the GL thread. Names carry the id
// of the context that made them: names of a context that is gone are dropped,
// never deleted in another context where they may name something else.
#pragma once

#include <cstdint>
#include <vector>

namespace Eng {

class GpuGarbage {
public:
    static void AddTexture(uint64_t context, uint32_t id);
    static void AddFramebuffer(uint64_t context, uint32_t id);
    // Takes everything queued so far; only the names of `context` are returned.
    static void Take(uint64_t context, std::vector<uint32_t>& textures, std::vector<uint32_t>& framebuffers);
    // A fresh id for a newly initialised renderer's context.
    static uint64_t NewContextId();
};

}  // namespace Eng
