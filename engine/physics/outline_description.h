#pragma once
// The outline description of a set of shapes as a physics editor writes it: for
// each named shape, its fixtures (convex polygons or circles) with their material
// and collision filter, in pixels relative to the shape's centre.
//
// Document form (JSON):
//     {"data": {"1_01": [{"pe_fixture_id": "", "density": 2, "friction": 0, "bounce": 0,
//                         "filter": {"categoryBits": 1, "maskBits": 65535, "groupIndex": 0},
//                         "shape": [x1, y1, x2, y2, ...]}, ...], ...}}
// A fixture may have "radius" (a circle) instead of "shape".

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/core/result.h"

namespace engine {

struct OutlineFixture {
    std::string id;  ///< "pe_fixture_id"; often empty
    FixtureDef def;
};

class OutlineDescription {
public:
    OutlineDescription() = default;
    explicit OutlineDescription(std::map<std::string, std::vector<OutlineFixture>, std::less<>> data)
        : data_(std::move(data)) {}

    /// A copy with every shape number (and radius) multiplied by `scale`.
    OutlineDescription physicsData(float scale) const;
    /// The fixtures of `name`; empty when there is no such shape.
    std::vector<FixtureDef> get(std::string_view name) const;
    bool has(std::string_view name) const { return data_.find(name) != data_.end(); }
    /// The id of fixture `index` (from 0) of `name`; empty when there is none.
    std::string fixtureId(std::string_view name, std::size_t index) const;
    std::size_t size() const { return data_.size(); }

private:
    std::map<std::string, std::vector<OutlineFixture>, std::less<>> data_;
};

/// Reads an outline description. Polygons must have 3 to 8 corners of finite numbers;
/// a failure names the shape and fixture that is wrong. Missing material fields take
/// FixtureDef's defaults.
Result<OutlineDescription> parseOutlineDescription(std::string_view text);

}  // namespace engine

// Why parsed into FixtureDefs: the only use of an outline is a body, so the reader
// hands over what Physics::addBody takes, checked, and the scale is applied on a
// copy because one description serves every screen size.
//
//     auto outlines = engine::parseOutlineDescription(text);
//     auto scaled = outlines.value().physicsData(0.24f);
//     physics.addBody(image, {.type = engine::BodyType::Static, .fixtures = scaled.get("1_01")});
