#pragma once
// One-shot and repeating timers on the engine's clock. They fire from the frame
// loop, in order of their due time; a timer due several times within one frame
// fires that many times.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/id.h"

namespace engine {

class Clock;
class UnhandledErrors;

class Timers {
public:
    Timers(const Clock& clock, UnhandledErrors& errors) : clock_(clock), errors_(errors) {}

    /// Calls `callback` after `delayMs`, `iterations` times (0: for ever). The
    /// callback gets the number of the firing, from 1.
    TimerId start(double delayMs, std::function<void(int count)> callback, int iterations = 1);
    TimerId after(double delayMs, std::function<void()> callback);
    /// True when the timer was still pending.
    bool cancel(TimerId id);
    void cancelAll();
    bool pending(TimerId id) const;
    std::size_t count() const { return timers_.size(); }
    /// The clock time (ms) at which the earliest pending timer fires; none without timers.
    std::optional<double> nextDueMs() const;

    /// Fires everything due by the clock's current time.
    void update();

private:
    struct Timer {
        TimerId id;
        double dueMs;
        double delayMs;
        int iterations;
        int fired;
        std::function<void(int)> callback;
    };
    const Clock& clock_;
    UnhandledErrors& errors_;
    std::vector<Timer> timers_;
    IdCounter<TimerId> ids_;
};

}  // namespace engine
