// The widget kit: named windows, modal blocking, closing, handlers that destroy
// their own window, the widgets' touch behaviour, automatic and percentage layout,
// themes and fade-in.

#include "engine/ui/widget_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"

namespace engine {
namespace {

// Drives the widget kit the way a finger would: the fixture builds a stage, a layer, fonts,
// transitions and a kit, and the tests dispatch made-up touches through the stage, then read back
// lookups, geometry, values and recorded callbacks. Touches are given in content coordinates, so
// tests take their targets from contentBounds or localToContent after the widgets are placed. The
// clock is virtual, so a fade moves when a test advances the clock and then updates the
// transitions. A destroyed or replaced window leaves the kit's lookup and the layer at once, while
// its object may last until the stage is flushed; tests that follow such a window hold an
// ObjectRef.
std::filesystem::path fontsFolder() { return std::filesystem::path(TEST_RESOURCE_DIR) / "Fonts"; }

// The same point fills both position fields in each phase, and the last two fields are zero, so an
// event built here carries no separate starting point.
TouchEvent touch(TouchPhase phase, Vec2 at) { return {phase, at, at, 0, 0}; }

// The result is in content coordinates, the ones dispatchTouch takes, and can go straight into tap
// or drag. It is a copy, so it outlives the object but goes stale when the object moves.
Vec2 centreOf(const DisplayObject& object) { return object.contentBounds().centre(); }

// Looks at direct children only and returns the first match, or nullptr. The group keeps
// ownership, so the pointer must not be used once the child is destroyed.
DisplayObject* childNamed(const Group& group, const std::string& name) {
    for (std::size_t i = 0; i < group.numChildren(); ++i) {
        if (group.child(i).name == name) return &group.child(i);
    }
    return nullptr;
}

// Shared set-up for the window and widget tests. GoogleTest builds a new fixture for each test, so
// no window, theme or touch count carries over from one test to the next.
class WidgetKitTest : public ::testing::Test {
protected:
    WidgetKitTest() {
        // Something beneath the windows that counts the touches that begin on it.
        auto& below = stage.root().add<RectShape>(480, 320);
        // With its anchor in the top left corner at the origin, the 480 by 320 rectangle covers
        // the whole stage.
        below.setAnchor(0, 0);
        // The layer was already added by its member initialiser, which runs before this body, so
        // the rectangle has to be moved beneath it or it would lie over the windows.
        below.toBack();
        below.setTouchHandler([this](const TouchEvent& e) {
            // Counting Began alone makes one tap count once, though it dispatches two events.
            if (e.phase == TouchPhase::Began) ++touchesBehind;
            return true;
        });
    }

    // The result is that of the Began event; what the Ended dispatch returns is dropped.
    bool tap(Vec2 at) {
        bool consumed = stage.dispatchTouch(touch(TouchPhase::Began, at));
        stage.dispatchTouch(touch(TouchPhase::Ended, at));
        return consumed;
    }
    // Sends exactly one Moved, and lifts at that same point, so a handler that records phases sees
    // one press, one drag and one release.
    void drag(Vec2 from, Vec2 to) {
        stage.dispatchTouch(touch(TouchPhase::Began, from));
        stage.dispatchTouch(touch(TouchPhase::Moved, to));
        stage.dispatchTouch(touch(TouchPhase::Ended, to));
    }
    // Kit warnings go to standard output, which GoogleTest can capture for one caller at a time.
    // The action must therefore return normally and must not call captureWarnings itself.
    std::string captureWarnings(const std::function<void()>& action) {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }

