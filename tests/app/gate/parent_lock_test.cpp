/*
 * Drives the parental gate through a headless app: a test opens it, feeds touches or keys into the
 * engine, and judges the result by the window's presence and by counters raised in the
 * continuation. Input and timers are looked at only after a frame has run, and time is moved by
 * hand on the engine's clock. The continuation travels through the parentLockCallback slot of the
 * app's state, which either the test or the gate's open() fills before the answer is tapped. A
 * second fixture puts a touch target and a key listener beneath the gate to show what gets past
 * it.
 */
#include "app/gate/parent_lock.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/localisation/translation.h"
#include "engine/core/clock.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/input/keys.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

const std::string WINDOW(WIN_PARENT_LOCK);

class ParentLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless.start();
        // Seeded from the clock at start-up; a fixed seed keeps each test's draws reproducible.
        headless.app().random().seed(12345);
    }

    engine::WidgetKit& kit() { return headless.app().widgetKit(); }
    ParentLock& gate() { return headless.app().parentLock(); }
    engine::Engine& engine() { return headless.engine(); }
    bool open() { return kit().window(WINDOW) != nullptr; }

    /// Lets `ms` pass and runs a frame, so due timers fire.
    void wait(double ms) {
        // The clock moves first so that the frame sees the new time. However long the wait, only
        // one frame runs.
        engine().clock().advanceBy(ms);
        engine().frame();
    }
    // Press and release get a frame each, so the press has been handled before the release
    // arrives.
    void tapAt(engine::Vec2 at) {
        engine().injectTouch(engine::TouchPhase::Began, at);
        engine().frame();
        engine().injectTouch(engine::TouchPhase::Ended, at);
        engine().frame();
    }
    void tapWidget(const std::string& name) {
        engine::Widget* widget = kit().widget(name);
        // A failed assertion leaves only this helper; the calling test goes on without the tap.
        ASSERT_NE(widget, nullptr) << name;
        tapAt(widget->contentBounds().centre());
    }
    /// The two numbers of the open gate's sum label.
    std::pair<int, int> numbers() {
        // Call this only while the gate is open, as the window is used straight away.
        auto* window = kit().window(WINDOW);
        for (engine::Widget* w : window->widgets()) {
            if (auto* label = dynamic_cast<engine::Label*>(w)) {
                std::smatch m;
                const std::string text = label->text();
                // The whole text must match, so other labels are passed over. "3 + 1 = ?" gives
                // {3, 1}.
                if (std::regex_match(text, m, std::regex(R"((\d) \+ (\d) = \?)"))) {
                    return {std::stoi(m[1]), std::stoi(m[2])};
                }
            }
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and zeros go back.
        ADD_FAILURE() << "no sum label";
        return {0, 0};
    }
    /// Opens a gate whose continuation counts, faded in and ready for touches.
    void openCounting() {
        // The slot is filled by hand because create(), unlike open(), takes no continuation. The
        // 600 ms waited below already count towards the gate's timeout.
        headless.app().state().parentLockCallback = [this] { ++runs; };
        gate().create();
        wait(600);
    }

    test::HeadlessApp headless;
    // Stays 0 for as long as no continuation set by openCounting has run; it is not reset between
    // gates of one test.
    int runs = 0;
};

TEST_F(ParentLockTest, TheWindowHoldsTheTitleASumAndNineButtonsInThreeRows) {
    openCounting();
    auto* window = kit().window(WINDOW);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->definition().caption, headless.app().translation().getString(TextId::GateTitle));
    EXPECT_TRUE(window->definition().modal);
    EXPECT_EQ(window->windowWidth(), 300);
    auto centre = [&](int n) { return kit().widget("BUT_" + std::to_string(n))->contentBounds().centre(); };
    for (int row = 0; row < 3; ++row) {
        // Rows start at 1, 4 and 7; row 1 therefore holds BUT_4, BUT_5 and BUT_6, and BUT_4 is
        // compared with BUT_1 for its height.
        const int first = row * 3 + 1;
        EXPECT_FLOAT_EQ(centre(first).y, centre(first + 1).y);
        EXPECT_FLOAT_EQ(centre(first).y, centre(first + 2).y);
        EXPECT_LT(centre(first).x, centre(first + 1).x);
        EXPECT_LT(centre(first + 1).x, centre(first + 2).x);
        if (row > 0) {
            EXPECT_GT(centre(first).y, centre(first - 3).y);
        }
    }
}

