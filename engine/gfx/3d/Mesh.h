// Eng::Mesh: an indexed triangle mesh for the 3D path (the panorama sphere). CPU
// data only; the renderer streams it to the GPU when drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace Eng {

class Mesh {
public:
    struct Vertex {
        Vec3 pos;  // local position
        Vec2 uv;   // texture coordinates, v = 0 at the bottom of the picture
    };
    std::vector<Vertex> vertices;   // shared corners
    std::vector<uint32_t> indices;  // three per triangle

    // A unit-radius sphere for an equirectangular picture seen from inside: the
    // picture's centre (u = 0.5) lies straight ahead (+z), u grows to the right
    // (+x) and v upwards, so the view is not mirrored.
    static std::shared_ptr<Mesh> Sphere(int segments = 64, int rings = 32);
};

}  // namespace Eng
