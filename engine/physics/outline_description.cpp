/*
 * Turns JSON text into named lists of fixtures and answers lookups on them.
 * parseOutlineDescription walks the shapes under "data" and hands each array element to
 * readFixture, which checks its numbers through optionalNumber and finiteNumber. The first failure
 * ends the whole parse, so no partly read description comes out. Lookups leave the map as it is,
 * and scaling works on a copy.
 */
#include "engine/physics/outline_description.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json.h"

namespace engine {
namespace {

using nlohmann::json;

// Booleans, strings and null fail is_number before get<double>() could throw on them; magnitudes
// must stay strictly below one million.
bool finiteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()) && std::abs(v.get<double>()) < 1e6; }

// The number under `key` when present and finite; `fallback` when absent.
template <class T>
std::optional<T> optionalNumber(const json& object, const char* key, T fallback) {
    // An absent key gives `fallback`, while a key with an unusable value, null included, gives
    // nullopt, so the caller can tell a default from an error.
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!finiteNumber(*it)) return std::nullopt;
    return static_cast<T>(it->get<double>());
}

Result<OutlineFixture> readFixture(const json& f) {
    if (!f.is_object()) return Failure{"not an object"};
    OutlineFixture out;
    // An id that is missing or not a string stays empty and does not fail the fixture.
    if (auto id = f.find("pe_fixture_id"); id != f.end() && id->is_string()) out.id = id->get<std::string>();
    FixtureDef& d = out.def;
    auto density = optionalNumber(f, "density", d.density);
    auto friction = optionalNumber(f, "friction", d.friction);
    auto bounce = optionalNumber(f, "bounce", d.bounce);
    if (!density || !friction || !bounce) return Failure{"a material value is not a number"};
    d.density = *density;
    d.friction = *friction;
    d.bounce = *bounce;
    if (auto filter = f.find("filter"); filter != f.end()) {
        if (!filter->is_object()) return Failure{"\"filter\" is not an object"};
        // Read as double so that the range test sees the number as written: 70000 cast straight to
        // uint16_t would wrap to 4464 and pass.
        auto category = optionalNumber<double>(*filter, "categoryBits", d.categoryBits);
        auto mask = optionalNumber<double>(*filter, "maskBits", d.maskBits);
        auto group = optionalNumber<double>(*filter, "groupIndex", d.groupIndex);
        if (!category || !mask || !group || *category < 0 || *category > 0xFFFF || *mask < 0 || *mask > 0xFFFF ||
            *group < -32768 || *group > 32767) {
            return Failure{"the collision filter is out of range"};
        }
        d.categoryBits = static_cast<std::uint16_t>(*category);
        d.maskBits = static_cast<std::uint16_t>(*mask);
        d.groupIndex = static_cast<std::int16_t>(*group);
    }
    // A radius decides the fixture's kind: when one is present, "shape" is not looked at.
    if (auto radius = f.find("radius"); radius != f.end()) {
        if (!finiteNumber(*radius) || radius->get<double>() <= 0) return Failure{"the radius is not a positive number"};
        d.radius = radius->get<float>();
        return out;
    }
    auto shape = f.find("shape");
    if (shape == f.end() || !shape->is_array()) return Failure{"no shape"};
    // Counts numbers, two per corner: 6 make a triangle, 16 an octagon, and 7 fail as odd.
    // Convexity is not tested here but in Physics::addBody.
    if (shape->size() % 2 != 0 || shape->size() < 6 || shape->size() > 16) {
        return Failure{"a polygon needs 3 to 8 corners, got " + std::to_string(shape->size()) + " numbers"};
    }
    for (const json& v : *shape) {
        if (!finiteNumber(v)) return Failure{"a corner is not a finite number"};
        d.shape.push_back(v.get<float>());
    }
    return out;
}

}  // namespace

OutlineDescription OutlineDescription::physicsData(float scale) const {
    auto scaled = data_;
    for (auto& [name, fixtures] : scaled) {
        for (OutlineFixture& f : fixtures) {
            // With a scale of 0.24 a coordinate of 50 becomes 12; density, friction, bounce and
            // filter stay as read.
            for (float& v : f.def.shape) v *= scale;
            if (f.def.radius) *f.def.radius *= scale;
        }
    }
    return OutlineDescription(std::move(scaled));
}

std::vector<FixtureDef> OutlineDescription::get(std::string_view name) const {
    std::vector<FixtureDef> out;
    if (auto it = data_.find(name); it != data_.end()) {
        // Keeps the stored order, so position i in the result matches index i of fixtureId.
        for (const OutlineFixture& f : it->second) out.push_back(f.def);
    }
    return out;
}

std::string OutlineDescription::fixtureId(std::string_view name, std::size_t index) const {
    auto it = data_.find(name);
    if (it == data_.end() || index >= it->second.size()) return {};
    return it->second[index].id;
}

Result<OutlineDescription> parseOutlineDescription(std::string_view text) {
    JsonParse parsed = parseJson(text);
    if (!parsed || !parsed.value().is_object()) {
        const std::string why = parsed ? std::string() : " (" + parsed.failure().describe() + ")";
        return Failure{"outline description is not a JSON object" + why};
    }
    const json& doc = parsed.value();
    auto data = doc.find("data");
    if (data == doc.end() || !data->is_object()) return Failure{"outline description has no \"data\" object"};
    std::map<std::string, std::vector<OutlineFixture>, std::less<>> shapes;
    for (auto& [name, fixtures] : data->items()) {
        if (!fixtures.is_array()) return Failure{"shape \"" + name + "\" is not a list of fixtures"};
        // Makes the entry before any fixture is read, so a shape with an empty list still counts
        // for has() and size().
        auto& list = shapes[name];
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
            auto fixture = readFixture(fixtures[i]);
            // The message counts fixtures from 1, whereas fixtureId counts from 0.
            if (!fixture) return Failure{"shape \"" + name + "\" fixture " + std::to_string(i + 1) + ": " + fixture.error()};
            list.push_back(std::move(fixture).value());
        }
    }
    return OutlineDescription(std::move(shapes));
}

}  // namespace engine
