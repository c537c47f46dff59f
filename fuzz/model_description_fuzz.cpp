// Picture model descriptions ("model": the image sheet's frames; "modelPhysics": the
// outlines), as tools/modelc writes them into the resource folder. Every reader of
// JSON goes through the shared depth-limited parser, which is fuzzed here on these
// files' seeds.
//
// FIXME: the engine's readers of the sheet and outline descriptions (engine/display,
// engine/physics) are being written; call each of them below, on `text`, once they
// exist, so that their decoding is fuzzed too.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/json.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::JsonParse parsed = engine::parseJson(text);
    if (parsed) {
        // Whatever parses within the limit can be printed, copied and cut.
        std::string printed = parsed.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        nlohmann::json copy = engine::depthLimitedCopy(parsed.value, 8);
        if (engine::parseJson(printed).error) fuzz::fail("a parsed value prints as text that does not parse");
    } else if (parsed.error->byte > size) {
        fuzz::fail("an error offset past the end of the text");
    }

    // Sheet description reader: here.
    // Outline description reader: here.
    return 0;
}
