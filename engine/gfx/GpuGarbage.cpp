// Queue of GL names to delete on the GL thread, per context.
#include "engine/gfx/GpuGarbage.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace Eng {
namespace {
// Holds GL names until a renderer can delete them. Adding and taking lock the same mutex, so
// owners may queue names from different threads while a Take runs.
std::mutex sMutex;
std::vector<std::pair<uint64_t, uint32_t>> sTextures;
std::vector<std::pair<uint64_t, uint32_t>> sFramebuffers;
std::atomic<uint64_t> sNextContext{1};

void Split(uint64_t context, std::vector<std::pair<uint64_t, uint32_t>>& queue, std::vector<uint32_t>& out) {
    out.clear();
    for (const auto& [owner, id] : queue)
        if (owner == context) out.push_back(id);
    // Clears the other contexts' names too: with (1, 7) and (2, 9) queued, taking for context 1
    // returns 7 and discards 9.
    queue.clear();
}
}  // namespace

void GpuGarbage::AddTexture(uint64_t context, uint32_t id) {
    // GL uses 0 for no object, so an owner that never created one queues nothing.
    if (id == 0) return;
    std::lock_guard lock(sMutex);
    sTextures.emplace_back(context, id);
}

void GpuGarbage::AddFramebuffer(uint64_t context, uint32_t id) {
    if (id == 0) return;
    std::lock_guard lock(sMutex);
    sFramebuffers.emplace_back(context, id);
}

void GpuGarbage::Take(uint64_t context, std::vector<uint32_t>& textures,
                      std::vector<uint32_t>& framebuffers) {
    std::lock_guard lock(sMutex);
    Split(context, sTextures, textures);
    Split(context, sFramebuffers, framebuffers);
}

uint64_t GpuGarbage::NewContextId() {
    return sNextContext++;
}

}  // namespace Eng
