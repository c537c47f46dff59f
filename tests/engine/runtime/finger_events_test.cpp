// A window's input as SDL delivers it: a touch screen's fingers become touches 1 and
// up, SDL's mouse copies of fingers and finger copies of the mouse are dropped, the
// wheel reaches its listeners at the cursor, and fingers still down when the app
// leaves the screen are cancelled. Runs on SDL's offscreen video driver; skipped
// where no window can be made.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/runtime/engine.h"
#include "engine/sys/system_events.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("finger-events-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        try {
            engine = std::make_unique<Engine>(LaunchOptions{.mode = RunMode::Windowed,
                                                            .resources = dir,
                                                            .documents = dir / "documents",
                                                            .cache = dir / "cache",
                                                            .temporary = dir / "tmp",
                                                            .screen = {480, 320},
                                                            .nowEpochSeconds = 1700000000},
                                              AppIdentity{.name = "Finger test", .folderName = "finger-test"}, dir,
                                              nullptr);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no window here: " << e.what();
        }
        auto& pad = engine->appLayer().add<RectShape>(480, 320);
        pad.setAnchor(0, 0);
        pad.setTouchHandler([this, &pad](const TouchEvent& e) {
            const char* phases[] = {"began", "moved", "ended", "cancelled"};
            seen.push_back(std::string(phases[static_cast<int>(e.phase)]) + " " + std::to_string(e.id) + " at " +
                           std::to_string(static_cast<int>(e.position.x)) + "," +
                           std::to_string(static_cast<int>(e.position.y)));
            if (e.phase == TouchPhase::Began) engine->stage().setFocus(pad, e.id);
            return true;
        });
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(dir);
    }

    void finger(Uint32 type, SDL_TouchID device, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }

    fs::path dir;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> seen;
};

// A click or a tap quicker than a frame: its end comes a frame after its start, so a
// frame (and the physics step in it) runs on every touch, as a script's tap does.
TEST_F(WindowInput, ATouchThatBeginsAndEndsBetweenTwoFramesEndsAFrameLater) {
    auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    mouse(SDL_MOUSEBUTTONDOWN, 120, 80);
    mouse(SDL_MOUSEBUTTONUP, 120, 80);
    finger(SDL_FINGERDOWN, 5, 700001, 0.5f, 0.5f);
    engine->frame();
    EXPECT_EQ(seen, std::vector<std::string>{"began 0 at 120,80"}) << "the rest waits behind the end";
    engine->frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0 at 120,80", "ended 0 at 120,80", "began 1 at 240,160"}));
}

TEST_F(WindowInput, FingersAreTouchesOfTheirOwnAndTheMouseCopiesAreDropped) {
    finger(SDL_FINGERDOWN, 5, 700001, 0.25f, 0.5f);
    SDL_Event copy{};
    copy.type = SDL_MOUSEBUTTONDOWN;
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_LEFT;
    copy.button.x = 120;
    copy.button.y = 160;
    SDL_PushEvent(&copy);
    finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.9f, 0.9f);  // SDL's finger copy of the mouse
    finger(SDL_FINGERDOWN, 5, 700002, 0.75f, 0.5f);
    finger(SDL_FINGERMOTION, 5, 700001, 0.3f, 0.5f);
    finger(SDL_FINGERUP, 5, 999999, 0.5f, 0.5f);  // never went down here
    finger(SDL_FINGERUP, 5, 700002, 0.75f, 0.25f);
    engine->frame();
    engine->frame();  // finger 2 went down and up between two frames: its end comes a frame later
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 at 120,160", "began 2 at 360,160", "moved 1 at 144,160",
                                              "ended 2 at 360,80"}));
}

TEST_F(WindowInput, FingersDownWhenTheAppLeavesTheScreenAreCancelledWhereTheyWere) {
    std::vector<SystemEvent> events;
    engine->systemEvents().addObserver([&](SystemEvent e) { events.push_back(e); });
    finger(SDL_FINGERDOWN, 5, 1, 0.25f, 0.5f);
    finger(SDL_FINGERMOTION, 5, 1, 0.5f, 0.5f);
    SDL_Event minimised{};
    minimised.type = SDL_WINDOWEVENT;
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&minimised);
    engine->frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1 at 120,160", "moved 1 at 240,160", "cancelled 1 at 240,160"}));
    EXPECT_EQ(events, std::vector<SystemEvent>{SystemEvent::Suspend});
    finger(SDL_FINGERUP, 5, 1, 0.5f, 0.5f);
    engine->frame();
    EXPECT_EQ(seen.size(), 3u) << "a cancelled finger's late lift is no touch";
}

TEST_F(WindowInput, TheWheelReachesItsListenersAtTheCursor) {
    std::vector<WheelEvent> turns;
    engine->wheel().add([&](const WheelEvent& e) {
        turns.push_back(e);
        return true;
    });
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.y = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    wheel.wheel.mouseX = 240;
    wheel.wheel.mouseY = 80;
    SDL_PushEvent(&wheel);
    engine->frame();
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_FLOAT_EQ(turns[0].steps, -1.5f) << "a flipped wheel turns the other way";
    EXPECT_FLOAT_EQ(turns[0].position.x, 240);
    EXPECT_FLOAT_EQ(turns[0].position.y, 80);
}

}  // namespace
}  // namespace engine
