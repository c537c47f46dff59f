// The headless engine: the frame loop, scripted runs, and exceptions that escape
// app code at any dispatch point, which are reported while the loop runs on.

#include "engine/runtime/engine.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"

namespace engine::apptest {

// Outside the anonymous namespace, so that the symbol is exported and can be named
// in a stack trace.
[[noreturn]] [[gnu::noinline]] void throwFromAppCode(const std::string& message) { throw std::runtime_error(message); }

namespace {

/// A fresh folder tree for one engine, removed afterwards.
class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one program apart, so no two live fixtures share a path.
    TempFolder() {
        // Shared by every instance in the process: the first folder's name ends in -0, the next in
        // -1.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("engine-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A run that died before its destructor may have left a folder under a process id that has
        // since come round again; clearing it first means the test starts empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The overload that fills an error code does not throw for a file system failure. An
        // exception leaving a destructor would end the whole test program, while a folder left
        // behind harms no later test.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Gives the built resources if that folder exists, otherwise an empty one below `temp`. The
// fixture calls it twice for one engine; create_directories accepts a folder that is already
// there, so both calls give the same path.
std::filesystem::path resourceFolder(const TempFolder& temp) {
    std::filesystem::path built = TEST_RESOURCE_DIR;
    if (std::filesystem::is_directory(built)) return built;
    std::filesystem::create_directories(temp.path() / "resources");
    return temp.path() / "resources";
}

// A headless engine with its writable folders below `temp`. Each error report is collected in
// `reports`, so a test can count them and read their fields after driving some frames.
class HeadlessEngine : public ::testing::Test {
protected:
    // The epoch start is a fixed number rather than the machine's time, so tests can compare exact
    // clock values.
    HeadlessEngine()
        : engine(LaunchOptions{.mode = RunMode::Headless,
                               .resources = resourceFolder(temp),
                               .documents = temp.path() / "documents",
                               .cache = temp.path() / "cache",
                               .temporary = temp.path() / "tmp",
                               .screen = {480, 320},
                               .nowEpochSeconds = 1700000000},
                 {.name = "Engine test", .folderName = "engine-test"}, resourceFolder(temp), nullptr) {
        engine.errors().addListener([this](const UnhandledError& e) {
            reports.push_back(e);
            return true;
        });
    }

    // Steps the loop by hand instead of through run(), so a test can act between frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame();
    }

    // Declared before `engine` because members are built in order: the engine's initialiser
    // already takes its paths from this folder. Destruction runs backwards, so the folder is
    // removed only after the engine is gone.
    TempFolder temp;
    Engine engine;
    std::vector<UnhandledError> reports;
};

TEST_F(HeadlessEngine, RunsOnTheVirtualClock) {
    EXPECT_EQ(engine.content().width, 480);
    EXPECT_EQ(engine.clock().mode(), ClockMode::Virtual);
    frames(60);
    // Sixty frames make one second, so a frame is 1000/60, about 16.67 ms. That has no exact
    // binary value, hence the tolerance.
    EXPECT_NEAR(engine.clock().nowMs(), 1000, 1e-6);
    // The fixture's 1700000000 plus the one second that has just passed.
    EXPECT_EQ(engine.clock().epochWholeSeconds(), 1700000001);
}

class ThrowingScene : public Scene {
public:
    // Needs no throw-once guard, as the test goes to this scene a single time.
    void create(const SceneParams&) override { throwFromAppCode("boom from scene"); }
};

struct ErrorSource {
    // Serves three ends: the `where` expected in the report, the tail of the expected message, and
    // the name of the test case. GoogleTest allows only letters, digits and underscores there.
    const char* where;
    std::function<void(Engine&)> provoke;  // sets up a handler that throws once and runs into it
};

class UnhandledErrorSource : public HeadlessEngine, public ::testing::WithParamInterface<ErrorSource> {};

TEST_P(UnhandledErrorSource, IsReportedWithMessageAndStackAndTheLoopRunsOn) {
    const ErrorSource& source = GetParam();
    frames(2);
    source.provoke(engine);
    // Some sources need the loop to reach their handler. The slowest is the 20 ms transition: one
    // frame covers 16.7 ms, two cover 33.3 ms, so it completes in the second.
    frames(2);

    // Stops the test here on a wrong count, since the lines below read reports[0].
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].where, source.where);
    EXPECT_EQ(reports[0].message, std::string("boom from ") + source.where);
    EXPECT_NE(reports[0].stackTrace.find("throwFromAppCode"), std::string::npos)
        << "the trace should start at the throw:\n"
        << reports[0].stackTrace;
    EXPECT_EQ(engine.errors().reportedCount(), 1u);