    // The order of these members matters: each is built from the ones above it. Destruction runs
    // the other way, so the kit goes before the stage, fonts and transitions it was given.
    UnhandledErrors errors;
    Clock clock{ClockMode::Virtual, 0};
    Transitions transitions{clock, errors};
    Stage stage{480, 320, 480, 320, errors};
    // The stage's root owns this group, and the fixture holds a reference. The kit refuses a layer
    // that is not on the stage, so it has to be added before the kit is built.
    Group& layer = stage.root().add<Group>();
    FontLibrary fonts{fontsFolder(), 1};
    WidgetKit kit{stage, layer, fonts, transitions, errors};
    int touchesBehind = 0;
};

// --- Windows -------------------------------------------------------------------------

TEST_F(WidgetKitTest, WindowsAreFoundAndDestroyedByName) {
    WidgetWindow& gate = kit.createWindow("WIN_PARENT_LOCK", {.caption = "Parents"});
    kit.createWindow("Window", {});
    EXPECT_EQ(kit.window("WIN_PARENT_LOCK"), &gate);
    EXPECT_EQ(gate.name, "WIN_PARENT_LOCK") << "state dumps show the window's name";
    EXPECT_EQ(kit.window("nothing"), nullptr);

    EXPECT_TRUE(kit.destroyWindow("WIN_PARENT_LOCK"));
    EXPECT_EQ(kit.window("WIN_PARENT_LOCK"), nullptr) << "gone at once, not at the end of the frame";
    // A second destroy of the same name is no error; it returns false and leaves the other window
    // alone.
    EXPECT_FALSE(kit.destroyWindow("WIN_PARENT_LOCK"));
    EXPECT_EQ(kit.windowNames(), std::vector<std::string>{"Window"});

    kit.destroyAll();
    EXPECT_TRUE(kit.windowNames().empty());
    // No flush comes first, so this also checks that destroyed windows leave the layer's children
    // immediately.
    EXPECT_EQ(layer.numChildren(), 0u);
}

TEST_F(WidgetKitTest, CreatingUnderAnOpenNameReplacesTheWindow) {
    int closed = 0;
    WidgetWindow& first = kit.createWindow("W", {.onClose = [&] { ++closed; }});
    // The plain reference would dangle after the flush below. The ObjectRef turns false instead,
    // so it can be asked whether the object is gone.
    ObjectRef firstRef = first.ref();
    WidgetWindow& second = kit.createWindow("W", {});
    EXPECT_EQ(kit.window("W"), &second);
    // Reading the replaced window is allowed here because its object lasts until the flush; after
    // that, only firstRef may be used.
    EXPECT_FALSE(first.open());
    EXPECT_EQ(closed, 0) << "replacing is not closing";
    EXPECT_EQ(layer.numChildren(), 1u);
    stage.flush();
    EXPECT_FALSE(firstRef);
}

TEST_F(WidgetKitTest, AWindowRemovedByOthersCountsAsGone) {
    kit.createWindow("W", {});
    // The window is taken off the layer without telling the kit, so both lookups must notice its
    // absence and not answer from a remembered name.
    layer.removeAll();
    EXPECT_EQ(kit.window("W"), nullptr);
    EXPECT_EQ(kit.widget("anything"), nullptr);
}

TEST_F(WidgetKitTest, ModalWindowTakesEveryTouchBehindIt) {
    for (bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal" : "not modal");
        touchesBehind = 0;
        // Fading in: alpha 0 at first, and a modal window blocks already then.
        kit.createWindow("W", {.width = 200, .fadeInMs = 500, .modal = modal});
        EXPECT_EQ(kit.window("W")->alpha, 0.0f);
        // The point lies beside the window: 200 wide and centred on a stage of 480, it spans x
        // from 140 to 340. A modal window has to stop the tap even out here.
        tap({10, 10});
        EXPECT_EQ(touchesBehind, modal ? 0 : 1);
        kit.destroyWindow("W");
    }
    // The modal round ended with a count of 0, so a 1 below means that exactly this tap came
    // through.
    tap({10, 10});
    EXPECT_EQ(touchesBehind, 1) << "the blocker goes with its window";
}

TEST_F(WidgetKitTest, ALongCaptionIsSetSmallerToStayInItsBar) {
    WidgetWindow& w = kit.createWindow("W", {.width = 300, .caption = "Réservé aux parents et aux grands-parents",
                                             .closeButton = true});
    DisplayObject* caption = childNamed(w, "caption");
    ASSERT_NE(caption, nullptr);
    // The bar is cut from the top of the window's own bounds, which puts it in the same
    // coordinates as the caption's bounds. The checks allow half a unit for rounding.
    Rect bar = w.contentBounds();
    bar.y1 = bar.y0 + w.captionHeight();
    Rect text = caption->contentBounds();
    EXPECT_GE(text.y0, bar.y0 - 0.5f);
    EXPECT_LE(text.y1, bar.y1 + 0.5f) << "the caption spills out of its bar";

    // Uses another name on purpose: a second "W" would replace the first window, whose caption is
    // still needed for the size comparison.
    WidgetWindow& shortOne = kit.createWindow("S", {.width = 300, .caption = "Parents", .closeButton = true});
    auto* shortCaption = dynamic_cast<Text*>(childNamed(shortOne, "caption"));
    ASSERT_NE(shortCaption, nullptr);
    EXPECT_GT(shortCaption->size(), dynamic_cast<Text*>(caption)->size()) << "a caption that fits keeps its size";
}

TEST_F(WidgetKitTest, CloseButtonDestroysTheWindowAndCallsOnClose) {
    std::vector<std::string> events;
    WidgetWindow& w = kit.createWindow("W", {.caption = "Hello",
                                             .closeButton = true,
                                             .onClose = [&] {
                                                 events.push_back(kit.window("W") ? "open" : "gone");
                                             }});
    DisplayObject* close = childNamed(w, "closeButton");
    ASSERT_NE(close, nullptr);
    // The centre is copied before any touch, because the button goes away with its window on the
    // tap below.
    Vec2 at = centreOf(*close);

    // A finger that slides off the close button before lifting closes nothing.
    drag(at, {at.x - 80, at.y + 80});
    // The window must also have stayed where it was, since the next tap reuses the same point.
    EXPECT_TRUE(events.empty());

    tap(at);
    EXPECT_EQ(events, std::vector<std::string>{"gone"}) << "onClose runs once the window is gone";
    EXPECT_EQ(kit.window("W"), nullptr);
    EXPECT_EQ(errors.reportedCount(), 0u);
}

TEST_F(WidgetKitTest, AButtonThatDestroysItsOwnWindowIsSafeAndTheContinuationRuns) {
    std::vector<std::string> events;
    // A std::function held by reference lets the release handler call openGate again from inside
    // the lambda that openGate is made of. The variable has to outlive every gate that can still
    // be tapped.
    std::function<WidgetWindow&()> openGate = [&]() -> WidgetWindow& {
        WidgetWindow& gate = kit.createWindow("GATE", {.modal = true});
        // This handler destroys the window that holds the button it belongs to, and goes on
        // reading its captures afterwards. Both the destroy and the new gate under the same name
        // must leave the running closure intact until it returns.
        kit.addButton("GATE", {.name = "BUT_2", .caption = "2", .onRelease = [&] {
                                   kit.destroyWindow("GATE");
                                   events.push_back(kit.window("GATE") ? "still open" : "closed");
                                   // The continuation may open the next gate at once.
                                   openGate();
                                   events.push_back("continued");
                               }});
        return gate;
    };
    WidgetWindow& first = openGate();
    ObjectRef firstRef = first.ref();
    // Both gates are built from the same options, so this point hits the button of the second one
    // too.
    Vec2 at = centreOf(*kit.widget("BUT_2"));

    tap(at);
    EXPECT_EQ(events, (std::vector<std::string>{"closed", "continued"}));
    EXPECT_EQ(errors.reportedCount(), 0u);
    WidgetWindow* second = kit.window("GATE");
    ASSERT_NE(second, nullptr);
    // The second gate was made while the first still occupied its memory, before the flush, so the
    // two addresses must differ.
    EXPECT_NE(second, &first);
    EXPECT_EQ(kit.windowNames().size(), 1u);

    stage.flush();
    EXPECT_FALSE(firstRef);
    tap(at);
    // Each tap adds two entries, "closed" and "continued", so two taps give 4.
    EXPECT_EQ(events.size(), 4u) << "the new gate's button works as the first one did";
}

// --- Widgets -------------------------------------------------------------------------

TEST_F(WidgetKitTest, ButtonReleasesOnlyWhenLiftedOverIt) {
    std::vector<std::string> events;
    kit.createWindow("W", {.width = 400});
    TextButton& button = kit.addButton("W", {.name = "ok",
                                             .caption = "OK",
                                             .onPress = [&] { events.push_back("press"); },
                                             .onRelease = [&] { events.push_back("release"); }});
    Vec2 at = centreOf(button);

    // Lifting 150 units to the right is off the button: the press has been reported, the release
    // must not be.
    drag(at, {at.x + 150, at.y});
    EXPECT_EQ(events, std::vector<std::string>{"press"});
    // A press that ends elsewhere must still be cleaned up. A button left pressed, or a focus left
    // on it, would spoil the next touch.
    EXPECT_FALSE(button.pressed());
    EXPECT_EQ(stage.focus(), nullptr);

    tap(at);
    // The list still holds the press of the drag above, hence two presses before the one release.
    EXPECT_EQ(events, (std::vector<std::string>{"press", "press", "release"}));
}

TEST_F(WidgetKitTest, SwitchTogglesOnATapAndReportsTheNewState) {
    std::vector<bool> reported;
    kit.createWindow("W", {});
    // The switch starts on, so the first tap reports false and the second true: the handler gets
    // the state after the toggle.
    Switch& toggle = kit.addSwitch("W", {.name = "musicSwitch", .on = true, .onChange = [&](bool on) {
                                             reported.push_back(on);
                                         }});
    EXPECT_EQ(toggle.name, "musicSwitch");
    Vec2 at = centreOf(toggle);

    tap(at);
    tap(at);
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
    EXPECT_TRUE(toggle.on());

    drag(at, {at.x, at.y + 100});
    EXPECT_EQ(reported.size(), 2u) << "lifted off the switch: no toggle";
    EXPECT_TRUE(toggle.on());
}

// The limits are strict, so a value on a limit takes the upper name: -50 is "Slow", 0 is "Normal"
// and 50 is "Fast".
std::string speedText(double v) {
    return v < -50 ? "Very Slow" : v < 0 ? "Slow" : v < 50 ? "Normal" : "Fast";
}

// The strict limits make rounding visible: 0.6 reads "Large", and a value a hair below 1 reads
// "Very Large" instead of "BIG!".
std::string sizeText(double v) {
    return v < 0.4 ? "Tiny" : v < 0.6 ? "Normal" : v < 0.8 ? "Large" : v < 1 ? "Very Large" : "BIG!";
}

struct SliderCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold no
    // spaces or punctuation.
    const char* label;
    double minimum, maximum, step, start;
    // A null pointer leaves the wording to the slider itself, which is expected to write 2.5 as
    // "2.5".
    std::string (*format)(double);
    float fingerAt;  ///< share of the track, may lie off it
    double expected;
    std::string text;
};

// Adds a SliderCase parameter to the fixture, so each case is dragged on a stage and slider of its
// own.
class SliderDrag : public WidgetKitTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderDrag, ReportsSteppedValuesWithinTheRangeAndTheirText) {
    const SliderCase& c = GetParam();
    std::vector<double> reported;
    kit.createWindow("W", {.width = 420});
    Slider& slider = kit.addSlider("W", {.name = "s",
                                         .place = {.width = 50},
                                         .minimum = c.minimum,
                                         .maximum = c.maximum,
                                         .value = c.start,
                                         .step = c.step,
                                         .format = c.format,
                                         .onChange = [&](double v) { reported.push_back(v); }});
    float track = slider.size().x;
    // Turns a share of the track into a content point: 0 is the left end, 1 the right end, and 1.4
    // lies 40% of the width beyond it. Half the slider's height keeps the finger level with the
    // track.
    auto along = [&](float share) { return slider.localToContent({share * track, slider.size().y / 2}); };

