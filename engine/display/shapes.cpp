/*
 * Draws rectangles, circles and lines of joined segments, and tells whether a point hits a circle
 * or a line. Each draw multiplies the parent's alpha by the shape's own, works in local
 * coordinates and hands the geometry with the world transform to the RenderContext. Fills come
 * before strokes, so an outline lies over the edge of its fill. A line keeps its points relative
 * to its position, and its bounds, hit test and drawing all use that one list.
 */
#include "engine/display/shapes.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/display/render.h"

namespace engine {
namespace {

Color withAlpha(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// Projects `p` onto the segment and clamps to its ends. For (0, 0) to (10, 0), the point (5, 3) is
// 3 away and (13, 4) is 5 away, measured from the end. When both ends coincide t is 0, which
// avoids dividing by zero.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a, ap = p - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
    Vec2 q = a + ab * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

}  // namespace

void RectShape::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    float a = parentAlpha * alpha;
    Rect r = localBounds();
    if (cornerRadius_ > 0) {
        context.fillRoundedRect(r, cornerRadius_, world, withAlpha(fill_, a));
        if (strokeWidth_ > 0) {
            // One segment for about 3 pixels of radius, between 2 and 128: a radius of 24 units at
            // 2 pixels per unit gives 16.
            int segments = std::clamp(pixelInt(cornerRadius_ * context.pixelsPerUnit() / 3), 2, 128);
            context.strokePolyline(RenderContext::roundedRectOutline(r, cornerRadius_, segments), true, strokeWidth_,
                                   world, withAlpha(stroke_, a));
        }
    } else {
        context.fillRect(r, world, withAlpha(fill_, a));
        if (strokeWidth_ > 0) {
            context.strokePolyline({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, true, strokeWidth_, world,
                                   withAlpha(stroke_, a));
        }
    }
}

// The pointer leads to the field itself, so writing through it resizes the shape; it is valid only
// as long as the shape lives.
float* RectShape::numericProperty(std::string_view propertyName) {
    if (propertyName == "width") return &width_;
    if (propertyName == "height") return &height_;
    return DisplayObject::numericProperty(propertyName);
}

bool Circle::hitTest(Vec2 local) const {
    Vec2 c = localBounds().centre();
    // The rim counts as a hit, but the outer half of a stroke does not.
    return std::hypot(local.x - c.x, local.y - c.y) <= radius_;
}

void Circle::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    float a = parentAlpha * alpha;
    Vec2 c = localBounds().centre();
    if (smooth) {
        context.fillSmoothCircle(c, radius_, world, withAlpha(fill_, a));
    } else {
        context.fillEllipse(c, radius_, radius_, world, withAlpha(fill_, a));
    }
    if (strokeWidth_ > 0) {
        context.strokePolyline(context.ellipseOutline(c, radius_, radius_, world), true, strokeWidth_, world,
                               withAlpha(stroke_, a));
    }
}

float* Circle::numericProperty(std::string_view propertyName) {
    if (propertyName == "radius") return &radius_;
    return DisplayObject::numericProperty(propertyName);
}

// `from` becomes the position and the points are kept relative to it: (10, 20) to (13, 24) is
// stored as (0, 0) and (3, 4).
Line::Line(Vec2 from, Vec2 to) : points_{{0, 0}, to - from} {
    x = from.x;
    y = from.y;
    strokeWidth_ = 1;
    stroke_ = Color::white();
}

// Subtracts the position at the time of the call, so moving the line between appends changes where
// new points fall relative to old ones.
void Line::append(Vec2 contentPoint) { points_.push_back(contentPoint - Vec2{x, y}); }

Rect Line::localBounds() const {
    // Reading the first point needs a non-empty list; the constructor stores two.
    Rect r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
    for (auto p : points_) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    // Half the stroke lies on either side, so a line from (0, 0) to (10, 0) of width 4 spans (-2,
    // -2) to (12, 2).
    float h = strokeWidth_ / 2;
    return {r.x0 - h, r.y0 - h, r.x1 + h, r.y1 + h};
}

bool Line::hitTest(Vec2 local) const {
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        if (segmentDistance(local, points_[i], points_[i + 1]) <= strokeWidth_ / 2) return true;
    }
    return false;
}

void Line::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    const Color color = withAlpha(stroke_, parentAlpha * alpha);
    if (!smooth) {
        context.strokePolyline(points_, false, strokeWidth_, world, color);
        return;
    }
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        context.strokeSmoothSegment(points_[i], points_[i + 1], strokeWidth_, world, color);
    }
}

void Line::describe(nlohmann::json& out) const {
    DisplayObject::describe(out);
    out["color"] = {stroke_.r, stroke_.g, stroke_.b};
}

}  // namespace engine