    // The loop goes on: time passes and later work still runs.
    bool later = false;
    // Ten frames advance about 167 ms, well past the 100 ms this timer waits.
    engine.timers().after(100, [&] { later = true; });
    std::uint64_t before = engine.clock().frameCount();
    frames(10);
    EXPECT_TRUE(later);
    EXPECT_EQ(engine.clock().frameCount(), before + 10);
    EXPECT_FALSE(engine.quitting());
}

// Each handler throws only the first time, so that exactly one report is expected.
auto once() { return std::make_shared<bool>(false); }
// The flag is set before the throw because nothing after it would run. It sits behind a shared
// pointer so that copies of a handler share one flag, and so that a lambda that is not mutable can
// still change it.
void throwOnce(const std::shared_ptr<bool>& thrown, const char* where) {
    if (*thrown) return;
    *thrown = true;
    throwFromAppCode(std::string("boom from ") + where);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UnhandledErrorSource,
    ::testing::Values(
        ErrorSource{"touch",
                    [](Engine& e) {
                        auto& r = e.appLayer().add<RectShape>(480, 320);
                        // With the anchor in the corner and the position left alone, the rectangle
                        // covers the content from the origin, so the touch at 10,10 lands on it.
                        r.setAnchor(0, 0);
                        r.setTouchHandler([t = once()](const TouchEvent&) -> bool {
                            throwOnce(t, "touch");
                            return true;
                        });
                        e.injectTouch(TouchPhase::Began, {10, 10});
                        e.injectTouch(TouchPhase::Ended, {10, 10});
                    }},
        ErrorSource{"timer", [](Engine& e) { e.timers().after(0, [t = once()] { throwOnce(t, "timer"); }); }},
        ErrorSource{"frame",
                    [](Engine& e) {
                        // This observer stays registered and is called again in later frames; the
                        // flag keeps those calls from adding reports.
                        e.frames().addObserver([t = once()](const FrameEvent&) { throwOnce(t, "frame"); });
                    }},
        ErrorSource{"scene",
                    [](Engine& e) {
                        e.scenes().registerScene("Throwing", [] { return std::make_unique<ThrowingScene>(); });
                        e.scenes().gotoScene("Throwing");
                    }},
        ErrorSource{"system",
                    [](Engine& e) {
                        e.systemEvents().addObserver([t = once()](SystemEvent) { throwOnce(t, "system"); });
                        e.raiseSystemEvent(SystemEvent::Suspend);
                        // Brings the app back from the suspend. The observer hears this event too,
                        // but its flag is already set.
                        e.raiseSystemEvent(SystemEvent::Resume);
                    }},
        ErrorSource{"key",
                    [](Engine& e) {
                        e.keys().add([t = once()](const KeyEvent&) -> bool {
                            throwOnce(t, "key");
                            return true;
                        });
                        e.injectKey("back", KeyPhase::Down);
                    }},
        ErrorSource{"transition",
                    [](Engine& e) {
                        auto& r = e.appLayer().add<RectShape>(10, 10);
                        e.transitions().to(r, {.to = {{"x", 5}}, .timeMs = 20,
                                               .onComplete = [t = once()] { throwOnce(t, "transition"); }});
                    }},
        ErrorSource{"collision",
                    [](Engine& e) {
                        // The world must be started before addBody, which otherwise throws a
                        // ProgrammingError.
                        e.physics().start();
                        // Without gravity the dynamic probe stays where it is put, over the wall.
                        e.physics().setGravity({0, 0});
                        auto& wall = e.appLayer().add<RectShape>(40, 40);
                        wall.setPosition({100, 100});
                        BodyId body =
                            e.physics().addBody(wall, {.fixtures = {{.shape = {-20, -20, 20, -20, 20, 20, -20, 20}}}}).value();
                        e.physics().setCollisionListener(body,
                                                         [t = once()](const Collision&) { throwOnce(t, "collision"); });
                        auto& probe = e.appLayer().add<Circle>(1);
                        // Same centre as the wall, whose corners lie 20 units away on each side,
                        // so the two overlap from the first physics step without any movement.
                        probe.setPosition({100, 100});
                        BodyDef finger{.type = BodyType::Dynamic, .fixtures = {{.radius = 1.0f, .sensor = true}}};
                        e.physics().addBody(probe, finger);
                    }}),
    [](const ::testing::TestParamInfo<ErrorSource>& c) { return std::string(c.param.where); });

