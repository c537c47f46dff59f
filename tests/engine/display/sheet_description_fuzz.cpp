// Fuzz target: any text given to the sheet description reader either fails with a
// message or gives frames whose every accessor answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/display/sheet_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto description = engine::parseSheetDescription(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!description) return description.error().empty() ? 1 : 0;
    const engine::SheetDescription& d = description.value();
    for (std::size_t i = 1; i <= d.sheet.frames.size(); ++i) (void)d.canvasSize(i);
    for (const auto& [name, number] : d.frameIndex) {
        if (d.frameNumber(name) != number || number < 1 || number > d.sheet.frames.size()) __builtin_trap();
    }
    return 0;
}
