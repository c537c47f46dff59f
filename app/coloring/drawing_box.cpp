/*
 * Carries saved dots and lines from one box to another with one scale factor about the picture's
 * centre. mapDrawing() hands the records back untouched when usableBox() rejects either box;
 * otherwise it asks fittedInto() for the picture's rectangle in each box and moves the records
 * from the first to the second. No state is kept between calls.
 */
#include "app/coloring/drawing_box.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// Beyond any screen in content units (the short side is 320).
constexpr float kLargestBoxSide = 100000;
}  // namespace

engine::Rect fittedInto(engine::Vec2 shape, engine::Rect box) {
    // Written as negations so that a NaN side leaves here too, before the divisions below.
    if (!(shape.x > 0) || !(shape.y > 0)) return box;
    const float s = std::min(box.width() / shape.x, box.height() / shape.y);
    const engine::Vec2 c = box.centre(), half{shape.x * s / 2, shape.y * s / 2};
    return {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
}

bool usableBox(engine::Rect box) {
    for (float v : {box.x0, box.y0, box.x1, box.y1}) {
        if (!std::isfinite(v) || std::abs(v) > kLargestBoxSide) return false;
    }
    return box.width() > 0 && box.height() > 0;
}

std::vector<DrawingRecord> mapDrawing(std::vector<DrawingRecord> records, engine::Rect from, engine::Rect to,
                                      std::optional<engine::Vec2> canvas) {
    if (from == to || !usableBox(from) || !usableBox(to)) return records;
    // A blank page is its box: the old page keeps its shape inside the new box.
    const engine::Vec2 shape = canvas ? *canvas : engine::Vec2{from.width(), from.height()};
    const engine::Rect before = fittedInto(shape, from), after = fittedInto(shape, to);
    // Both rectangles share the proportions of a positive shape, so the widths alone give the
    // factor. A blank 480 by 320 page going into 400 by 300 fits at 400 by 266.7: k is 0.833 and a
    // stroke 6 wide becomes 5.
    const double k = static_cast<double>(after.width()) / before.width();
    const engine::Vec2 b = before.centre(), a = after.centre();
    auto x = [&](double v) { return a.x + (v - b.x) * k; };
    auto y = [&](double v) { return a.y + (v - b.y) * k; };
    for (DrawingRecord& r : records) {
        if (r.type == DrawingRecord::Type::Circle) {
            r.x = x(r.x);
            r.y = y(r.y);
            r.radius *= k;
        } else {
            r.startX = x(r.startX);
            r.startY = y(r.startY);
            r.endX = x(r.endX);
            r.endY = y(r.endY);
            r.strokeWidth *= k;
        }
    }
    return records;
}

}  // namespace app