TEST_F(HeadlessEngine, ThrowingTouchHandlerLetsTheTouchGoOnToObjectsBeneath) {
    std::vector<std::string> seen;
    auto& beneath = engine.appLayer().add<RectShape>(100, 100);
    beneath.setPosition({50, 50});
    beneath.setTouchHandler([&](const TouchEvent&) {
        seen.push_back("beneath");
        return true;
    });
    auto& top = engine.appLayer().add<RectShape>(100, 100);
    top.setPosition({50, 50});
    // The return type has to be spelled out: the body has no return statement, so it would be
    // deduced as void.
    top.setTouchHandler([](const TouchEvent&) -> bool { throwFromAppCode("broken handler"); });
    engine.injectTouch(TouchPhase::Began, {50, 50});
    // A handler that threw counts as not having taken the touch, although it never returned false.
    EXPECT_EQ(seen, (std::vector<std::string>{"beneath"}));
    EXPECT_EQ(reports.size(), 1u);
}

TEST(ProgrammingErrorMessage, StartsWithTheThrowingFileAndLine) {
    // Must stay directly above the construction it measures: the added one stands for the next
    // line.
    int line = __LINE__ + 1;
    ProgrammingError here("misused");
    EXPECT_EQ(std::string(here.what()), std::string(__FILE__) + ":" + std::to_string(line) + ": misused");

    UnhandledErrors errors;
    Physics physics(errors);
    RectShape r(10, 10);
    try {
        physics.addBody(r, {});
        FAIL() << "a body before the world started";
    } catch (const ProgrammingError& e) {
        // The prefix `\S*` accepts whatever source path the build passes to the compiler. The rest
        // demands the file that threw, a line number and some text after it.
        std::regex fileLineText(R"(^\S*engine/physics/physics\.cpp:[0-9]+: \S)");
        EXPECT_TRUE(std::regex_search(e.what(), fileLineText)) << e.what();
    }
}

TEST_F(HeadlessEngine, ScriptedRunDrivesTouchesThenQuitsWithStartAndExitOnce) {
    std::vector<std::string> events;
    engine.systemEvents().addObserver([&](SystemEvent e) { events.emplace_back(name(e)); });
    auto& target = engine.appLayer().add<RectShape>(100, 100);
    target.setPosition({100, 100});
    target.setTouchHandler([&](const TouchEvent& e) {
        events.push_back(e.phase == TouchPhase::Began ? "began" : e.phase == TouchPhase::Ended ? "ended" : "other");
        return true;
    });
    // The target is centred on 100,100 and reaches from 50 to 150, so the first tap hits it and
    // the second, at 300,300, adds no event.
    script::ParseResult parsed = script::parse("tap 100 100\nwait 100\ntap 300 300\n", "run.script");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    engine.setScript(std::move(parsed.lines));

    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"applicationStart", "began", "ended", "applicationExit"}));
    EXPECT_GE(engine.clock().nowMs(), 100);
    // The 100 ms wait takes about six frames; the bound leaves room for the taps and shows that
    // the run ends with its script.
    EXPECT_LT(engine.clock().frameCount(), 20u);
}

