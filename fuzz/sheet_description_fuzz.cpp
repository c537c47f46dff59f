// A picture model's image sheet description ("model" beside model.png): any text
// either fails with a message or gives frames whose every accessor answers and whose
// names all point at a frame.

#include <cstddef>
#include <cstdint>

#include "engine/display/sheet_description.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto description = engine::parseSheetDescription(fuzz::text(data, size));
    if (!description) {
        if (description.error().empty()) fuzz::fail("a refused description without a message");
        return 0;
    }
    const engine::SheetDescription& d = description.value();
    for (std::size_t i = 1; i <= d.sheet.frames.size(); ++i) (void)d.canvasSize(i);
    for (const auto& [name, number] : d.frameIndex) {
        if (number < 1 || number > d.sheet.frames.size()) fuzz::fail("a frame name pointing at no frame");
        if (d.frameNumber(name) != number) fuzz::fail("a frame name that looks up another number");
    }
    return 0;
}