    // Each case begins mid-track, where the touch surely lands on the slider. The later events may
    // lie off it and must still reach it, as in the cases at 1.4 and -0.5.
    stage.dispatchTouch(touch(TouchPhase::Began, along(0.5f)));
    EXPECT_TRUE(slider.bubbleShown());
    stage.dispatchTouch(touch(TouchPhase::Moved, along(c.fingerAt)));
    stage.dispatchTouch(touch(TouchPhase::Ended, along(c.fingerAt)));
    EXPECT_FALSE(slider.bubbleShown());

    EXPECT_EQ(slider.value(), c.expected);
    EXPECT_EQ(slider.valueText(), c.text);
    // This covers the report from the first touch as well. The middle of -100 to 50 is -25,
    // halfway between two steps; either neighbour passes, as long as it is on a step.
    for (double v : reported) {
        EXPECT_GE(v, c.minimum);
        EXPECT_LE(v, c.maximum);
        // A step of 0 means continuous, and std::remainder by 0 is NaN. With a real step it gives
        // the signed distance to the nearest multiple, so a tiny drift below a step passes as well
        // as one above.
        if (c.step > 0) {
            EXPECT_NEAR(std::remainder(v - c.minimum, c.step), 0, 1e-9) << v;
        }
    }
    // A drag that ends on its starting value may rightly report nothing, so a last report is
    // demanded only when the value has changed.
    if (c.expected != c.start) {
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), c.expected);
    }
    // Moved and Ended arrive at the same point here, and the second of them must not repeat the
    // value.
    for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_NE(reported[i], reported[i - 1]) << "changes only";
}

