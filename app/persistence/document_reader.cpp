/*
 * Reading happens in two steps: the text becomes a decoded document, then each saved field takes
 * its value from it, with the drawing decoded in the first step and only moved in the second.
 */
#include "app/persistence/document_reader.h"

#include "app/persistence/drawing_shortcut.h"
#include "app/persistence/general_reader.h"

namespace app {

engine::Result<DecodedDocument> readDocument(std::string_view text, std::size_t depthLimit, DrawingDecoding decoding) {
    // The deepest level inside "drawData": the file, pictures, records, a record, a fill.
    constexpr std::size_t kDrawingDepth = 5;
    std::optional<reading::DecodedDrawing> shortcut;
    // The shortcut enforces no depth limit, so a limit of 4 or less leaves the whole file to the
    // general reader.
    if (decoding == DrawingDecoding::Shortcut && depthLimit >= kDrawingDepth) {
        shortcut = reading::decodeDrawingShortcut(text);
    }
    return reading::readGeneral(text, depthLimit, std::move(shortcut));
}

Problems applyDocument(DecodedDocument&& file, SavedState& state, const FieldContext& context) {
    Problems problems;
    for (const SavedField& field : savedFields()) {
        if (!field.read) {
            // "drawData": decoded while the file was read.
            if (file.drawData) {
                state.drawData = std::move(*file.drawData);
            } else {
                field.setFallback(state, context);
            }
            // Appended in this field's turn, even after a fallback, so problems stay in field
            // order.
            problems.append(file.drawingProblems);
            continue;
        }
        auto found = file.values.find(field.key);
        // An explicit null counts as a missing key, and neither adds a problem here.
        if (found == file.values.end() || found->second.is_null()) {
            field.setFallback(state, context);
        } else {
            field.read(state, found->second, context, problems);
        }
    }
    return problems;
}

}  // namespace app