TEST_F(ParentLockTest, NumbersStayWithinOneToFourAndEveryButtonButTheSumOnlyCloses) {
    std::set<int> answers;
    for (int round = 0; round < 40; ++round) {
        // The wrong tap of the round before has closed the window, so each round draws a new sum.
        openCounting();
        auto [a, b] = numbers();
        ASSERT_GE(a, 1);
        ASSERT_LE(a, 4);
        ASSERT_GE(b, 1);
        ASSERT_LE(b, 4);
        answers.insert(a + b);
        // A wrong button, 1 to 8 places on from the answer (wrapping at 9), so that over
        // the rounds every button but the answer is tried, plausible sums among them.
        const int wrong = 1 + (a + b + round % 8) % 9;
        // With 2 + 3, round 0 tries 1 + 5 % 9 = 6 and round 7 tries 1 + 12 % 9 = 4. Only a ninth
        // step would come back to the sum, and the offset stops at eight.
        ASSERT_NE(wrong, a + b);
        tapWidget("BUT_" + std::to_string(wrong));
        EXPECT_FALSE(open()) << "BUT_" << wrong << " for " << a << " + " << b;
        EXPECT_EQ(runs, 0) << "BUT_" << wrong << " for " << a << " + " << b << " opened the way";
    }
    // Two numbers from 1 to 4 give seven possible sums, 2 to 8; forty draws must show at least
    // five of them.
    EXPECT_GE(answers.size(), 5u) << "the draw looks stuck";
}

TEST_F(ParentLockTest, TheRightButtonClosesFirstThenRunsTheContinuation) {
    bool windowGoneWhenRun = false;
    headless.app().state().parentLockCallback = [this, &windowGoneWhenRun] {
        ++runs;
        // The window may be gone from the kit or still be there but closed; both count as closed
        // before the continuation ran.
        windowGoneWhenRun = kit().window(WINDOW) == nullptr || !kit().window(WINDOW)->open();
    };
    gate().create();
    wait(600);
    auto [a, b] = numbers();
    tapWidget("BUT_" + std::to_string(a + b));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(windowGoneWhenRun);
    EXPECT_FALSE(open());
    EXPECT_TRUE(headless.app().state().parentLockCallback) << "the gate never clears the slot";
}

TEST_F(ParentLockTest, AContinuationMayOpenTheNextGate) {
    int second = 0;
    headless.app().state().parentLockCallback = [this, &second] {
        ++runs;
        // Opening from inside the continuation works only because the first window has closed by
        // then, and it overwrites the very slot whose function is running.
        gate().open([&second] { ++second; });
    };
    gate().create();
    wait(600);
    auto [a, b] = numbers();
    tapWidget("BUT_" + std::to_string(a + b));
    ASSERT_EQ(runs, 1);
    // Both gates share one window name, so an open window here can only be the second gate.
    EXPECT_TRUE(open());
    wait(600);
    auto [c, d] = numbers();
    tapWidget("BUT_" + std::to_string(c + d));
    EXPECT_EQ(second, 1);
    // Still 1: the second answer ran the new continuation and not the first one again.
    EXPECT_EQ(runs, 1);
}

TEST_F(ParentLockTest, TheCloseButtonAndTheBackKeyPathRunNothing) {
    openCounting();
    auto* window = kit().window(WINDOW);
    ASSERT_NE(window, nullptr);
    window->close();
    engine().frame();
    EXPECT_FALSE(open());
    openCounting();
    // close() reports whether there was a gate to close, hence true and then false.
    EXPECT_TRUE(gate().close());
    EXPECT_FALSE(gate().close());
    EXPECT_EQ(runs, 0);
}