// Expected values follow from minimum + share × range, rounded to a step and kept in range. For
// 0.3 that is -100 + 0.3 × 150 = -55, which goes to -50; for 1.4 it is 110, held at 50. Without a
// step, 0.25 of 0 to 10 stays 2.5.
INSTANTIATE_TEST_SUITE_P(
    Sliders, SliderDrag,
    ::testing::Values(SliderCase{"LeftEnd", -100, 50, 50, 0, speedText, 0, -100, "Very Slow"},
                      SliderCase{"RoundsToTheNearestStep", -100, 50, 50, 0, speedText, 0.3f, -50, "Slow"},
                      SliderCase{"PastTheRightEnd", -100, 50, 50, 0, speedText, 1.4f, 50, "Fast"},
                      SliderCase{"PastTheLeftEnd", -100, 50, 50, 0, speedText, -0.5f, -100, "Very Slow"},
                      // 0.2 + 2 × 0.2 drifts above 0.6 in binary; the text must still say so.
                      SliderCase{"DecimalStepsLandOnTheirValues", 0.2, 1, 0.2, 0.2, sizeText, 0.5f, 0.6, "Large"},
                      SliderCase{"DecimalStepsReachTheTop", 0.2, 1, 0.2, 0.2, sizeText, 1, 1, "BIG!"},
                      SliderCase{"Continuous", 0, 10, 0, 0, nullptr, 0.25f, 2.5, "2.5"}),
    [](const ::testing::TestParamInfo<SliderCase>& param) { return std::string(param.param.label); });

