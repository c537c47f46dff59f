// A picture model's outline description ("modelPhysics"): any text either fails with
// a message or gives shapes whose fixtures Physics takes (polygons of 3 to 8 finite
// corners, or circles of a finite radius), also once scaled for a screen.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/json.h"
#include "engine/physics/outline_description.h"
#include "fuzz/fuzz_support.h"

namespace {

void checkFixtures(const engine::OutlineDescription& outlines, const std::string& name) {
    for (const engine::FixtureDef& fixture : outlines.get(name)) {
        if (fixture.radius) {
            if (!std::isfinite(*fixture.radius)) fuzz::fail("a radius that is not a number");
            continue;
        }
        if (fixture.shape.size() % 2 != 0 || fixture.shape.size() < 6 || fixture.shape.size() > 16) {
            fuzz::fail("a polygon Physics refuses");
        }
        for (float v : fixture.shape) {
            if (!std::isfinite(v)) fuzz::fail("a corner that is not a number");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto outlines = engine::parseOutlineDescription(fuzz::text(data, size));
    if (!outlines) {
        if (outlines.error().empty()) fuzz::fail("a refused description without a message");
        return 0;
    }
    const engine::OutlineDescription scaled = outlines.value().physicsData(0.25f);
    (void)scaled.fixtureId("", 0);
    // The description keeps its shapes private: their names come from the text.
    const nlohmann::json doc = engine::parseJson(fuzz::text(data, size)).value_or(nlohmann::json());
    if (doc.is_object() && doc.contains("data") && doc["data"].is_object()) {
        for (const auto& [name, fixtures] : doc["data"].items()) {
            if (!outlines.value().has(name)) fuzz::fail("an accepted description lost a shape");
            checkFixtures(outlines.value(), name);
            checkFixtures(scaled, name);
        }
    }
    return 0;
}
