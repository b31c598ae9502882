// Queue of GL names to delete on the GL thread.
#include "engine/gfx/GpuGarbage.h"

#include <mutex>

namespace Eng {
namespace {
std::mutex sMutex;
std::vector<uint32_t> sTextures;
std::vector<uint32_t> sFramebuffers;
}  // namespace

void GpuGarbage::AddTexture(uint32_t id) {
    if (id == 0) return;
    std::lock_guard lock(sMutex);
    sTextures.push_back(id);
}

void GpuGarbage::AddFramebuffer(uint32_t id) {
    if (id == 0) return;
    std::lock_guard lock(sMutex);
    sFramebuffers.push_back(id);
}

void GpuGarbage::Take(std::vector<uint32_t>& textures, std::vector<uint32_t>& framebuffers) {
    std::lock_guard lock(sMutex);
    textures.swap(sTextures);
    framebuffers.swap(sFramebuffers);
    sTextures.clear();
    sFramebuffers.clear();
}

}  // namespace Eng