// --- Layout --------------------------------------------------------------------------

TEST_F(WidgetKitTest, AutomaticLayoutPutsNineButtonsInThreeCentredRows) {
    // Wide enough for four buttons a row: only newLine breaks after 3 and 6.
    WidgetWindow& w = kit.createWindow("GATE", {.width = 400, .minHeight = 50, .caption = "Gate", .margin = 20});
    // Taken before any widget is added, to show later that the content made the window grow.
    float emptyHeight = w.windowHeight();
    kit.addLabel("GATE", {.name = "question", .place = {.width = 100}, .text = "3 + 2 = ?", .align = TextAlign::Center});
    for (int n = 1; n <= 9; ++n) {
        kit.addButton("GATE", {.name = "BUT_" + std::to_string(n),
                               .place = {.newLine = n == 4 || n == 7},
                               .caption = std::to_string(n)});
    }
    kit.layout("GATE");

    // The map sorts rows from top to bottom. Its key is the exact y, so buttons in one row must
    // share precisely the same value; the slightest difference would make a fourth row and fail
    // the count.
    std::map<float, std::vector<int>> rows;  // top → buttons, in order
    for (int n = 1; n <= 9; ++n) rows[kit.widget("BUT_" + std::to_string(n))->y].push_back(n);
    ASSERT_EQ(rows.size(), 3u);
    auto row = rows.begin();
    for (const auto& expected : {std::vector{1, 2, 3}, std::vector{4, 5, 6}, std::vector{7, 8, 9}}) {
        EXPECT_EQ(row->second, expected);
        const Widget& left = *kit.widget("BUT_" + std::to_string(row->second.front()));
        const Widget& right = *kit.widget("BUT_" + std::to_string(row->second.back()));
        EXPECT_LT(left.x, w.widget("BUT_" + std::to_string(row->second[1]))->x);
        // The gap left of the first button is compared with the gap right of the last, so unequal
        // gaps reveal a row that is off centre.
        EXPECT_NEAR(left.x, w.windowWidth() - (right.x + right.size().x), 0.01f) << "rows are centred";
        EXPECT_GE(left.x, 20);
        ++row;
    }

    const Widget& label = *w.widget("question");
    // Percentages of the width leave out both margins here: 400 - 2 × 20 = 360.
    EXPECT_EQ(label.size().x, 360) << "100% of the width, inside the margins";
    EXPECT_EQ(label.x, 20);
    EXPECT_LT(label.y + label.size().y, rows.begin()->first);
    EXPECT_GE(label.y, w.captionHeight() + 20);

    const Widget& last = *w.widget("BUT_9");
    EXPECT_GT(w.windowHeight(), emptyHeight);
    EXPECT_FLOAT_EQ(w.windowHeight(), last.y + last.size().y + 20) << "grown to fit, margin kept";
    EXPECT_FLOAT_EQ(w.y, (320 - w.windowHeight()) / 2) << "still centred vertically";
}