TEST_F(ParentLockTest, TouchesOnTheWindowItselfOnlyWriteConsoleLines) {
    openCounting();
    const engine::Rect bounds = kit().window(WINDOW)->contentBounds();
    ::testing::internal::CaptureStdout();
    tapAt({bounds.x0 + 8, (bounds.y0 + bounds.y1) / 2});  // the margin beside the buttons
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WINDOW PRESSED!"), std::string::npos) << out;
    EXPECT_NE(out.find("WINDOW RELEASED!"), std::string::npos) << out;
    EXPECT_TRUE(open());
    EXPECT_EQ(runs, 0);
}

TEST_F(ParentLockTest, AnUnansweredGateClosesAfterItsTimeout) {
    openCounting();  // 600 ms gone
    // 600 + 6300 = 6900 ms leave the gate open and 200 more close it, which pins the timeout
    // between 6.9 and 7.1 seconds.
    wait(6300);
    EXPECT_TRUE(open());
    wait(200);
    EXPECT_FALSE(open());
    EXPECT_EQ(runs, 0);
}

// What lies beneath the gate: a screen-wide target that counts the touches it begins.
class ParentLockOverASceneTest : public ParentLockTest {
protected:
    void SetUp() override {
        // The base class starts the app, whose engine the lines below build on.
        ParentLockTest::SetUp();
        auto& below = engine().sceneLayer().add<engine::RectShape>(engine().content().width, engine().content().height);
        below.setAnchor(0, 0);
        below.setTouchHandler([this](const engine::TouchEvent& e) {
            // Only the beginning of a touch counts, so a full tap adds one.
            if (e.phase == engine::TouchPhase::Began) ++beneath;
            return true;
        });
        engine().keys().add([this](const engine::KeyEvent& e) {
            // Presses and releases are both noted, so an empty list proves that neither half
            // reached the scene.
            keysBeneath.push_back(e.name);
            return true;
        });
    }
    // Where the parent's finger was going: the answer's button.
    engine::Vec2 answerButton() { return kit().widget("BUT_5")->contentBounds().centre(); }

    int beneath = 0;
    std::vector<std::string> keysBeneath;
};

TEST_F(ParentLockOverASceneTest, ALateTapJustAfterTheTimeoutReachesNothing) {
    openCounting();
    // Read while the window is open, because the button goes with it.
    const engine::Vec2 late = answerButton();
    wait(6500);
    ASSERT_FALSE(open());
    // This tap comes 200 ms short of the guard's length after the closing frame; the 300 ms waited
    // later carry the next one 100 ms past it.
    wait(ParentLock::kLateTouchMs - 200);
    tapAt(late);
    EXPECT_EQ(beneath, 0) << "the parent's late tap on a number must not land on the scene";
    EXPECT_EQ(runs, 0);
    wait(300);
    tapAt(late);
    EXPECT_EQ(beneath, 1) << "a moment later the scene takes touches again";
}

TEST_F(ParentLockOverASceneTest, ATouchTheGuardTookStaysItsOwnToTheEnd) {
    openCounting();
    const engine::Vec2 at = answerButton();
    wait(6500);
    ASSERT_FALSE(open());
    engine().injectTouch(engine::TouchPhase::Began, at);
    engine().frame();
    // The finger stays down until 500 ms after the guard's time, so the release has to be kept
    // from the scene by the touch's own history and not by the clock.
    wait(ParentLock::kLateTouchMs + 500);
    engine().injectTouch(engine::TouchPhase::Ended, at);
    engine().frame();
    EXPECT_EQ(beneath, 0);
    EXPECT_FALSE(gate().guarding());
    tapAt(at);
    EXPECT_EQ(beneath, 1);
}

TEST_F(ParentLockOverASceneTest, AGateClosedByAnAnswerOrTheBackKeyLeavesNoGuard) {
    openCounting();
    // The largest sum is 8, so BUT_9 is wrong whatever was drawn.
    tapWidget("BUT_9");
    EXPECT_FALSE(open());
    // No time passes between the closing and this tap, so a guard would have swallowed it.
    tapAt({10, 10});
    EXPECT_EQ(beneath, 1);
}

