#pragma once
// Timers and transitions held by their owner: the handle cancels them when it goes,
// so a scene or widget that is torn down leaves nothing behind that could call it.
//
//     ScopedTimer backTimer_;
//     backTimer_ = ScopedTimer(engine.timers(), engine.timers().after(2000, [this] { ... }));
//     // leaving the scene destroys backTimer_, which cancels the timer if still pending

#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/core/scoped_handle.h"

namespace engine {

using ScopedTimer = ScopedHandle<Timers, TimerId, &Timers::cancel>;
using ScopedTransition = ScopedHandle<Transitions, TransitionId, &Transitions::cancel>;

/// Starts a one-shot timer owned by the returned handle.
inline ScopedTimer scopedAfter(Timers& timers, double delayMs, std::function<void()> callback) {
    return ScopedTimer(timers, timers.after(delayMs, std::move(callback)));
}

/// Starts a transition of `object` owned by the returned handle.
inline ScopedTransition scopedTo(Transitions& transitions, DisplayObject& object, TransitionDef def) {
    return ScopedTransition(transitions, transitions.to(object, std::move(def)));
}

}  // namespace engine