TEST_F(WidgetKitTest, PercentagePlacementIsOfTheWindowsSize) {
    WidgetWindow& w = kit.createWindow("Window", {.centreHorizontally = false,
                                                  .centreVertically = false,
                                                  .x = 30,
                                                  .y = 10,
                                                  .width = 420,
                                                  .height = 300,
                                                  .caption = "Settings"});
    // At 70% of 420 the switch starts at 294. Half the window's width from there would end at 294
    // + 210 = 504, past the edge at 420, so the bounds checked below must come out narrower than
    // the place asked for.
    Switch& music = kit.addSwitch("Window", {.name = "musicSwitch", .place = {.x = 70, .y = 0, .width = 50}, .height = 40});
    TextButton& ok = kit.addButton("Window", {.name = "okButton", .place = {.x = 65, .y = 82.5f, .width = 20}, .caption = "OK"});

    Rect switchBounds = music.contentBounds();
    EXPECT_FLOAT_EQ(switchBounds.x0, 30 + 294);
    EXPECT_FLOAT_EQ(switchBounds.y0, 10 + w.captionHeight()) << "y is measured under the caption bar";
    EXPECT_LE(switchBounds.x1, 30 + 420) << "the pill stays inside the window";
    // 20% of 420.
    EXPECT_FLOAT_EQ(ok.size().x, 84);
    // Vertical percentages are taken of the height left under the caption bar, not of the full
    // 300, and then measured from that bar's lower edge.
    EXPECT_FLOAT_EQ(ok.contentBounds().y0, 10 + w.captionHeight() + 0.825f * (300 - w.captionHeight()));
    EXPECT_FLOAT_EQ(w.windowHeight(), 300) << "a fixed height does not grow";
}

// --- Text, lookup, removal, misuse ----------------------------------------------------

TEST_F(WidgetKitTest, SetTextReachesLabelsAndButtonsAndWarnsOtherwise) {
    kit.createWindow("W", {});
    Label& label = kit.addLabel("W", {.name = "musicSliderLabel", .text = "Music"});
    TextButton& button = kit.addButton("W", {.name = "rateButton", .caption = "Rate"});
    kit.addSwitch("W", {.name = "musicSwitch"});

    // The name alone is enough: text is set without saying which window holds the widget.
    EXPECT_TRUE(kit.setText("musicSliderLabel", "Musik"));
    EXPECT_TRUE(kit.setText("rateButton", "Bewerten"));
    EXPECT_EQ(label.text(), "Musik");
    EXPECT_EQ(button.text(), "Bewerten");
    EXPECT_NE(kit.widgetAs<Switch>("musicSwitch"), nullptr);
    // Asking for the wrong kind gives nullptr, not a miscast pointer.
    EXPECT_EQ(kit.widgetAs<Label>("musicSwitch"), nullptr);

    // Both start as true, so the checks below fail unless setText really returned false.
    bool unknown = true, wrongKind = true;
    std::string out = captureWarnings([&] {
        unknown = kit.setText("nothing", "x");
        wrongKind = kit.setText("musicSwitch", "x");
    });
    EXPECT_FALSE(unknown);
    EXPECT_FALSE(wrongKind);
    EXPECT_NE(out.find("[engine/ui] warning: setText: no widget \"nothing\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"musicSwitch\" is a switch"), std::string::npos) << out;
}