TEST_F(ParentLockOverASceneTest, TheBackKeyClosesTheGateWhateverTheSceneDoesWithIt) {
    openCounting();
    engine().injectKey("back", engine::KeyPhase::Down);
    engine().frame();
    EXPECT_FALSE(open());
    // The press has already closed the gate, yet the release that follows must not leak to the
    // scene.
    engine().injectKey("back", engine::KeyPhase::Up);
    engine().frame();
    EXPECT_TRUE(keysBeneath.empty()) << "both halves of the press belong to the gate";
    EXPECT_EQ(runs, 0);
    engine().injectKey("back", engine::KeyPhase::Down);
    engine().frame();
    EXPECT_EQ(keysBeneath, std::vector<std::string>{"back"}) << "with the gate closed the scene has its key again";
}

// The continuation may change scene, and the new scene listens for keys after the
// first gate did: a gate opened there still hears the back key first.
TEST_F(ParentLockOverASceneTest, AGateOnASceneThatCameAfterAnEarlierGateStillTakesTheBackKey) {
    openCounting();
    auto [a, b] = numbers();
    tapWidget("BUT_" + std::to_string(a + b));
    ASSERT_EQ(runs, 1);
    std::vector<std::string> newScene;
    engine().keys().add([&](const engine::KeyEvent& e) {
        newScene.push_back(e.name);
        return true;
    });
    openCounting();
    // Both halves arrive in the same frame, so the gate must claim the release although the press
    // has just closed it.
    engine().injectKey("back", engine::KeyPhase::Down);
    engine().injectKey("back", engine::KeyPhase::Up);
    engine().frame();
    EXPECT_FALSE(open());
    EXPECT_TRUE(newScene.empty());
}

TEST_F(ParentLockTest, ASecondGateWithinTheTimeoutGetsItsFullTime) {
    openCounting();
    auto [a, b] = numbers();
    tapWidget("BUT_" + std::to_string(a + b));
    ASSERT_EQ(runs, 1);
    wait(3000);
    openCounting();  // the first gate's timer would fire about 3.4 s from here
    // 600 + 6000 ms is short of the new gate's own limit but well past the moment the first timer
    // was due; 600 more go beyond the limit.
    wait(6000);
    EXPECT_TRUE(open()) << "the earlier gate's timer closed the new one";
    wait(600);
    EXPECT_FALSE(open());
}

TEST_F(ParentLockTest, TimeoutZeroKeepsTheGateOpen) {
    // Set before the gate opens. Zero means no limit, so even a minute leaves it open.
    gate().timeout = 0;
    openCounting();
    wait(60000);
    EXPECT_TRUE(open());
}

TEST(ParentLockDebugDevice, BothNumbersAreOneAndOnlyTwoOpensTheWay) {
    test::HeadlessApp headless;
    // The device id must be in place before the start, which is why this test does without the
    // fixture that starts the app in SetUp.
    headless.options.deviceId = "0000000000000001";
    headless.start();
    ASSERT_TRUE(headless.app().isDebugDevice());
    auto& kit = headless.app().widgetKit();
    int runs = 0;
    // The wrong button goes first; a single run at the end shows that 3 closed the gate without
    // effect and 2 opened the way.
    for (int button : {3, 2}) {
        headless.app().parentLock().open([&runs] { ++runs; });
        headless.engine().clock().advanceBy(600);
        headless.engine().frame();
        auto* window = kit.window(WINDOW);
        ASSERT_NE(window, nullptr);
        // The sum label is expected to be the window's first widget.
        auto* label = dynamic_cast<engine::Label*>(window->widgets().front());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "1 + 1 = ?");
        auto at = kit.widget("BUT_" + std::to_string(button))->contentBounds().centre();
        headless.engine().injectTouch(engine::TouchPhase::Began, at);
        // Press and release share one frame here and must still count as a tap.
        headless.engine().injectTouch(engine::TouchPhase::Ended, at);
        headless.engine().frame();
    }
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace app
