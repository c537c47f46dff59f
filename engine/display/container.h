#pragma once
// A group that shows its children only inside its own width × height box. The box
// is placed by the anchor like any object; children are placed relative to the
// box's centre.

#include "engine/display/object.h"

namespace engine {

class Container : public Group {
public:
    Container(float width, float height) : width_(width), height_(height) {}
    std::string_view typeName() const override { return "container"; }

    void setSize(float width, float height) { width_ = width; height_ = height; }
    Rect localBounds() const override { return anchoredRect(width_, height_, anchorX, anchorY); }
    bool hitTest(Vec2 local) const override { return localBounds().contains(local) && Group::hitTest(local); }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    float* numericProperty(std::string_view propertyName) override;
    Vec2 childOffset() const override { return localBounds().centre(); }

private:
    float width_, height_;
};

}  // namespace engine
