#pragma once
// The general reader of data.json: RapidJSON's SAX events, drawing records decoded as
// they arrive and every other value kept as JSON. It keeps every rule for odd files
// (depth, encoding, wrong entries, offsets).

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/persistence/document_reader.h"
#include "app/persistence/drawing_shortcut.h"
#include "engine/core/result.h"

namespace app::reading {

/// Decodes `text`, or says why it is not a JSON object; never throws for any input. `shortcut`, when given, is "drawData"
/// decoded beforehand from this same text: its value is then taken as decoded.
engine::Result<DecodedDocument> readGeneral(std::string_view text, std::size_t depthLimit, std::optional<DecodedDrawing> shortcut);

}  // namespace app::reading
