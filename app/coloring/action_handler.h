#pragma once
// actionHandler: the board's undo log. One bounded list of the child's recent
// actions, fills, hand-drawn strokes, random colouring runs and restarts mixed in
// the order they happened; undo reverts the newest. There is no redo. Entries refer
// to live display objects weakly, so an entry whose objects are gone undoes to nothing.

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "app/shell/global_state.h"
#include "engine/display/object.h"

namespace app {

/// A region and the colour it had before an action changed it.
struct RegionFill {
    engine::ObjectRef region;
    engine::Color fill{1, 1, 1};
};

struct Action {
    /// Fill: one region. Draw: one stroke. Fills: several regions at once (a random
    /// colouring run). Restart: the whole picture as it was before it was cleared.
    enum class Kind { Fill, Draw, Fills, Restart };
    Kind action = Kind::Fill;
    engine::ObjectRef object;               ///< Fill: the region's image
    engine::Color fill{1, 1, 1};            ///< Fill: the colour the region had before
    std::vector<engine::ObjectRef> pieces;  ///< Draw: every piece of one stroke
    std::vector<RegionFill> fills;          ///< Fills, Restart: every region with its colour before
    std::vector<DrawingRecord> drawing;     ///< Restart: the drawing before
};

/// How an undo reaches the board and the drawing: the board recolours its own
/// regions (tint and `myFill` together), the drawing removes its own pieces and
/// draws a whole drawing again. `changed` hears of every entry logged or undone.
struct ActionHooks {
    std::function<void(engine::DisplayObject& region, const engine::Color& fill)> refill;
    std::function<void(const std::vector<engine::ObjectRef>& pieces)> erase;
    std::function<void(const std::vector<DrawingRecord>& drawing)> redraw;
    std::function<void()> changed;
};

class ActionHandler {
public:
    static constexpr std::size_t kCapacity = 20;

    explicit ActionHandler(ActionHooks hooks) : hooks_(std::move(hooks)) {}

    /// Appends `entry`; at capacity the oldest entry goes first.
    void log(Action entry);
    /// Reverts and removes the newest entry; nothing when the log is empty.
    void undo();
    /// Forgets the whole log.
    void cleanUp() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Action& newest() const { return entries_.back(); }

private:
    ActionHooks hooks_;
    std::deque<Action> entries_;
};

}  // namespace app

// Why hooks instead of touching the objects itself: the log is the only code that
// knows the order of actions, while the board knows what a region's fill is and the
// drawing knows how its pieces leave the screen (and what else must follow, such as
// a rebuilt cache of finished strokes). Each keeps its own rule in one place.
//
//     app::ActionHandler undoLog({.refill = [&](auto& region, auto& fill) { board.setFill(region, fill); },
//                                 .erase = [&](auto& pieces) { drawing.erase(pieces); },
//                                 .redraw = [&](auto& records) { drawing.loadDrawing(records); },
//                                 .changed = [&] { board.noteChange(); }});
//     undoLog.log({.action = app::Action::Kind::Fill, .object = region.ref(), .fill = before});
//     undoLog.undo();  // the region has its old colour again
