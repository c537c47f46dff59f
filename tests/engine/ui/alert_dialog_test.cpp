// Alerts the engine draws: above every other layer, touches and keys kept from what
// lies beneath, one answer per alert with the 1-based button (the back key: the last),
// stacked alerts answered one by one.

#include "engine/ui/alert_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/core/listeners.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/ui/widget_kit.h"

namespace engine {
namespace {

// Drives AlertDialogs on a 480 by 320 stage through touch and key dispatch, then checks what the
// answer callbacks, the scene and the app's window received. The fixture's scene consumes and
// records whatever gets to it, so input leaking past an alert shows up in sceneTouches or
// sceneKeys. Tests find windows by name in the topmost layer: ALERT_n follows the order of the
// show calls and BUT_n the order of the captions.
TouchEvent touch(TouchPhase phase, Vec2 at) { return {phase, at, at, 0, 0}; }

class AlertDialogTest : public ::testing::Test {
protected:
    AlertDialogTest() {
        // A scene's button filling the screen, and the app's own modal window above it.
        auto& scene = stage.root().add<RectShape>(480, 320);
        scene.setAnchor(0, 0);
        // appLayer joined the root while the members were being built, before this shape, so the
        // shape has to be moved beneath it.
        scene.toBack();
        scene.setTouchHandler([this](const TouchEvent& e) {
            // A tap sends Began and Ended; counting Began alone makes one tap add one.
            if (e.phase == TouchPhase::Began) ++sceneTouches;
            return true;
        });
        appLayer.name = "app";
        // A scene's back-key handler, there before any alert.
        keys.add([this](const KeyEvent& e) {
            // The phase is not checked, so a full press that gets here is recorded twice, once for
            // down and once for up.
            sceneKeys.push_back(e.name);
            return true;
        });
    }

    /// Dispatched as the engine does: the newest listener first, until one consumes.
    bool press(const std::string& key) {
        // The result tells whether a listener consumed the down phase; the up phase is sent either
        // way.
        bool down = keys.dispatchUntilConsumed({key, KeyPhase::Down}, [](auto&& call) { return call(); });
        keys.dispatchUntilConsumed({key, KeyPhase::Up}, [](auto&& call) { return call(); });
        stage.flush();
        return down;
    }

    void tap(Vec2 at) {
        stage.dispatchTouch(touch(TouchPhase::Began, at));
        stage.dispatchTouch(touch(TouchPhase::Ended, at));
        stage.flush();
    }
    // Looks only at the root's last child, the topmost one. A layer with something above it gives
    // null, so a result that is not null also proves the order. The fixture's own two children
    // keep the index from wrapping below zero.
    Group* alertsLayer() {
        Group& root = stage.root();
        DisplayObject& last = root.child(root.numChildren() - 1);
        return last.name == "alerts" ? dynamic_cast<Group*>(&last) : nullptr;
    }
    /// The alert window named `window` in the alerts' layer, or null.
    WidgetWindow* alert(const std::string& window) {
        Group* layer = alertsLayer();
        if (!layer) return nullptr;
        for (std::size_t i = 0; i < layer->numChildren(); ++i) {
            // A child with the right name that is not a WidgetWindow gives null too.
            if (layer->child(i).name == window) return dynamic_cast<WidgetWindow*>(&layer->child(i));
        }
        return nullptr;
    }
    Vec2 buttonCentre(const std::string& window, const std::string& button) {
        WidgetWindow* w = alert(window);
        if (!w || !w->widget(button)) {
            // ADD_FAILURE records the failure and carries on; an ASSERT would not compile here, as
            // it returns nothing from a function that must return a point.
            ADD_FAILURE() << "no " << button << " in " << window;
            return {};
        }
        return w->widget(button)->contentBounds().centre();
    }