TEST_F(WidgetKitTest, RemoveAllEmptiesTheWindowAndAddingToNoWindowIsMisuse) {
    WidgetWindow& w = kit.createWindow("W", {});
    kit.addButton("W", {.name = "a", .caption = "A"});
    kit.addLabel("W", {.name = "b", .text = "B"});
    kit.removeAll("W");
    EXPECT_EQ(kit.widget("a"), nullptr);
    EXPECT_TRUE(w.widgets().empty());
    // The window itself stays open and keeps its identity; just its widgets go.
    EXPECT_EQ(kit.window("W"), &w);

    // Naming a window that is not open throws, unlike setText with an unknown widget, which warns
    // and returns false.
    EXPECT_THROW(kit.addButton("missing", {.caption = "x"}), ProgrammingError);
    EXPECT_THROW(kit.layout("missing"), ProgrammingError);
}

TEST_F(WidgetKitTest, AWidgetUnderATakenNameReplacesTheOldOne) {
    WidgetWindow& w = kit.createWindow("W", {});
    kit.addLabel("W", {.name = "contrastLabel", .text = "one"});
    Label& second = kit.addLabel("W", {.name = "contrastLabel", .text = "two"});
    // The old label has to leave the window's list at once, since no flush happens in between.
    EXPECT_EQ(w.widgets().size(), 1u);
    EXPECT_EQ(kit.widget("contrastLabel"), &second);
}

// --- Window touches ------------------------------------------------------------------

TEST_F(WidgetKitTest, WindowReportsPressDragReleaseAndMovesOnlyWhenDraggable) {
    for (bool draggable : {false, true}) {
        SCOPED_TRACE(draggable ? "draggable" : "fixed");
        std::vector<std::string> events;
        // Builds a handler that appends its own word. It refers to this round's events vector, so
        // the window must get no touches after the round; the next round replaces it under the
        // same name. The captured pointer stays valid because it points to a string literal.
        auto record = [&](const char* what) { return [&events, what](const TouchEvent&) { events.push_back(what); }; };
        WidgetWindow& w = kit.createWindow("W", {.caption = "Drag me",
                                                 .dragHorizontally = draggable,
                                                 .onPress = record("press"),
                                                 .onDrag = record("drag"),
                                                 .onRelease = record("release")});
        // Copied before the drag, since w.x itself changes with it.
        float startX = w.x, startY = w.y;
        Vec2 onCaption = w.localToContent({40, w.captionHeight() / 2});
        drag(onCaption, {onCaption.x + 30, onCaption.y + 20});
        EXPECT_EQ(events, (std::vector<std::string>{"press", "drag", "release"}));
        // The finger moves by 30 and 20, but dragging is enabled for the horizontal axis at most.
        EXPECT_FLOAT_EQ(w.x, startX + (draggable ? 30 : 0));
        EXPECT_FLOAT_EQ(w.y, startY) << "not draggable vertically";
        // Neither window is modal, yet a touch that lands on the window itself must not fall
        // through to what lies behind.
        EXPECT_EQ(touchesBehind, 0);
    }
}

TEST_F(WidgetKitTest, DraggedPastTheSlideOutFactorTheWindowCloses) {
    int closed = 0;
    WidgetWindow& w = kit.createWindow("W", {.width = 200,
                                             .caption = "Slide",
                                             .onClose = [&] { ++closed; },
                                             .dragHorizontally = true,
                                             .slideOutFactor = 0.5f});
    Vec2 onCaption = w.localToContent({100, w.captionHeight() / 2});
    // The limit is 0.5 × 200 = 100 units, so the test drags 90 first and 110 afterwards.
    drag(onCaption, {onCaption.x + 90, onCaption.y});
    EXPECT_NE(kit.window("W"), nullptr) << "90 is less than half of 200";
    // Worked out again because the first drag may have left the window at another place.
    onCaption = w.localToContent({100, w.captionHeight() / 2});
    drag(onCaption, {onCaption.x + 110, onCaption.y});
    EXPECT_EQ(kit.window("W"), nullptr);
    // Sliding out counts as closing, so onClose runs, and it runs once.
    EXPECT_EQ(closed, 1);
}

// --- Themes and fade-in --------------------------------------------------------------

