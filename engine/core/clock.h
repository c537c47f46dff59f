#pragma once
// The one clock of a run. In a window it follows real time; in headless runs it is
// virtual: every frame advances exactly 1000/60 ms and the run goes as fast as the
// CPU allows, so scripted runs are reproducible.

#include <chrono>
#include <cstdint>

namespace engine {

enum class ClockMode { Real, Virtual };

class Clock {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;
    /// The latest start the clock takes: 9999-12-31T23:59:59Z, far inside the range
    /// of whole seconds and of the millisecond time stamps derived from it.
    static constexpr double kMaxEpochSeconds = 253402300799.0;

    /// `startEpochSeconds`: the wall clock at the start of the run (seconds, fraction allowed).
    Clock(ClockMode mode, double startEpochSeconds);

    ClockMode mode() const { return mode_; }

    /// Milliseconds since the run started; constant within a frame.
    double nowMs() const { return nowMs_; }
    /// Wall clock in seconds since the epoch, fraction included.
    double epochSeconds() const { return startEpoch_ + nowMs_ / 1000.0; }
    /// Whole seconds since the epoch, as the app stores time stamps.
    std::int64_t epochWholeSeconds() const;
    std::uint64_t frameCount() const { return frames_; }

    /// Starts the next frame: virtual time moves one frame, real time is read.
    void advanceFrame();
    /// Virtual clocks only: let `ms` pass without frames (tests).
    void advanceBy(double ms);

private:
    ClockMode mode_;
    double startEpoch_;
    double nowMs_ = 0;
    double offsetMs_ = 0;
    std::uint64_t frames_ = 0;
    std::chrono::steady_clock::time_point realStart_;
};

/// The system's wall clock in seconds since the epoch (the default for --now).
double systemEpochSeconds();

}  // namespace engine
