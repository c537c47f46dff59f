// A back key nobody takes leaves the app, as the platform's default handling does;
// a taken one, another key, or one whose handler failed does not.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/runtime/engine.h"
#include "tests/engine/sys/temp_folder.h"

namespace engine {
namespace {

// One key event sent to a fresh engine, with at most one handler in place; `leaves` is whether the
// engine must be quitting afterwards.
struct BackCase {
    const char* name;
    const char* key;
    KeyPhase phase;
    enum class Handler { None, Consumes, Ignores, Throws } handler;
    bool leaves;
};

class BackKeyDefault : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackKeyDefault, LeavesTheAppOnlyWhenNobodyTookIt) {
    const BackCase& c = GetParam();
    testing::TempFolder temp;
    // Each case builds its own engine, so neither a handler nor a quit request carries over from
    // another case.
    Engine engine(LaunchOptions{.mode = RunMode::Headless,
                                .documents = temp.path() / "documents",
                                .cache = temp.path() / "cache",
                                .temporary = temp.path() / "tmp",
                                .screen = {480, 320}},
                  AppIdentity{.name = "Test", .folderName = "engine-test"}, temp.path(), nullptr);
    engine.errors().addListener([](const UnhandledError&) { return true; });
    switch (c.handler) {
        case BackCase::Handler::None: break;
        case BackCase::Handler::Consumes: engine.keys().add([](const KeyEvent&) { return true; }); break;
        case BackCase::Handler::Ignores: engine.keys().add([](const KeyEvent&) { return false; }); break;
        case BackCase::Handler::Throws:
            // The return type has to be written out: a body that only throws would be deduced as
            // void, which does not fit a key handler.
            engine.keys().add([](const KeyEvent&) -> bool { throw std::runtime_error("handler failed"); });
            break;
    }
    engine.injectKey(c.key, c.phase);
    // No frame runs in between, so the decision has to be made while the key is being dispatched.
    EXPECT_EQ(engine.quitting(), c.leaves);
}

using H = BackCase::Handler;
// A handler that returns false counts like no handler at all, while one that throws keeps the app
// open as if it had taken the key. Only the press of the key leaves, not its release, and
// "deleteBack" is a different key in spite of its name.
INSTANTIATE_TEST_SUITE_P(
    Keys, BackKeyDefault,
    ::testing::Values(BackCase{"UnhandledBackDown", "back", KeyPhase::Down, H::None, true},
                      BackCase{"IgnoredBackDown", "back", KeyPhase::Down, H::Ignores, true},
                      BackCase{"ConsumedBackDown", "back", KeyPhase::Down, H::Consumes, false},
                      BackCase{"FailingHandler", "back", KeyPhase::Down, H::Throws, false},
                      BackCase{"BackUp", "back", KeyPhase::Up, H::None, false},
                      BackCase{"DeleteBack", "deleteBack", KeyPhase::Down, H::None, false}),
    [](const ::testing::TestParamInfo<BackCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine
