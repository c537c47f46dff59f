#pragma once
// Vector shapes: rectangles (optionally rounded), circles and lines. Fill and stroke
// colours come from DisplayObject; the stroke is centred on the outline.

#include <vector>

#include "engine/display/object.h"

namespace engine {

class RectShape : public DisplayObject {
public:
    RectShape(float width, float height, float cornerRadius = 0)
        : width_(width), height_(height), cornerRadius_(cornerRadius) {}
    std::string_view typeName() const override { return cornerRadius_ > 0 ? "roundedRect" : "rect"; }

    void setSize(float width, float height) { width_ = width; height_ = height; }
    float cornerRadius() const { return cornerRadius_; }

    Rect localBounds() const override { return anchoredRect(width_, height_, anchorX, anchorY); }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    float* numericProperty(std::string_view propertyName) override;

private:
    float width_, height_, cornerRadius_;
};

class Circle : public DisplayObject {
public:
    explicit Circle(float radius) : radius_(radius) {}
    std::string_view typeName() const override { return "circle"; }

    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; }
    /// Drawn with an anti-aliased rim (strokes a finger draws); outlines stay as they are.
    bool smooth = false;

    Rect localBounds() const override { return anchoredRect(2 * radius_, 2 * radius_, anchorX, anchorY); }
    bool hitTest(Vec2 local) const override;
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    float* numericProperty(std::string_view propertyName) override;

private:
    float radius_;
};

/// A polyline through points given in the line's local coordinates; its (x, y)
/// is its first point and the anchor plays no part.
class Line : public DisplayObject {
public:
    /// Content coordinates of the two ends; the line's origin becomes `from`.
    Line(Vec2 from, Vec2 to);
    std::string_view typeName() const override { return "line"; }

    void append(Vec2 contentPoint);
    const std::vector<Vec2>& points() const { return points_; }
    /// Drawn with anti-aliased sides, segment by segment (strokes a finger draws).
    bool smooth = false;

    Rect localBounds() const override;
    bool hitTest(Vec2 local) const override;
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    void describe(nlohmann::json& out) const override;

private:
    std::vector<Vec2> points_;
};

}  // namespace engine