TEST_F(WidgetKitTest, UnknownThemeKeepsTheCurrentOneWithAWarning) {
    ASSERT_TRUE(kit.loadTheme(3));
    EXPECT_EQ(kit.theme().number, 3);
    EXPECT_EQ(kit.theme().font, "");
    bool loaded = true;
    std::string out = captureWarnings([&] { loaded = kit.loadTheme(42); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(kit.theme().number, 3);
    EXPECT_NE(out.find("[engine/ui] warning: no widget theme 42"), std::string::npos) << out;

    WidgetWindow& w = kit.createWindow("W", {});
    nlohmann::json dump;
    w.describe(dump);
    // The theme is checked on what was drawn: the dump of the window's children must hold one
    // whose colour is the theme's window fill. Alpha is not compared.
    Color fill = kit.theme().windowFill;
    bool found = false;
    for (auto& child : dump["children"]) found = found || child["color"] == nlohmann::json{fill.r, fill.g, fill.b};
    EXPECT_TRUE(found) << "windows are drawn in the loaded theme";
}

TEST_F(WidgetKitTest, ARegisteredThemeLoadsByItsNumberAndTakesThePlaceOfAnEarlierOne) {
    // Number 7 is unknown at first, which gives both a false result and a warning, so the later
    // success can come only from the registrations.
    EXPECT_FALSE(captureWarnings([&] { EXPECT_FALSE(kit.loadTheme(7)); }).empty());
    kit.registerTheme({.number = 7, .name = "first", .windowFill = {1, 0, 0, 1}});
    // Same number as the line above: the later registration has to win.
    kit.registerTheme({.number = 7, .name = "mine", .windowFill = {0, 1, 0, 1}});
    // Registering loads nothing: the kit keeps the theme it started with.
    EXPECT_EQ(kit.theme().number, defaultWidgetTheme().number);
    ASSERT_TRUE(kit.loadTheme(7));
    EXPECT_EQ(kit.theme().name, "mine");

    // A registration under an engine theme's number wins over the engine's.
    kit.registerTheme({.number = 3, .name = "my light"});
    ASSERT_TRUE(kit.loadTheme(3));
    EXPECT_EQ(kit.theme().name, "my light");
    // Another kit has its own table.
    WidgetKit other{stage, layer, fonts, transitions, errors};
    // The kit above now has "my light" under number 3; a table shared between kits would return
    // that name here.
    ASSERT_TRUE(other.loadTheme(3));
    EXPECT_EQ(other.theme().name, "light");
}

TEST_F(WidgetKitTest, FadeInRunsOnTheTransitionsFromZeroToOne) {
    WidgetWindow& w = kit.createWindow("W", {.fadeInMs = 500});
    EXPECT_EQ(w.alpha, 0.0f);
    // Advancing the clock changes no alpha by itself; the transitions apply the new time in
    // update. At 250 of 500 ms the bounds are wide, so the shape of the easing is left open.
    clock.advanceBy(250);
    transitions.update();
    EXPECT_GT(w.alpha, 0.1f);
    EXPECT_LT(w.alpha, 0.9f);
    clock.advanceBy(250);
    transitions.update();
    // The end value has to be exactly 1, not merely close to it.
    EXPECT_EQ(w.alpha, 1.0f);

    // Without a fade time the window is opaque from the start, with no update needed.
    WidgetWindow& plain = kit.createWindow("P", {});
    EXPECT_EQ(plain.alpha, 1.0f);
}

TEST_F(WidgetKitTest, OrientationsAreRecorded) {
    kit.setAllowedOrientations({"landscapeRight", "landscapeLeft"});
    EXPECT_EQ(kit.allowedOrientations(), (std::vector<std::string>{"landscapeRight", "landscapeLeft"}));
}

TEST(WidgetKit, RefusesALayerOffTheStage) {
    UnhandledErrors errors;
    Clock clock{ClockMode::Virtual, 0};
    Transitions transitions{clock, errors};
    Stage stage{480, 320, 480, 320, errors};
    // Never added to the stage, which is what the constructor must reject. The other arguments are
    // built just as in the fixture, so the layer is the one thing that differs.
    Group loose;
    FontLibrary fonts{fontsFolder(), 1};
    EXPECT_THROW(WidgetKit(stage, loose, fonts, transitions, errors), ProgrammingError);
}

}  // namespace
}  // namespace engine