TEST_F(HeadlessEngine, TwoFingersAreTwoTouchesEachWithItsOwnStartAndFocus) {
    struct Seen {
        int id;
        TouchPhase phase;
        Vec2 start;
    };
    std::vector<std::pair<char, Seen>> seen;
    auto& left = engine.appLayer().add<RectShape>(100, 100);
    left.setPosition({100, 100});
    auto& right = engine.appLayer().add<RectShape>(100, 100);
    right.setPosition({300, 100});
    for (auto [object, tag] : {std::pair<RectShape*, char>{&left, 'L'}, {&right, 'R'}}) {
        // `object` and `tag` are captured by value because they end with each turn of the loop,
        // while the handlers are called later, during run().
        object->setTouchHandler([&, object, tag](const TouchEvent& e) {
            seen.push_back({tag, {e.id, e.phase, e.start}});
            // Focus is set per touch id, so finger 1 stays with the right rectangle when it moves
            // to 100,100, inside the left one.
            if (e.phase == TouchPhase::Began) engine.stage().setFocus(*object, e.id);
            return true;
        });
    }
    // Finger 0 holds the left rectangle; finger 1 begins on the right one and
    // crosses the left one without reaching it.
    script::ParseResult parsed =
        script::parse("down 90 100\ndown2 310 100\nmove2 100 100\nmove 95 100\nup2 100 100\nup 95 100\n", "run.script");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    engine.setScript(std::move(parsed.lines));
    EXPECT_EQ(engine.run(), 0);

    ASSERT_EQ(seen.size(), 6u);
    // One entry per script line, in order: down, down2, move2, move, up2, up.
    const char tags[] = {'L', 'R', 'R', 'L', 'R', 'L'};
    const int ids[] = {0, 1, 1, 0, 1, 0};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, tags[i]) << "event " << i;
        EXPECT_EQ(seen[i].second.id, ids[i]) << "event " << i;
        // The start stays where the finger went down, whatever moves follow. Both began at y 100,
        // so x alone tells them apart.
        Vec2 start = ids[i] == 0 ? Vec2{90, 100} : Vec2{310, 100};
        EXPECT_EQ(seen[i].second.start.x, start.x) << "event " << i;
    }
}

TEST_F(HeadlessEngine, TheWheelGoesToTheNewestListenerThatTakesIt) {
    std::vector<std::string> got;
    engine.wheel().add([&](const WheelEvent& e) {
        got.push_back("old " + std::to_string(static_cast<int>(e.steps)));
        return true;
    });
    // Returns false, so the same turn goes on to the older listener and one turn of 3 leaves two
    // entries.
    ListenerId passing = engine.wheel().add([&](const WheelEvent& e) {
        got.push_back("new at " + std::to_string(static_cast<int>(e.position.x)));
        return false;
    });
    engine.setScript(script::parse("wheel 40 50 3\nwheel 40 50 0\n", "run.script").lines);
    EXPECT_EQ(engine.run(), 0);
    engine.wheel().remove(passing);
    EXPECT_EQ(got, (std::vector<std::string>{"new at 40", "old 3"})) << "a turn of no notches is no event";
}

TEST_F(HeadlessEngine, ExitCommandRaisesExitOnceAndEndsTheRun) {
    int exits = 0;
    engine.systemEvents().addObserver([&](SystemEvent e) { exits += e == SystemEvent::Exit; });
    // The wait would carry the clock to 1000 ms if the script went on after the exit.
    engine.setScript(script::parse("exit\nwait 1000\n", "run.script").lines);
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(exits, 1);
    EXPECT_LT(engine.clock().nowMs(), 1000);
}

struct SystemClose {
    std::string name;
    std::string scriptBefore;               ///< runs to its end before the close arrives
    std::vector<std::string> expectedEvents;  ///< system events of the whole run
};

class ClosedBySystem : public HeadlessEngine, public ::testing::WithParamInterface<SystemClose> {};

