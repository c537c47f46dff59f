// Fuzz target: any text given to the script reader either fails with a message that
// names the file and line, or gives commands that a runner can run frame after frame
// (two-finger commands included) without a non-finite point reaching the app.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/clock.h"
#include "engine/script/runner.h"
#include "engine/script/script.h"

namespace {

class CheckingHost : public engine::script::Host {
public:
    explicit CheckingHost(engine::Clock& clock) : clock_(clock) {}
    double nowMs() const override { return clock_.nowMs(); }
    void touch(engine::TouchPhase, engine::Vec2 at, int finger) override {
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || finger < 0 || finger > 1) __builtin_trap();
    }
    void wheel(engine::Vec2 at, double steps) override {
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(steps)) __builtin_trap();
    }
    void key(const std::string&, engine::KeyPhase) override {}
    void system(engine::SystemEvent) override {}
    bool screenshot(const std::filesystem::path&) override { return true; }
    bool writeState(const std::filesystem::path&) override { return true; }
    void quit(int) override {}

private:
    engine::Clock& clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::script::ParseResult parsed = engine::script::parse(text, "fuzz.script");
    if (!parsed.ok()) return parsed.error.rfind("fuzz.script:", 0) == 0 ? 0 : 1;
    engine::Clock clock(engine::ClockMode::Virtual, 0);
    CheckingHost host(clock);
    engine::script::Runner runner(std::move(parsed.lines), host);
    for (int frame = 0; frame < 600 && !runner.finished(); ++frame) {
        clock.advanceFrame();
        runner.frame();
    }
    return 0;
}
