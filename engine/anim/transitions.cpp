#include "engine/anim/transitions.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/errors.h"

namespace engine {

namespace {

void requireProperties(DisplayObject& object, const TransitionDef& def) {
    for (auto& [property, value] : def.to) {
        if (!object.numericProperty(property)) {
            throw ProgrammingError("transition of unknown property \"" + property + "\" on a " +
                                   std::string(object.typeName()));
        }
    }
}

/// Removes the entries that match and hands them back: they go once the list is whole
/// again, since a completion may hold the last reference to an owner whose handles
/// cancel its transitions as it goes.
template <class Entry, class Match>
std::vector<Entry> takeOut(std::vector<Entry>& entries, Match match) {
    auto kept = std::stable_partition(entries.begin(), entries.end(), [&](const Entry& e) { return !match(e); });
    std::vector<Entry> taken(std::make_move_iterator(kept), std::make_move_iterator(entries.end()));
    entries.erase(kept, entries.end());
    return taken;
}

}  // namespace

TransitionId Transitions::to(DisplayObject& object, TransitionDef def) {
    requireProperties(object, def);
    TransitionId id = ids_.next();
    running_.push_back({id, object.ref(), &object, std::move(def), clock_.nowMs(), false, {}});
    return id;
}

TransitionId Transitions::from(DisplayObject& object, TransitionDef def) {
    // Refuse before touching the object, so that a bad call leaves it as it was.
    requireProperties(object, def);
    TransitionDef forward = def;
    for (auto& [property, value] : forward.to) {
        float* p = object.numericProperty(property);
        if (!p) continue;
        float current = *p;
        *p = def.delta ? current + value : value;
        value = current;
    }
    forward.delta = false;
    return to(object, std::move(forward));
}

bool Transitions::cancel(TransitionId id) {
    auto ofId = [id](const auto& entry) { return entry.id == id; };
    const bool wasRunning = !takeOut(running_, ofId).empty();
    const bool wasWaiting = !takeOut(completing_, ofId).empty();
    return wasRunning || wasWaiting;
}

void Transitions::cancelAll(const DisplayObject& object) {
    auto ofObject = [&](const auto& entry) { return entry.identity == &object; };
    takeOut(running_, ofObject);
    takeOut(completing_, ofObject);
}

void Transitions::cancelAll() {
    std::vector<Running> running = std::exchange(running_, {});
    std::vector<Completion> completing = std::exchange(completing_, {});
}

bool Transitions::running(TransitionId id) const {
    return std::any_of(running_.begin(), running_.end(), [id](const Running& r) { return r.id == id; });
}

void Transitions::update() {
    double now = clock_.nowMs();
    std::vector<TransitionId> finished;
    // Iterate by index: completions run after the walk, but property writes are
    // plain, so the list is stable here.
    for (auto& r : running_) {
        DisplayObject* object = r.object.get();
        if (!object) {
            finished.push_back(r.id);
            continue;
        }
        double elapsed = now - r.startMs - r.def.delayMs;
        if (elapsed < 0) continue;
        if (!r.started) {
            // Start values are read when the delay is over, as later transitions
            // queued behind this one expect.
            r.started = true;
            for (auto& [property, value] : r.def.to) {
                float start = *object->numericProperty(property);
                r.range.emplace_back(start, r.def.delta ? start + value : value);
            }
        }
        float t = r.def.timeMs <= 0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / r.def.timeMs));
        float eased = t >= 1 ? 1.0f : r.def.easing(t);
        for (std::size_t i = 0; i < r.def.to.size(); ++i) {
            auto [a, b] = r.range[i];
            // At the end the end value itself: a + (b - a) is not always b in floats.
            *object->numericProperty(r.def.to[i].first) = t >= 1 ? b : a + (b - a) * eased;
        }
        if (t >= 1) {
            finished.push_back(r.id);
            if (r.def.onComplete) completing_.push_back({r.id, r.identity, r.def.onComplete});
        }
    }
    takeOut(running_, [&](const Running& r) {
        return std::find(finished.begin(), finished.end(), r.id) != finished.end();
    });
    // One at a time from the front: a completion may cancel those after it (its owner
    // going away), and then they do not run.
    while (!completing_.empty()) {
        Completion next = std::move(completing_.front());
        completing_.erase(completing_.begin());
        errors_.guard("transition", next.onComplete);
    }
}

}  // namespace engine
