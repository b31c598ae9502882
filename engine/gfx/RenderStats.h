// Eng::RenderStats: what the renderer did in the last frame (tests and benchmarks).
#pragma once

namespace Eng {

struct RenderStats {
    int drawCalls = 0;       // GL draw calls of every kind (UI batches, 3D, effect passes)
    int uiBatches = 0;       // draw calls of the UI pass
    int quads = 0;           // UI quads submitted
    int graphics = 0;        // graphics visited
    int culled = 0;          // graphics skipped as wholly outside their clip or the screen
    int textureUploads = 0;  // full or partial texture uploads
    long uploadedBytes = 0;  // bytes sent by those uploads
    int effectPasses = 0;    // post-effect and blur passes
    double buildMs = 0;      // our own work: tree walk, meshes, batching (no GL calls)
    double cpuMs = 0;        // main-thread CPU time of Draw, GL driver work on this thread included
    double wallMs = 0;       // wall time of Draw up to the last GL call (driver waits included)
};

}  // namespace Eng
