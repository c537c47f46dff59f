#pragma once
// A 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.

#include <cmath>

#include "engine/core/types.h"

namespace engine {

struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    /// `degrees` clockwise on screen (y down).
    static Affine rotation(float degrees) {
        // Quarter turns are exact: sin(180°) in floats is not 0, and the software
        // renderer truncates vertices to whole pixels, so a shape turned by 180° would
        // grow by a pixel.
        float turns = degrees / 90.0f;
        if (std::isfinite(turns) && turns == std::round(turns)) {
            static constexpr float kSin[4] = {0, 1, 0, -1};
            int quarter = static_cast<int>(std::fmod(std::fmod(turns, 4.0f) + 4.0f, 4.0f));
            return {kSin[(quarter + 1) % 4], kSin[quarter], -kSin[quarter], kSin[(quarter + 1) % 4], 0, 0};
        }
        float r = degrees * static_cast<float>(M_PI) / 180.0f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    /// this ∘ o: applies o first, then this.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    float determinant() const { return a * d - b * c; }
    Affine inverse() const {
        float det = determinant();
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    /// Axis-aligned bounds of a transformed rectangle.
    Rect apply(Rect r) const {
        Vec2 p[4] = {apply(Vec2{r.x0, r.y0}), apply(Vec2{r.x1, r.y0}), apply(Vec2{r.x1, r.y1}), apply(Vec2{r.x0, r.y1})};
        Rect out{p[0].x, p[0].y, p[0].x, p[0].y};
        for (auto& q : p) {
            out.x0 = std::min(out.x0, q.x);
            out.y0 = std::min(out.y0, q.y);
            out.x1 = std::max(out.x1, q.x);
            out.y1 = std::max(out.y1, q.y);
        }
        return out;
    }
};

}  // namespace engine
