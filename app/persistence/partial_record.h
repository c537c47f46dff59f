#pragma once
// A drawing record as its fields arrive, and the one judgement of it: the general
// reader and the shortcut fill a PartialRecord each their own way and let finish()
// decide, so the two accept and refuse the same records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/global_state.h"

namespace app::reading {

/// `name[index]`: how an entry of a list is named in warnings.
std::string indexed(std::string name, std::size_t index);

/// The fields a drawing record may have, and what was found under each.
enum Slot : std::size_t { X, Y, Radius, StartX, StartY, EndX, EndY, StrokeWidth, kNumberSlots };

enum class Found : std::uint8_t { Absent, Good, Wrong };

/// One record as its fields arrive.
struct PartialRecord {
    std::array<double, kNumberSlots> numbers{};
    std::array<Found, kNumberSlots> found{};
    Found type = Found::Absent;
    std::string typeName;
    Found fill = Found::Absent;
    std::array<double, 3> fillComponents{};
    std::size_t fillCount = 0;
    bool fillBroken = false;

    void reset() { *this = PartialRecord{}; }
};

enum class RecordOutcome { Drawn, OtherType, Wrong };

/// The record `p` describes, into `record`: Drawn, OtherType (a kind of record this
/// version does not draw) or Wrong.
RecordOutcome finish(const PartialRecord& p, DrawingRecord& record);

}  // namespace app::reading
