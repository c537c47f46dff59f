/*
 * Steps through a parsed list of commands under the app's frame loop and turns them into calls on
 * the Host. frame() calls runCurrent() until a command reports that it needs more time, so several
 * commands may finish in one frame while a drag spans many. The index, start time and frame count
 * keep the place between frames; the last two belong to the command at the index alone. Once
 * finished_ is set, further frames do nothing.
 */
#include "engine/script/runner.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine::script {

// Parsed lines count from 1, so 0 can only mean that no command is left.
int Runner::currentLine() const { return index_ < lines_.size() ? lines_[index_].number : 0; }

void Runner::frame() {
    if (finished_) return;
    // Commands that take no time run back to back in the same frame.
    while (index_ < lines_.size()) {
        // The index and started_ stay as they are, so the next frame resumes this same command
        // with its clock still running.
        if (!runCurrent()) return;
        ++index_;
        started_ = false;
        // Without this check the commands written after a quit would still run in this frame.
        if (finished_) return;
    }
    finished_ = true;
    host_.quit(0);
}

bool Runner::runCurrent() {
    const Command& command = lines_[index_].command;
    // The clock starts in the frame that first reaches the command: after a wait of 100 ms that
    // ends at 120, the next command counts from about 120.
    if (!started_) {
        started_ = true;
        startMs_ = host_.nowMs();
        stepFrames_ = 0;
    }
    double elapsed = host_.nowMs() - startMs_;
    ++stepFrames_;
    return std::visit(
        [&](const auto& c) -> bool {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Wait>) {
                return elapsed >= c.ms;
            } else if constexpr (std::is_same_v<T, Touch>) {
                host_.touch(c.phase, c.at, c.finger);
                return true;
            } else if constexpr (std::is_same_v<T, Tap>) {
                // Down in one frame, up in the next.
                if (stepFrames_ == 1) {
                    host_.touch(TouchPhase::Began, c.at, 0);
                    return false;
                }
                host_.touch(TouchPhase::Ended, c.at, 0);
                return true;
            } else if constexpr (std::is_same_v<T, Drag>) {
                if (stepFrames_ == 1) {
                    host_.touch(TouchPhase::Began, c.from, 0);
                    return false;
                }
                // A zero duration must not divide. Going from x 10 to 110 in 200 ms, 50 ms gives t
                // = 0.25 and x = 35; a late frame is capped at 1, so the last move lands on the
                // end point.
                float t = c.ms <= 0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / c.ms));
                Vec2 at = c.from + (c.to - c.from) * t;
                host_.touch(TouchPhase::Moved, at, 0);
                if (t < 1) return false;
                host_.touch(TouchPhase::Ended, c.to, 0);
                return true;
            } else if constexpr (std::is_same_v<T, Pinch>) {
                // Both fingers land in one frame, level with each other, finger 0 on the left.
                auto fingers = [&](double apart) {
                    // With the centre at x 100, 40 apart gives 80 and 120.
                    Vec2 half{static_cast<float>(apart / 2), 0};
                    return std::pair{c.centre - half, c.centre + half};
                };
                if (stepFrames_ == 1) {
                    auto [left, right] = fingers(c.from);
                    host_.touch(TouchPhase::Began, left, 0);
                    host_.touch(TouchPhase::Began, right, 1);
                    return false;
                }
                double t = c.ms <= 0 ? 1.0 : std::min(1.0, elapsed / c.ms);
                auto [left, right] = fingers(c.from + (c.to - c.from) * t);
                host_.touch(TouchPhase::Moved, left, 0);
                host_.touch(TouchPhase::Moved, right, 1);
                if (t < 1) return false;
                host_.touch(TouchPhase::Ended, left, 0);
                host_.touch(TouchPhase::Ended, right, 1);
                return true;
            } else if constexpr (std::is_same_v<T, Wheel>) {
                host_.wheel(c.at, c.steps);
                return true;
            } else if constexpr (std::is_same_v<T, KeyPress>) {
                host_.key(c.name, KeyPhase::Down);
                host_.key(c.name, KeyPhase::Up);
                return true;
            } else if constexpr (std::is_same_v<T, Key>) {
                host_.key(c.name, c.phase);
                return true;
            } else if constexpr (std::is_same_v<T, System>) {
                host_.system(c.event);
                return true;
            } else if constexpr (std::is_same_v<T, Screenshot>) {
                // A failure is only logged; the script goes on with the next command.
                if (!host_.screenshot(c.file)) log::warning("script", "screenshot " + c.file.string() + " failed");
                return true;
            } else if constexpr (std::is_same_v<T, State>) {
                if (!host_.writeState(c.file)) log::warning("script", "state " + c.file.string() + " failed");
                return true;
            } else {
                finished_ = true;
                host_.quit(0);
                return true;
            }
        },
        command);
}

}  // namespace engine::script
