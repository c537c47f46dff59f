/*
 * Keeps a capped queue of actions and undoes the newest by handing what it recorded to the hooks.
 */
#include "app/coloring/action_handler.h"

namespace app {

void ActionHandler::log(Action entry) {
    if (entries_.size() >= kCapacity) entries_.pop_front();
    entries_.push_back(std::move(entry));
    if (hooks_.changed) hooks_.changed();
}

void ActionHandler::undo() {
    if (entries_.empty()) return;
    // Taken off the log first, so the hooks already see it without this entry.
    Action entry = std::move(entries_.back());
    entries_.pop_back();
    switch (entry.action) {
        case Action::Kind::Fill:
            // A region that no longer exists gives null and is skipped; the entry is still used up
            // and `changed` still called.
            if (auto* region = entry.object.get(); region && hooks_.refill) hooks_.refill(*region, entry.fill);
            break;
        case Action::Kind::Draw:
            if (hooks_.erase) hooks_.erase(entry.pieces);
            break;
        case Action::Kind::Fills:
        case Action::Kind::Restart:
            for (const RegionFill& before : entry.fills) {
                if (auto* region = before.region.get(); region && hooks_.refill) hooks_.refill(*region, before.fill);
            }
            if (!entry.drawing.empty() && hooks_.redraw) hooks_.redraw(entry.drawing);
            break;
    }
    if (hooks_.changed) hooks_.changed();
}

}  // namespace app
