#pragma once
// Transitions of an object's numeric properties (x, y, xScale, yScale, rotation,
// alpha, and whatever else the object exposes by name) over time with easing.
// A transition holds its object weakly and ends quietly when the object is gone.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/core/id.h"
#include "engine/display/object.h"

namespace engine {

class Clock;
class UnhandledErrors;

struct TransitionDef {
    std::vector<std::pair<std::string, float>> to;  ///< property name → end value
    double timeMs = 500;
    double delayMs = 0;
    Easing easing = easing::linear;
    std::function<void()> onComplete;  ///< not called when cancelled
    /// Values are added to the start values instead of replacing them.
    bool delta = false;
};

class Transitions {
public:
    Transitions(const Clock& clock, UnhandledErrors& errors) : clock_(clock), errors_(errors) {}

    TransitionId to(DisplayObject& object, TransitionDef def);
    /// Sets the properties to `def.to` at once, then runs towards their current values.
    TransitionId from(DisplayObject& object, TransitionDef def);
    /// Stops the transition where it stands; its completion does not run, not even when
    /// it finished in the update under way and its completion is still waiting.
    bool cancel(TransitionId id);
    /// Cancels every transition of `object`.
    void cancelAll(const DisplayObject& object);
    void cancelAll();
    bool running(TransitionId id) const;
    std::size_t count() const { return running_.size(); }

    /// Moves every transition on to the clock's current time.
    void update();

private:
    struct Running {
        TransitionId id;
        ObjectRef object;
        const DisplayObject* identity;
        TransitionDef def;
        double startMs;
        bool started = false;
        std::vector<std::pair<float, float>> range;  // start, end per property
    };
    /// A transition that finished in this update, its completion not yet run.
    struct Completion {
        TransitionId id;
        const DisplayObject* identity;
        std::function<void()> onComplete;
    };
    const Clock& clock_;
    UnhandledErrors& errors_;
    std::vector<Running> running_;
    std::vector<Completion> completing_;
    IdCounter<TransitionId> ids_;
};

}  // namespace engine
