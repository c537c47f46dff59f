#pragma once
// Runs a parsed script against the app, one step per frame: touches go through
// the same dispatch as real input, waits count on the engine's clock.

#include <cstddef>
#include <string>

#include "engine/display/object.h"
#include "engine/script/script.h"

namespace engine::script {

/// What a script can do to the running app.
class Host {
public:
    virtual ~Host() = default;
    virtual double nowMs() const = 0;
    /// `finger` is the touch id: 0 for the first finger (and the mouse), 1 for a second.
    virtual void touch(TouchPhase phase, Vec2 at, int finger) = 0;
    /// The mouse wheel, `steps` notches (positive away from the user), cursor at `at`.
    virtual void wheel(Vec2 at, double steps) = 0;
    virtual void key(const std::string& name, KeyPhase phase) = 0;
    virtual void system(SystemEvent event) = 0;
    virtual bool screenshot(const std::filesystem::path& file) = 0;
    virtual bool writeState(const std::filesystem::path& file) = 0;
    virtual void quit(int exitCode) = 0;
};

class Runner {
public:
    Runner(std::vector<Line> lines, Host& host) : lines_(std::move(lines)), host_(host) {}

    /// Runs what is due in this frame; the app quits after the last command.
    void frame();
    bool finished() const { return finished_; }
    /// The line being run, for messages.
    int currentLine() const;

private:
    bool runCurrent();  // true when the command is finished

    std::vector<Line> lines_;
    Host& host_;
    std::size_t index_ = 0;
    bool started_ = false;
    double startMs_ = 0;
    int stepFrames_ = 0;
    bool finished_ = false;
};

}  // namespace engine::script
