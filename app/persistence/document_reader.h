#pragma once
// The reader of data.json: decodes drawing records as they arrive and keeps the
// file's other values (small) as JSON for the field table. A file of 180,000 drawing
// records never exists as a document tree.

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/persistence/saved_fields.h"
#include "app/shell/global_state.h"
#include "engine/core/json.h"
#include "engine/core/result.h"

namespace app {

struct DecodedDocument {
    /// Every top-level value but "drawData", by key.
    std::map<std::string, nlohmann::json, std::less<>> values;
    /// "drawData", decoded; absent when the key is missing, null or of the wrong kind.
    std::optional<std::map<int, std::vector<DrawingRecord>>> drawData;
    /// The drawing records and pictures of "drawData" that were skipped as wrong.
    Problems drawingProblems;
};

/// How "drawData" is decoded: by a shortcut for files in the writer's shape (the
/// general reader stepping in for anything else), or by the general reader alone (for
/// tests that hold the two against each other).
enum class DrawingDecoding { Shortcut, GeneralOnly };

/// Decodes `text`, or says why it is not a JSON object; never throws for any input.
/// Both decodings give the same result.
engine::Result<DecodedDocument> readDocument(std::string_view text, std::size_t depthLimit = engine::kJsonDepthLimit,
                             DrawingDecoding decoding = DrawingDecoding::Shortcut);

/// Sets every saved field of `state` from a decoded file: its value,
/// or the fallback when the key is missing, null or of the wrong kind. Returns what
/// was of the wrong kind, in the order of the fields.
Problems applyDocument(DecodedDocument&& file, SavedState& state, const FieldContext& context);

}  // namespace app

// Why a reader of our own rather than a document tree: building, walking and freeing
// a nlohmann tree of a 16 MB file cost more than three times reading it, and peaked at
// several times its size. Drawing records have a fixed shape, so they are decoded
// straight into DrawingRecord; everything else keeps the shape-agnostic path.
//
// Why a shortcut beside the SAX reader: almost all of a big file is drawing records
// as the writer wrote them, and RapidJSON's events for them (keys and numbers as text,
// one call each) cost twenty times the read. The shortcut scans that shape directly,
// a long drawing in parts on several threads (joined before readDocument returns), and
// gives up at the first thing outside it; the SAX reader, which keeps every rule for
// odd files (depth, encoding, wrong entries, offsets), then decodes the file alone.
//
//     engine::Result<app::DecodedDocument> file = app::readDocument(text);
//     if (!file) warn(file.error());
