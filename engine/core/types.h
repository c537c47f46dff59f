#pragma once
// Value types shared by every engine area: points, rectangles and colours in content
// units. All are cheap to copy and passed by value.

#include <algorithm>
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0;
    float y = 0;

    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

/// Axis-aligned rectangle from (x0, y0) to (x1, y1), y downwards.
struct Rect {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;

    constexpr float width() const { return x1 - x0; }
    constexpr float height() const { return y1 - y0; }
    constexpr bool empty() const { return x1 <= x0 || y1 <= y0; }
    constexpr bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    constexpr Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    /// The smallest rectangle holding both; an empty side is ignored.
    Rect united(Rect o) const {
        if (empty() && width() == 0 && height() == 0) return o;
        if (o.empty() && o.width() == 0 && o.height() == 0) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    friend constexpr bool operator==(Rect, Rect) = default;
};

/// A rectangle of whole pixels: `w` × `h` from (x, y), y downwards.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr bool empty() const { return w <= 0 || h <= 0; }
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

/// Colour with components from 0 to 1. Doubles, not floats: colours are saved as
/// their shortest decimal text, and 102/255 must come back from a file exactly as it
/// was written (a float would turn 0.4 into 0.4000000059604645).
struct Color {
    double r = 1;
    double g = 1;
    double b = 1;
    double a = 1;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace engine