// A quit request (window closed, SIGINT, SIGTERM) sends the app to the background,
// where it saves, unless it is there already; then the run ends with the exit event.
TEST_P(ClosedBySystem, SuspendsOnceThenExits) {
    std::vector<std::string> events;
    engine.systemEvents().addObserver([&](SystemEvent e) { events.emplace_back(name(e)); });
    // The wait of 100 seconds, some 6000 frames, keeps the script from ending the run itself, so
    // an end within ten frames must come from the quit request.
    std::string script = GetParam().scriptBefore + "wait 100000\n";
    engine.setScript(script::parse(script, "close.script").lines);
    int frames = 0;
    engine.frames().addObserver([&](const FrameEvent&) {
        // Equality rather than a lower bound, so the request is pushed once. By the fifth frame
        // the suspend and resume lines have had their turn.
        if (++frames != 5) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // SDL copies the event into its queue, so a local one is enough.
        SDL_PushEvent(&quit);
    });
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(events, GetParam().expectedEvents);
    EXPECT_LT(engine.clock().frameCount(), 10u) << "the request ends the run at once";
}

// The suspended case expects a single suspend, the script's own. After a resume the close has to
// suspend again, so that case lists two.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedBySystem,
    ::testing::Values(SystemClose{"whileRunning", "",
                                  {"applicationStart", "applicationSuspend", "applicationExit"}},
                      SystemClose{"whileSuspended", "suspend\n",
                                  {"applicationStart", "applicationSuspend", "applicationExit"}},
                      SystemClose{"afterAResume", "suspend\nresume\n",
                                  {"applicationStart", "applicationSuspend", "applicationResume",
                                   "applicationSuspend", "applicationExit"}}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(HeadlessEngine, ScriptKeysUseTheKeyboardsNames) {
    std::vector<std::string> keys;
    engine.keys().add([&](const KeyEvent& e) {
        keys.push_back(e.name + (e.phase == KeyPhase::Down ? " down" : " up"));
        return true;
    });
    // `key` gives a down and an up, the other two commands one event each: 2 + 1 + 1 + 2 makes
    // six. Escape arrives as "back", Backspace as "deleteBack", and "back" itself is accepted as
    // it stands.
    engine.setScript(script::parse("key Escape\nkeydown back\nkeyup Backspace\nkey Return\n", "keys.script").lines);
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up", "back down", "deleteBack up", "return down",
                                              "return up"}));
}

TEST_F(HeadlessEngine, StateDumpNamesSceneOverlayContentAndTree) {
    class Empty : public Scene {};
    engine.scenes().registerScene("DemoScene", [] { return std::make_unique<Empty>(); });
    engine.scenes().gotoScene("DemoScene");
    auto& block = engine.scenes().scene("DemoScene")->view().add<RectShape>(20, 10);
    block.name = "block1";
    block.setPosition({30, 40});
    block.setFillColor({1, 0, 0, 1});
    engine.setStateGlobals([] { return nlohmann::json{{"levelId", 3}}; });

    // No frame has run since gotoScene, so the dump shows that the change of scene takes effect at
    // once.
    nlohmann::json state = engine.stateDump();
    EXPECT_EQ(state["scene"], "DemoScene");
    EXPECT_TRUE(state["overlay"].is_null());
    EXPECT_EQ(state["content"], (nlohmann::json{{"width", 480}, {"height", 320}}));
    EXPECT_EQ(state["globals"]["levelId"], 3);
    const nlohmann::json& scenes = state["display"][0];
    EXPECT_EQ(scenes["name"], "scenes");
    const nlohmann::json& view = scenes["children"][0];
    EXPECT_EQ(view["type"], "scene");
    EXPECT_EQ(view["name"], "DemoScene");
    const nlohmann::json& dumped = view["children"][0];
    EXPECT_EQ(dumped["name"], "block1");
    // Left, top, right, bottom in content coordinates: a 20 by 10 block centred on 30,40 spans 30
    // ± 10 and 40 ± 5.
    EXPECT_EQ(dumped["bounds"], (nlohmann::json{20, 35, 40, 45}));
    // The fill was set with four components; the dump leaves out the alpha of 1.
    EXPECT_EQ(dumped["color"], (nlohmann::json{1, 0, 0}));
}

}  // namespace
}  // namespace engine::apptest
