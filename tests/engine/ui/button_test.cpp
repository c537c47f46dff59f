// Image buttons: press on touch, release only when the finger is lifted over the
// button, focus held in between, and disabled buttons.

#include "engine/ui/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// Position and start are the same point in each event, and finger and time stay 0, so these tests
// depend only on where a touch happens.
TouchEvent touch(TouchPhase phase, Vec2 at) { return {phase, at, at, 0, 0}; }

class ImageButtonTest : public ::testing::Test {
protected:
    // The callbacks write into events, so the tests can check the order of presses and releases as
    // well as their number.
    ImageButtonTest() {
        // Images without a texture keep their size, which is all a touch needs.
        button = &stage.root().add<ImageButton>(ButtonDef{.width = 80,
                                                          .height = 40,
                                                          .onPress = [this] { events.push_back("press"); },
                                                          .onRelease = [this] { events.push_back("release"); }});
        // The position is the button's centre by default: 100 ± 40 across and 100 ± 20 down.
        button->setPosition({100, 100});  // spans 60..140 × 80..120
    }

    // Errors comes before stage, whose constructor takes it; both are ready before the constructor
    // body adds the button.
    UnhandledErrors errors;
    Stage stage{480, 320, 480, 320, errors};
    ImageButton* button = nullptr;
    std::vector<std::string> events;
};

TEST_F(ImageButtonTest, PressThenReleaseInside) {
    // The press lands near one corner and the lift near the opposite one, so the whole area counts
    // and not just the centre. Focus is held from the press until the lift.
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Began, {70, 85})));
    EXPECT_EQ(events, (std::vector<std::string>{"press"}));
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(stage.focus(), button);

    stage.dispatchTouch(touch(TouchPhase::Ended, {135, 115}));
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(stage.focus(), nullptr);
}

TEST_F(ImageButtonTest, TouchOutsideTheButtonDoesNothing) {
    // x = 145 is 5 past the right edge at 140, so nothing takes the touch. The lift at the centre
    // then finds no press to complete.
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {145, 100})));
    stage.dispatchTouch(touch(TouchPhase::Ended, {100, 100}));
    EXPECT_TRUE(events.empty()) << "a finger that slides on and is lifted releases nothing";
}

// One gesture that starts with a press at (100, 100). The pressed state is noted separately from
// the release because a cancelled touch ends while the button looks pressed, yet releases nothing.
struct GestureCase {
    const char* label;
    std::vector<Vec2> moves;  // after a press at the button's centre
    TouchPhase end;
    Vec2 endAt;
    bool pressedBeforeEnd;
    bool released;
};

class ButtonGesture : public ImageButtonTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(ButtonGesture, ReleasesOnlyWhenLiftedInside) {
    const GestureCase& c = GetParam();
    // Covers the whole stage and accepts any touch that reaches it, so a touch slipping past the
    // button would show up as "beneath". It is added after the button and would lie above it
    // without toBack.
    auto& beneath = stage.root().add<RectShape>(480, 320);
    beneath.setAnchor(0, 0);
    beneath.toBack();
    beneath.setTouchHandler([this](const TouchEvent&) {
        events.push_back("beneath");
        return true;
    });

    stage.dispatchTouch(touch(TouchPhase::Began, {100, 100}));
    for (Vec2 at : c.moves) stage.dispatchTouch(touch(TouchPhase::Moved, at));
    // Checked before the final event, since that clears the pressed state in every case.
    EXPECT_EQ(button->pressed(), c.pressedBeforeEnd) << "the pressed look follows the finger";
    stage.dispatchTouch(touch(c.end, c.endAt));

    std::vector<std::string> expected{"press"};
    if (c.released) expected.push_back("release");
    EXPECT_EQ(events, expected) << "the button holds the touch: nothing beneath sees it";
    EXPECT_FALSE(button->pressed());
}

// In OutAndBackIn the button looks pressed again on return, but "press" is expected only once.
// InAndOut ends at y = 130, below the bottom edge at 120, so it releases nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonGesture,
    ::testing::Values(GestureCase{"StayingInside", {{110, 110}}, TouchPhase::Ended, {110, 110}, true, true},
                      GestureCase{"LiftedOutside", {{200, 100}}, TouchPhase::Ended, {200, 100}, false, false},
                      GestureCase{"OutAndBackIn", {{300, 300}, {100, 100}}, TouchPhase::Ended, {100, 100}, true, true},
                      GestureCase{"InAndOut", {{100, 100}, {100, 130}}, TouchPhase::Ended, {100, 130}, false, false},
                      GestureCase{"Cancelled", {}, TouchPhase::Cancelled, {100, 100}, true, false}),
    [](const ::testing::TestParamInfo<GestureCase>& c) { return std::string(c.param.label); });

TEST_F(ImageButtonTest, DisabledButtonNeitherPressesNorReleases) {
    button->enabled = false;
    stage.dispatchTouch(touch(TouchPhase::Began, {100, 100}));
    EXPECT_FALSE(button->pressed());
    stage.dispatchTouch(touch(TouchPhase::Ended, {100, 100}));
    EXPECT_TRUE(events.empty());

    // The earlier touch leaves nothing behind: once enabled again, the same button gives a normal
    // press and release.
    button->enabled = true;
    stage.dispatchTouch(touch(TouchPhase::Began, {100, 100}));
    stage.dispatchTouch(touch(TouchPhase::Ended, {100, 100}));
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
}

TEST_F(ImageButtonTest, ButtonDisabledWhilePressedLetsGoWithoutARelease) {
    // e.g. a button that disables itself on press against a second tap
    auto& b = stage.root().add<ImageButton>(ButtonDef{.width = 80,
                                                      .height = 40,
                                                      .onPress = [this] { events.push_back("press"); },
                                                      .onRelease = [this] { events.push_back("release"); }});
    // Spans 260..340 × 80..120, clear of the fixture's button, so only this one gets the touches.
    b.setPosition({300, 100});
    stage.dispatchTouch(touch(TouchPhase::Began, {300, 100}));
    b.enabled = false;
    // The lift on a disabled button still has to clear the pressed state, but it must not call
    // onRelease.
    stage.dispatchTouch(touch(TouchPhase::Ended, {300, 100}));
    EXPECT_FALSE(b.pressed()) << "the button stays shown pressed";
    EXPECT_EQ(events, (std::vector<std::string>{"press"}));

    b.enabled = true;
    // The press ended with the lift above, so this move belongs to no press, even though the
    // button is enabled again and lies under the finger.
    stage.dispatchTouch(touch(TouchPhase::Moved, {300, 100}));
    EXPECT_FALSE(b.pressed()) << "a finger that was not pressed here presses nothing";
    stage.dispatchTouch(touch(TouchPhase::Ended, {300, 100}));
    EXPECT_EQ(events, (std::vector<std::string>{"press"}));
}

TEST_F(ImageButtonTest, AnchorAndScalePlaceTheTouchableArea) {
    button->setAnchor(0, 0);
    button->setScale(0.5f);  // now spans 100..140 × 100..120
    // This point lay inside the old area, 60..140 × 80..120, and is outside now that the position
    // marks the top left corner. The next one, (138, 118), lies just inside the far corner of the
    // scaled area.
    EXPECT_FALSE(stage.dispatchTouch(touch(TouchPhase::Began, {90, 110})));
    EXPECT_TRUE(stage.dispatchTouch(touch(TouchPhase::Began, {138, 118})));
    stage.dispatchTouch(touch(TouchPhase::Ended, {138, 118}));
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
}

}  // namespace
}  // namespace engine
