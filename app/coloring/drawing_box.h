#pragma once
// Where a saved drawing lands when the screen has changed shape. Drawing records are
// content units of the screen they were drawn on, and the picture box follows the
// content area, so a drawing made on a 16:9 phone sits beside the picture on a 4:3
// tablet. The board saves the box with the drawing and maps the records from that box
// onto today's: the picture inside the old box onto the picture inside the new one.

#include <optional>
#include <vector>

#include "app/shell/global_state.h"
#include "engine/core/types.h"

namespace app {

/// `shape` (width × height, any unit) fitted into `box`, centred: the picture a box shows.
engine::Rect fittedInto(engine::Vec2 shape, engine::Rect box);

/// The records drawn in the picture box `from`, placed for the box `to`. `canvas` is the
/// picture's canvas size; absent for a blank picture, whose page is the box itself.
/// Positions, radii and widths scale alike, so dots stay round and strokes keep their
/// weight relative to the picture. Unchanged when the boxes are equal or `from` is not
/// a usable box.
std::vector<DrawingRecord> mapDrawing(std::vector<DrawingRecord> records, engine::Rect from, engine::Rect to,
                                      std::optional<engine::Vec2> canvas);

/// A box a file may hold: finite, with sides above 0 and within any screen.
bool usableBox(engine::Rect box);

}  // namespace app

// Why the box and not the screen size: the box is what the picture is fitted into, so
// it is the one thing both the old and the new drawing agree on; the safe area, the
// status bar or a later change of layout all reach the records through it.
//
//     auto records = app::mapDrawing(state.drawData[2], state.drawBox[2], board.pictureBox(), canvas);
