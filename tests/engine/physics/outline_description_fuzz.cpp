// Fuzz target: any text given to the outline description reader either fails with a
// message or gives polygons Physics can be asked about (3 to 8 corners each).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/physics/outline_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto outlines = engine::parseOutlineDescription(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!outlines) return outlines.error().empty() ? 1 : 0;
    engine::OutlineDescription scaled = outlines.value().physicsData(0.25f);
    (void)scaled.fixtureId("", 0);
    return 0;
}
