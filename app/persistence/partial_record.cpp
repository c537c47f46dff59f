/*
 * Judges a drawing record once its fields are gathered and copies the good ones into a
 * DrawingRecord. The type is settled first, then the fill, then the slots that type needs, and
 * plausible() has the last word on ranges.
 */
#include "app/persistence/partial_record.h"

#include <initializer_list>

#include "app/persistence/saved_fields.h"

namespace app::reading {

std::string indexed(std::string name, std::size_t index) { return name + "[" + std::to_string(index) + "]"; }

// `record` may be partly filled when the answer is Wrong, so its contents count only after Drawn.
RecordOutcome finish(const PartialRecord& p, DrawingRecord& record) {
    if (p.type != Found::Good) return RecordOutcome::Wrong;
    const bool circle = p.typeName == "circle";
    // Tested before the fill, so an unknown kind is OtherType even when its other fields are
    // absent or bad.
    if (!circle && p.typeName != "line") return RecordOutcome::OtherType;
    if (p.fill != Found::Good) return RecordOutcome::Wrong;
    auto need = [&](std::initializer_list<Slot> slots) {
        for (Slot slot : slots) {
            if (p.found[slot] != Found::Good) return false;
        }
        return true;
    };
    record.fill = engine::Color{p.fillComponents[0], p.fillComponents[1], p.fillComponents[2], 1};
    if (circle) {
        if (!need({X, Y, Radius})) return RecordOutcome::Wrong;
        record.type = DrawingRecord::Type::Circle;
        record.x = p.numbers[X];
        record.y = p.numbers[Y];
        record.radius = p.numbers[Radius];
    } else {
        if (!need({StartX, StartY, EndX, EndY, StrokeWidth})) return RecordOutcome::Wrong;
        record.type = DrawingRecord::Type::Line;
        record.startX = p.numbers[StartX];
        record.startY = p.numbers[StartY];
        record.endX = p.numbers[EndX];
        record.endY = p.numbers[EndY];
        record.strokeWidth = p.numbers[StrokeWidth];
    }
    return plausible(record) ? RecordOutcome::Drawn : RecordOutcome::Wrong;
}

}  // namespace app::reading
