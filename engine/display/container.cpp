/*
 * Draws a group's children clipped to its own box, whose width and height can also be reached by
 * name.
 */
#include "engine/display/container.h"

#include "engine/display/render.h"

namespace engine {

void Container::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    Rect box = localBounds();
    context.pushClip(box, world);
    drawChildren(context, world, parentAlpha * alpha);
    // Without this, objects drawn later would stay clipped too.
    context.popClip();
}

float* Container::numericProperty(std::string_view propertyName) {
    if (propertyName == "width") return &width_;
    if (propertyName == "height") return &height_;
    return Group::numericProperty(propertyName);
}

}  // namespace engine