    // Members are built in this order, and later ones are given earlier ones: errors, clock and
    // stage must come before what uses them, and keys before alerts. Destruction runs backwards,
    // so alerts goes while the stage and keys still exist.
    UnhandledErrors errors;
    Clock clock{ClockMode::Virtual, 0};
    Transitions transitions{clock, errors};
    Stage stage{480, 320, 480, 320, errors};
    Group& appLayer = stage.root().add<Group>();
    FontLibrary fonts{std::filesystem::path(TEST_RESOURCE_DIR) / "Fonts", 1};
    WidgetKit appKit{stage, appLayer, fonts, transitions, errors};
    Listeners<KeyEvent> keys;
    // Built before the constructor body adds the scene's key listener. As the newest listener is
    // asked first, an alert gets ahead of the scene only by listening from a later moment, such as
    // when it is shown.
    AlertDialogs alerts{stage, fonts, transitions, errors, keys};
    int sceneTouches = 0;
    std::vector<std::string> sceneKeys;
    std::vector<int> answers;
};

TEST_F(AlertDialogTest, NothingIsAddedUntilAnAlertShows) {
    const std::size_t layers = stage.root().numChildren();
    EXPECT_EQ(alertsLayer(), nullptr);
    alerts.show("Rate us", "Do you like it?", {"Yes", "No"}, [](int) {});
    EXPECT_EQ(stage.root().numChildren(), layers + 1);
    ASSERT_NE(alertsLayer(), nullptr) << "the alerts lie above every layer there was";
}

TEST_F(AlertDialogTest, ThePressedButtonAnswersOnceAndTheAlertGoes) {
    for (int pressed : {1, 2}) {
        SCOPED_TRACE("button " + std::to_string(pressed));
        answers.clear();
        alerts.show("Rate us", "Do you like it?", {"Yes", "No"}, [this](int button) { answers.push_back(button); });
        // Window numbers are not reused: in the second round the first alert is gone, yet the new
        // one is ALERT_2. The number equals the pressed button only because the loop tries 1 and
        // then 2.
        const std::string window = "ALERT_" + std::to_string(pressed);
        ASSERT_NE(alert(window), nullptr);
        EXPECT_EQ(alerts.openCount(), 1u);
        // Kept in a variable because the second tap needs the same place after the window has
        // gone.
        const Vec2 at = buttonCentre(window, "BUT_" + std::to_string(pressed));
        tap(at);
        EXPECT_EQ(answers, std::vector<int>{pressed});
        EXPECT_EQ(alert(window), nullptr);
        EXPECT_EQ(alerts.openCount(), 0u);
        tap(at);
        EXPECT_EQ(answers, std::vector<int>{pressed}) << "a gone alert answers no more";
        // The count covers both taps of the round, so 1 also shows that the tap on the button did
        // not pass through to the scene.
        EXPECT_EQ(sceneTouches, 1) << "the tap after it reaches the scene";
        sceneTouches = 0;
    }
}

TEST_F(AlertDialogTest, TouchesOutsideAreSwallowedEvenAboveTheAppsOwnWindows) {
    int appButtonPresses = 0;
    appKit.createWindow("WIN_PARENT_LOCK", {.centreVertically = false, .y = 240, .width = 460, .modal = true});
    appKit.addButton("WIN_PARENT_LOCK", {.name = "BUT_1", .place = {.width = 100}, .caption = "1",
                                         .onRelease = [&] { ++appButtonPresses; }});
    const Vec2 appButton = appKit.widget("BUT_1")->contentBounds().centre();
    tap(appButton);
    // Without this, a button that never worked would satisfy the later check for zero presses.
    ASSERT_EQ(appButtonPresses, 1) << "the app's button works before the alert";
    appButtonPresses = 0;
    alerts.show("Oops", "Something went wrong", {"OK"}, [this](int button) { answers.push_back(button); });
    ASSERT_FALSE(alert("ALERT_1")->contentBounds().contains(appButton)) << "the app's button must lie outside the alert";

    for (Vec2 outside : {Vec2{5, 5}, Vec2{475, 315}, appButton}) {
        tap(outside);
    }
    EXPECT_EQ(appButtonPresses, 0);
    EXPECT_EQ(sceneTouches, 0);
    EXPECT_TRUE(answers.empty());
    ASSERT_NE(alert("ALERT_1"), nullptr) << "a tap outside does not close the alert";

    tap(buttonCentre("ALERT_1", "BUT_1"));
    EXPECT_EQ(answers, std::vector<int>{1});
    tap(appButton);
    EXPECT_EQ(appButtonPresses, 1) << "with the alert gone, the app's window takes touches again";
}

TEST_F(AlertDialogTest, AStackedAlertIsAnsweredBeforeTheOneBeneath) {
    // The tens tell the alerts apart in one list: 11 is button 1 of the first, 22 is button 2 of
    // the second.
    alerts.show("First", "", {"A", "B"}, [this](int button) { answers.push_back(10 + button); });
    alerts.show("Second", "", {"A", "B"}, [this](int button) { answers.push_back(20 + button); });
    EXPECT_EQ(alerts.openCount(), 2u);
    // The two windows lie at the same place; the newer is on top.
    tap(buttonCentre("ALERT_2", "BUT_2"));
    // Both windows have a BUT_2 at this place, so 12 here would mean the lower alert took the tap.
    EXPECT_EQ(answers, std::vector<int>{22});
    tap(buttonCentre("ALERT_1", "BUT_1"));
    EXPECT_EQ(answers, (std::vector<int>{22, 11}));
}

TEST_F(AlertDialogTest, TheWindowShowsTitleMessageAndButtonsInOrder) {
    alerts.show("Rate us", "Tell other parents about us", {"Yes", "Later", "No"}, [](int) {});
    WidgetWindow* w = alert("ALERT_1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->definition().caption, "Rate us");
    EXPECT_TRUE(w->definition().modal);
    auto* message = dynamic_cast<Label*>(w->widget("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Tell other parents about us");
    const Rect window = w->contentBounds();
    // Starts at the window's left edge and then moves to the right edge of each button checked, so
    // one comparison proves the order and that no two buttons overlap.
    float left = window.x0;
    for (const char* name : {"BUT_1", "BUT_2", "BUT_3"}) {
        SCOPED_TRACE(name);
        const Rect button = w->widget(name)->contentBounds();
        EXPECT_GT(button.x0, left) << "left to right, as the desktop's message box";
        EXPECT_LE(button.x1, window.x1);
        // y grows downwards, so a button under the message has the larger y.
        EXPECT_GT(button.y0, message->contentBounds().y1) << "under the message";
        left = button.x1;
    }
    EXPECT_EQ(dynamic_cast<TextButton*>(w->widget("BUT_2"))->text(), "Later");
}

TEST_F(AlertDialogTest, TheBackKeyAnswersTheNewestAlertWithItsLastButton) {
    alerts.show("First", "", {"OK"}, [this](int button) { answers.push_back(10 + button); });
    alerts.show("Rate us", "", {"Yes", "No"}, [this](int button) { answers.push_back(20 + button); });
    press("a");
    EXPECT_TRUE(sceneKeys.empty()) << "no key reaches the scene beneath an alert";
    EXPECT_TRUE(answers.empty());

    press("back");
    // One press sends both down and up, so a single entry also shows that the second phase did not
    // go on to answer First.
    EXPECT_EQ(answers, std::vector<int>{22}) << "as closing a message box: its last button";
    EXPECT_EQ(alert("ALERT_2"), nullptr);
    EXPECT_TRUE(sceneKeys.empty());
    // This key counts as back too. First has one button, so its last is 1, recorded as 11.
    press("deleteBack");
    EXPECT_EQ(answers, (std::vector<int>{22, 11}));
    EXPECT_EQ(alerts.openCount(), 0u);

    press("back");
    // Both entries come from the one press just made. The up phase of the deleteBack press that
    // closed the last alert is therefore absent, although no alert was open after it.
    EXPECT_EQ(sceneKeys, (std::vector<std::string>{"back", "back"})) << "with no alert open, keys reach the scene again";
}

TEST_F(AlertDialogTest, AnAlertWithoutButtonsIsAMistake) {
    // The back key answers with the last button, and an empty list has none.
    EXPECT_THROW(alerts.show("Oops", "", {}, [](int) {}), ProgrammingError);
}

}  // namespace
}  // namespace engine
