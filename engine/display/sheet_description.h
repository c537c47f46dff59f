#pragma once
// The description of an image sheet as a texture packer writes it: the frames in
// order (each a rectangle in the sheet, trimmed frames also where that rectangle
// lies on the untrimmed canvas), the sheet's content size, and the frames' names.
//
// Document form (JSON):
//     {"sheet": {"frames": [{"x": 0, "y": 0, "width": 120, "height": 96,
//                            "sourceX": 62, "sourceY": 70, "sourceWidth": 750, "sourceHeight": 1060}, ...],
//                "sheetContentWidth": 1424, "sheetContentHeight": 1424},
//      "frameIndex": {"1_01": 1, ...}}
// A frame without the four source fields is untrimmed.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/display/image.h"
#include "engine/core/result.h"

namespace engine {

struct SheetDescription {
    ImageSheetDef sheet;
    std::map<std::string, std::size_t, std::less<>> frameIndex;  ///< frame name → frame number (from 1)

    /// Frame number of `name`; absent when the sheet has no such frame.
    std::optional<std::size_t> frameNumber(std::string_view name) const;
    /// Canvas size of frame `index` (from 1): its untrimmed size, else its own.
    Vec2 canvasSize(std::size_t index) const;
};

/// Reads a sheet description. A failure names the first thing wrong: not JSON,
/// a missing or non-numeric field, a negative or non-finite size, a frame index that
/// points at no frame.
Result<SheetDescription> parseSheetDescription(std::string_view text);

}  // namespace engine

// Why a struct beside ImageSheetDef rather than a loader inside ImageSheet: the
// description is outside input and is checked once here, while ImageSheet only
// ever sees frames that make sense. The frame names ride along because apps find
// frames by name.
//
//     auto description = engine::parseSheetDescription(*files.read(Folder::Resource, ".../model"));
//     if (!description) log::warning("app", description.error());
//     auto sheet = std::make_shared<engine::ImageSheet>(texture, description.value().sheet);
