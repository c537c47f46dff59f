/*
 * Keeps one cached millisecond time that moves only when advanceFrame() or advanceBy() runs, and
 * derives epoch seconds from it.
 */
#include "engine/core/clock.h"

#include <cmath>

namespace engine {

Clock::Clock(ClockMode mode, double startEpochSeconds)
    : mode_(mode), startEpoch_(startEpochSeconds), realStart_(std::chrono::steady_clock::now()) {}

std::int64_t Clock::epochWholeSeconds() const { return static_cast<std::int64_t>(std::floor(epochSeconds())); }

void Clock::advanceFrame() {
    ++frames_;
    if (mode_ == ClockMode::Virtual) {
        // Multiply instead of summing so that thousands of frames do not drift.
        nowMs_ = static_cast<double>(frames_) * kFrameMs + offsetMs_;
    } else {
        nowMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart_).count();
    }
}

void Clock::advanceBy(double ms) {
    if (mode_ != ClockMode::Virtual) return;
    // nowMs_ shows the jump at once; offsetMs_ keeps it when the next advanceFrame() recomputes
    // nowMs_ from the frame count.
    offsetMs_ += ms;
    nowMs_ += ms;
}

double systemEpochSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
