// Mesh builders.
#include "engine/gfx/3d/Mesh.h"

#include <algorithm>
#include <cmath>

namespace Eng {

// Builds the sphere as a latitude-longitude grid, raising the counts to at least 3 segments and 2
// rings, then joins neighbouring grid points into two triangles per cell.
std::shared_ptr<Mesh> Mesh::Sphere(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    auto mesh = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / rings;
        const float lat = (v - 0.5f) * PI;
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments;
            const float lon = (u - 0.5f) * 2.0f * PI;
            mesh->vertices.push_back(
                Vertex{Vec3{std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)},
                       Vec2{u, v}});
        }
    }
    // Each row holds one vertex more than there are segments, because the seam needs the same
    // position with both u = 0 and u = 1; 64 segments give a stride of 65.
    const uint32_t stride = static_cast<uint32_t>(segments) + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

}  // namespace Eng
