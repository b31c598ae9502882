// Eng::Affine2D: a 2D affine transform (2x3 matrix) for UI placement: rotation
// about z, scale and translation. The renderer can rebuild a 4x4 from it.
#pragma once

#include <cmath>

#include "engine/core/Math.h"

namespace Eng {

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2D {
    float a = 1, b = 0;    // image of the x axis
    float c = 0, d = 1;    // image of the y axis
    float tx = 0, ty = 0;  // translation

    static Affine2D Identity() { return {}; }
    // Translate * Rotate(z degrees) * Scale, the order a rect transform uses.
    static Affine2D TRS(Vec2 t, float degrees, Vec2 s) {
        const float r = degrees * 3.14159265358979323846f / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        return Affine2D{cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }

    Vec2 TransformPoint(Vec2 p) const { return Vec2{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 TransformVector(Vec2 v) const { return Vec2{a * v.x + c * v.y, b * v.x + d * v.y}; }
    float Determinant() const { return a * d - b * c; }

    // The inverse; a degenerate (zero-scale) transform inverts to one that maps
    // everything far away so nothing hits a collapsed rect.
    Affine2D Inverse() const {
        const float det = Determinant();
        if (std::fabs(det) < 1e-12f) return Affine2D{0, 0, 0, 0, 1e30f, 1e30f};
        const float inv = 1.0f / det;
        Affine2D r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }

    // this * o: apply o first, then this.
    Affine2D operator*(const Affine2D& o) const {
        return Affine2D{a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                        b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
};

}  // namespace Eng
