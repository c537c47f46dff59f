#include "engine/anim/timers.h"

#include <algorithm>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/errors.h"

namespace engine {

TimerId Timers::start(double delayMs, std::function<void(int)> callback, int iterations) {
    TimerId id = ids_.next();
    // A negative delay counts as 0 and a negative iteration count as 0, which means endless.
    timers_.push_back({id, clock_.nowMs() + std::max(0.0, delayMs), std::max(0.0, delayMs), std::max(0, iterations), 0,
                       std::move(callback)});
    return id;
}

TimerId Timers::after(double delayMs, std::function<void()> callback) {
    return start(delayMs, [cb = std::move(callback)](int) { cb(); }, 1);
}

bool Timers::cancel(TimerId id) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers_.end()) return false;
    // The callback goes once the list is whole again: it may hold the last reference to
    // an owner whose handles cancel their timers as it goes.
    std::function<void(int)> gone = std::move(it->callback);
    timers_.erase(it);
    return true;
}

void Timers::cancelAll() {
    std::vector<Timer> gone = std::exchange(timers_, {});
}

bool Timers::pending(TimerId id) const {
    return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

std::optional<double> Timers::nextDueMs() const {
    if (timers_.empty()) return std::nullopt;
    return std::min_element(timers_.begin(), timers_.end(),
                            [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; })
        ->dueMs;
}

// Reads the time once, so all firings of a call share one limit. A 100 ms repeating timer started
// at 0 and updated at 350 fires for 100, 200 and 300, then waits for 400.
void Timers::update() {
    double now = clock_.nowMs();
    // Fire one timer at a time, always the earliest due, since callbacks may start
    // or cancel timers.
    for (int guard = 0; guard < 100000; ++guard) {
        auto it = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.dueMs < b.dueMs || (a.dueMs == b.dueMs && a.id < b.id);
        });
        if (it == timers_.end() || it->dueMs > now) return;
        Timer& t = *it;
        int count = ++t.fired;
        // Copied because the timer may be erased below, and the callback itself may change the
        // list and invalidate `t`.
        auto callback = t.callback;
        bool last = t.iterations != 0 && count >= t.iterations;
        if (last) {
            timers_.erase(it);
        } else {
            // A zero-delay repeating timer fires once per frame, not endlessly.
            t.dueMs = t.delayMs > 0 ? t.dueMs + t.delayMs : now + 1e-9;
        }
        errors_.guard("timer", [&] { callback(count); });
    }
}

}  // namespace engine
