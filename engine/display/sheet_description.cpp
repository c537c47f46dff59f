/*
 * Turns the JSON text of a sheet description into frame rectangles and a table of frame names, or
 * into a Failure that says what is wrong with it. Frames are read before the name table, because
 * each name's number is checked against the count of frames read. Frame numbers start at 1 in the
 * table, in the messages and in canvasSize(), while the vector behind them starts at 0.
 */
#include "engine/display/sheet_description.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json.h"

namespace engine {
namespace {

using nlohmann::json;

// A finite, non-negative number under `key`, or the reason there is none.
std::optional<std::string> readSize(const json& object, const char* key, float& out) {
    // `out` is written only on success, so a caller has to drop the value when a reason comes
    // back. The range check, 0 to 1e6, is made on the double, before it is narrowed to float.
    auto it = object.find(key);
    if (it == object.end()) return std::string("missing \"") + key + "\"";
    if (!it->is_number()) return std::string("\"") + key + "\" is not a number";
    double v = it->get<double>();
    if (!std::isfinite(v) || v < 0 || v > 1e6) return std::string("\"") + key + "\" is out of range";
    out = static_cast<float>(v);
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> SheetDescription::frameNumber(std::string_view name) const {
    // The map compares with std::less<>, so a string_view is looked up without building a string.
    auto it = frameIndex.find(name);
    if (it == frameIndex.end()) return std::nullopt;
    return it->second;
}

Vec2 SheetDescription::canvasSize(std::size_t index) const {
    // Frame 1 sits at position 0. Index 0 wraps round to a huge position, and at() throws for it
    // as for a number past the last frame.
    const SheetFrame& f = sheet.frames.at(index - 1);
    return {f.canvasWidth(), f.canvasHeight()};
}

Result<SheetDescription> parseSheetDescription(std::string_view text) {
    JsonParse parsed = parseJson(text);
    if (!parsed || !parsed.value().is_object()) {
        const std::string why = parsed ? std::string() : " (" + parsed.failure().describe() + ")";
        return Failure{"sheet description is not a JSON object" + why};
    }
    const json& doc = parsed.value();
    auto sheet = doc.find("sheet");
    if (sheet == doc.end() || !sheet->is_object()) return Failure{"sheet description has no \"sheet\" object"};
    auto frames = sheet->find("frames");
    if (frames == sheet->end() || !frames->is_array() || frames->empty()) {
        return Failure{"sheet description has no frames"};
    }
    SheetDescription out;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        const json& f = (*frames)[i];
        std::string where = "frame " + std::to_string(i + 1) + ": ";
        if (!f.is_object()) return Failure{where + "not an object"};
        float x, y, w, h;
        // The four floats start unset; a field that cannot be read ends the parse before they are
        // used.
        for (auto [key, target] : {std::pair{"x", &x}, {"y", &y}, {"width", &w}, {"height", &h}}) {
            if (auto problem = readSize(f, key, *target)) return Failure{where + *problem};
        }
        if (w <= 0 || h <= 0) return Failure{where + "has no area"};
        // One source field makes all four required: a frame with only "sourceX" fails for its
        // missing "sourceY".
        if (!f.contains("sourceX") && !f.contains("sourceY") && !f.contains("sourceWidth") && !f.contains("sourceHeight")) {
            // Stored as edges, not sizes: x 10 with width 120 spans 10 to 130.
            out.sheet.frames.push_back(SheetFrame{{x, y, x + w, y + h}, std::nullopt});
            continue;
        }
        float sx, sy, sw, sh;
        for (auto [key, target] : {std::pair{"sourceX", &sx}, {"sourceY", &sy}, {"sourceWidth", &sw}, {"sourceHeight", &sh}}) {
            if (auto problem = readSize(f, key, *target)) return Failure{where + *problem};
        }
        if (sw <= 0 || sh <= 0) return Failure{where + "has an empty canvas"};
        out.sheet.frames.push_back(trimmedFrame(x, y, w, h, sx, sy, sw, sh));
    }
    for (auto [key, target] : {std::pair{"sheetContentWidth", &out.sheet.sheetContentWidth},
                               {"sheetContentHeight", &out.sheet.sheetContentHeight}}) {
        if (!sheet->contains(key)) continue;  // the texture's own size then
        if (auto problem = readSize(*sheet, key, *target)) return Failure{"sheet: " + *problem};
    }
    auto index = doc.find("frameIndex");
    if (index != doc.end()) {
        if (!index->is_object()) return Failure{"\"frameIndex\" is not an object"};
        for (auto& [name, number] : index->items()) {
            // The type is tested first, since get() would cut 1.5 to 1. With 3 frames, numbers 1
            // to 3 pass while 0 and 4 are refused.
            if (!number.is_number_integer() || number.get<std::int64_t>() < 1 ||
                number.get<std::int64_t>() > static_cast<std::int64_t>(out.sheet.frames.size())) {
                return Failure{"frame index \"" + name + "\" points at no frame"};
            }
            out.frameIndex[name] = number.get<std::size_t>();
        }
    }
    return out;
}

}  // namespace engine
