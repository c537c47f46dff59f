#pragma once
// "drawData" decoded straight from the text, for files in the shape the writer gives
// them; the general reader (general_reader.h) decodes everything else.

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "app/persistence/saved_fields.h"
#include "app/shell/global_state.h"

namespace app::reading {

struct DecodedDrawing {
    std::size_t begin = 0;  ///< offsets of the value of "drawData"
    std::size_t end = 0;
    std::map<int, std::vector<DrawingRecord>> drawings;
    Problems problems;
};

/// The decoded "drawData" when `text` is an object holding it once, in the writer's
/// shape; nullopt for anything else. A long drawing is decoded in parts on several
/// threads, all joined before this returns.
std::optional<DecodedDrawing> decodeDrawingShortcut(std::string_view text);

}  // namespace app::reading
