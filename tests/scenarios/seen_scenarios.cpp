// What a child or a parent sees, through the real binary: where the menu's and the
// settings window's controls sit, the play button's pulse, the back key on the strip,
// the rating popup holding the strip until it has gone, the store review prompt on an
// iPhone, the interstitial when a picture starts, the board's mode switch and the
// picture's entrance. Everything is read from state dumps and the console.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenario_support.h"
#include "seen_fixture.h"

namespace {

using nlohmann::json;
using seen::centre;
using seen::kGateAnswer;

class SeenScenario : public seen::Scenario {};

constexpr float kWidth = 568, kHeight = 320;  // content units of the 1136 x 640 screen

/// An object's bounds in a state dump.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    float midX() const { return (x0 + x1) / 2; }
    float midY() const { return (y0 + y1) / 2; }
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << "]";
}

Box box(const json& object) {
    const json& b = object["bounds"];
    return {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
}
Box box(const json& dump, const std::string& name) { return box(scenario::object(dump, name)); }
bool has(const json& dump, const std::string& name) { return scenario::find(dump["display"], name) != nullptr; }
/// The widest child of a group: a picker circle at its hidden scale is a dot.
float widestChild(const json& dump, const std::string& name) {
    float widest = 0;
    for (const json& child : scenario::object(dump, name)["children"]) widest = std::max(widest, box(child).width());
    return widest;
}

// --- the menu and the settings window ------------------------------------------------

TEST_F(SeenScenario, TheMenuButtonsSitWhereTheLayoutPutsThem) {
    run("wait 20\nstate menu.json\nquit\n");
    const json menu = state("menu.json");
    const Box play = box(menu, "playButton");
    EXPECT_NEAR(play.midX(), kWidth / 2, 0.01) << "the play button is centred";
    EXPECT_NEAR(play.midY(), kHeight / 2, 0.01);
    EXPECT_NEAR(play.width(), 90, 0.5) << "90 units, just starting its pulse";
    EXPECT_NEAR(play.height(), play.width(), 0.01);
    EXPECT_EQ(box(menu, "socialButton"), (Box{0, kHeight - 60, 60, kHeight})) << "60 units in the bottom-left corner";
    EXPECT_EQ(box(menu, "settingsButton"), (Box{kWidth - 27, 3, kWidth, 30}))
        << "27 units on the right edge, 3 below the top";
}

TEST_F(SeenScenario, TheSettingsWindowLaysOutItsRowsInShareOfTheWindow) {
    run(std::string("wait 2600\ntap 554.5 16.5\nwait 700\ntap ") + kGateAnswer + "\nwait 1200\nstate settings.json\nquit\n");
    const json settings = state("settings.json");
    ASSERT_EQ(settings["scene"], "settingScene");
    const Box window = box(settings, "Window");
    EXPECT_EQ(window, (Box{(kWidth - 420) / 2, (kHeight - 300) / 2, (kWidth + 420) / 2, (kHeight + 300) / 2}))
        << "420 x 300, centred";

    struct Place {
        const char* name;
        float x, y;   ///< share of the window: left edge, and top within the rows under the caption
        float width;  ///< share of the window's width; 0: the widget's own
    };
    // Switches 40 high and buttons 44 high with 8 units clear around each; labels sit
    // level with their switches; the rate button has a row of its own, nearly as wide as
    // the window, so a long translation keeps its size; OK ends where the rate button ends.
    const Place places[] = {{"musicSliderLabel", 0.10f, 0.05825f, 0.40f}, {"musicSwitch", 0.70f, 0.03125f, 0},
                            {"soundSliderLabel", 0.10f, 0.24575f, 0.40f}, {"soundSwitch", 0.70f, 0.21875f, 0},
                            {"rateButton", 0.075f, 0.59375f, 0.85f},       {"okButton", 0.725f, 0.796875f, 0.20f},
                            {"consentButton", 0.075f, 0.796875f, 0.40f}};
    // Rows are shares of the height under the caption bar, the same for every row.
    const float contentHeight = (box(settings, "okButton").y0 - box(settings, "musicSwitch").y0) / (0.796875f - 0.03125f);
    const float firstRow = box(settings, "musicSwitch").y0 - 0.03125f * contentHeight;
    EXPECT_GT(contentHeight, 200) << "the rows spread over the window";
    for (const Place& p : places) {
        const Box b = box(settings, p.name);
        EXPECT_NEAR(b.x0, window.x0 + p.x * window.width(), 0.01) << p.name;
        EXPECT_NEAR(b.y0, firstRow + p.y * contentHeight, 0.05) << p.name;
        if (p.width > 0) {
            EXPECT_NEAR(b.width(), p.width * window.width(), 0.01) << p.name;
        }
    }
}

// --- the play button's pulse -----------------------------------------------------------

struct PulseCase {
    const char* name;
    const char* tap;  ///< where the child taps, once the buttons are in
};

class PlayButtonPulse : public SeenScenario, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PlayButtonPulse, StopsAtTheTapThatLeadsAway) {
    // 200 ms before the tap: the button shows its pulse in whole steps of two pixels, a
    // step every few frames. 50 ms after it: the play button leads away after 100 ms.
    run(std::string("wait 2600\nstate before1.json\nwait 200\nstate before2.json\ntap ") + GetParam().tap +
        "\nstate after1.json\nwait 50\nstate after2.json\nquit\n");
    EXPECT_NE(box(state("before1.json"), "playButton"), box(state("before2.json"), "playButton")) << "it pulses";
    const json after1 = state("after1.json"), after2 = state("after2.json");
    ASSERT_TRUE(has(after1, "playButton") && has(after2, "playButton")) << "the menu is still on screen";
    EXPECT_EQ(box(after1, "playButton"), box(after2, "playButton")) << "still pulsing after the tap";
}

INSTANTIATE_TEST_SUITE_P(Taps, PlayButtonPulse,
                         ::testing::Values(PulseCase{"play", "284 160"}, PulseCase{"settings", "554.5 16.5"},
                                           PulseCase{"social", "30 290"}, PulseCase{"promo", "518 247"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SeenScenario, ThePlayButtonStaysStillWhenTheMenuComesBackFromTheMoreGamesScreen) {
    // The more-games screen's close button returns to the menu, which is entered again, not rebuilt.
    run("wait 2600\ntap 518 247\nwait 1200\ntap 548 20\nwait 2300\nstate back1.json\nwait 50\nstate back2.json\nquit\n");
    const json back1 = state("back1.json");
    ASSERT_EQ(back1["scene"], "MenuScene");
    EXPECT_EQ(box(back1, "playButton"), box(state("back2.json"), "playButton"));
}

// --- the back key on the strip -------------------------------------------------------------

TEST_F(SeenScenario, TheBackKeyWhileTheStripGlidesInIsLeftToTheSystem) {
    // During the second of the glide the scene is not ready: the platform gets the
    // key, and on a phone that leaves the app (the run ends before the next dump).
    run("wait 2600\ntap 284 160\nwait 400\nstate gliding.json\nkey back\nwait 300\nstate after.json\nquit\n");
    EXPECT_EQ(state("gliding.json")["scene"], "LevelScene");
    EXPECT_FALSE(wrote("after.json")) << "the strip kept the back key: " << state("after.json")["scene"];

    // Once the glide is over the key leads back to the menu.
    std::filesystem::remove_all(work / "documents");
    run("wait 2600\ntap 284 160\nwait 1500\nkey back\nwait 300\nstate after.json\nquit\n");
    EXPECT_EQ(state("after.json")["scene"], "MenuScene");
}

// --- the rating popup on the strip ---------------------------------------------------------

/// Play counted over earlier launches, more than 120 s into this run, then home from a
/// picture: the rating popup comes up over the strip.
const char* const kRatingDue = "wait 125000\ntap 24 24\nwait 1500\nstate popup.json\n";

TEST_F(SeenScenario, TheRatingPopupHoldsTheStripUntilItHasGone) {
    document("data.json", {{"noRatingSecondsPlayed", 400}});
    run(std::string(kRatingDue) + "key back\nwait 300\nstate back.json\nquit\n", {"--picture", "2"});
    const json popup = state("popup.json");
    ASSERT_EQ(popup["scene"], "LevelScene");
    ASSERT_TRUE(has(popup, "ratingPopup") && has(popup, "darkBox")) << "the popup is up, the strip dimmed";
    EXPECT_FALSE(wrote("back.json")) << "the back key led to " << state("back.json")["scene"]
                                     << " while the popup was up: the strip was ready too early";

    // No takes the popup away, and then the strip is ready: back leads to the menu.
    const std::string no = centre(scenario::object(popup, "popupLeftButton"));
    document("data.json", {{"noRatingSecondsPlayed", 400}});
    run(std::string(kRatingDue) + "tap " + no + "\nwait 1500\nstate closed.json\nkey back\nwait 300\nstate back.json\nquit\n",
        {"--picture", "2"});
    EXPECT_FALSE(has(state("closed.json"), "darkBox"));
    EXPECT_EQ(state("back.json")["scene"], "MenuScene");
}

// --- the store review prompt on an iPhone --------------------------------------------------

std::size_t reviewPrompts(const std::string& console) {
    std::size_t n = 0;
    for (std::size_t at = console.find("review prompt requested"); at != std::string::npos;
         at = console.find("review prompt requested", at + 1)) {
        ++n;
    }
    return n;
}

struct ReviewCase {
    const char* name;
    int savedSessions;  ///< start-up counts this start on top
    std::size_t prompts;
};

class IosReview : public SeenScenario, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(IosReview, TheStripAsksTheStoreOncePerFlaggedStart) {
    document("data.json", {{"sessions", GetParam().savedSessions}});
    // Menu, strip, menu, strip.
    const std::string console =
        run("wait 2600\nstate menu.json\ntap 284 160\nwait 1500\nstate strip.json\ntap 18.9 18.9\nwait 2600\n"
            "tap 284 160\nwait 1500\nquit\n",
            {"--platform", "ios", "--platform-version", "16.2"});
    EXPECT_EQ(state("menu.json")["globals"]["shouldPromptForIosReview"], GetParam().prompts > 0);
    EXPECT_EQ(state("strip.json")["scene"], "LevelScene");
    EXPECT_EQ(state("strip.json")["globals"]["shouldPromptForIosReview"], false);
    EXPECT_EQ(reviewPrompts(console), GetParam().prompts) << console;
}

INSTANTIATE_TEST_SUITE_P(Sessions, IosReview,
                         ::testing::Values(ReviewCase{"seventhStart", 6, 1}, ReviewCase{"fifteenthStart", 14, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- the interstitial when a picture starts -----------------------------------------------

TEST_F(SeenScenario, APictureStartedNinetySecondsAfterTheFirstBringsTheInterstitial) {
    // On a device the ad networks run; the house network's interstitial is the
    // more-games screen as an overlay.
    run("wait 700\nstate first.json\nwait 800\ntap 24 24\nwait 1500\nstate strip.json\nwait 91000\ntap 280 200\n"
        "wait 700\nstate second.json\nquit\n",
        {"--device", "--picture", "2"});
    EXPECT_EQ(state("first.json")["overlay"], nullptr) << "the first picture of a run is never interrupted";
    ASSERT_EQ(state("strip.json")["scene"], "LevelScene");
    const json second = state("second.json");
    EXPECT_EQ(second["scene"], "GameScene");
    EXPECT_EQ(second["overlay"], "MoreGamesScene") << "no interstitial when the next picture started";
}

// --- the board's mode switch and the picture's entrance -------------------------------------

TEST_F(SeenScenario, TheModeSwitchShowsTheFillIconAndThePickersBesideTheToolbar) {
    run("wait 1500\nstate fill.json\ntap 304 24\nwait 1000\nstate draw.json\ntap 304 24\nwait 1000\nstate back.json\n"
        "quit\n",
        {"--picture", "2"});
    const json fill = state("fill.json"), draw = state("draw.json"), back = state("back.json");
    EXPECT_EQ(scenario::object(fill, "fillIcon")["visible"], false);
    EXPECT_LT(widestChild(fill, "sizePickers"), 1) << "the pickers are hidden in fill mode";

    const Box button = box(draw, "freehand");
    EXPECT_EQ(scenario::object(draw, "fillIcon")["visible"], true) << "draw mode shows the fill icon";
    EXPECT_EQ(box(draw, "fillIcon"), button) << "in the pencil's place";
    // The pickers' right edge and middle lie 0.3 of the button height (the button is 0.6
    // of it) left of and below the pencil's top-left corner; three circles of radius 20,
    // 0.075 of the content width apart.
    const Box pickers = box(draw, "sizePickers");
    EXPECT_NEAR(pickers.x1, button.x0 - button.height() / 2, 0.01);
    EXPECT_NEAR(pickers.midY(), button.y0 + button.height() / 2, 0.01);
    EXPECT_NEAR(pickers.width(), 2 * 0.075f * kWidth + 40, 0.01);
    EXPECT_NEAR(pickers.height(), 40, 0.01);

    EXPECT_EQ(scenario::object(back, "fillIcon")["visible"], false) << "fill mode again";
    EXPECT_LT(widestChild(back, "sizePickers"), 1);
}

TEST_F(SeenScenario, APictureGrowsToATenthAboveItsSizeAsItRisesThenSettles) {
    std::string script;
    constexpr int kFrames = 48;
    for (int i = 0; i < kFrames; ++i) script += "state frame" + std::to_string(i) + ".json\nwait 16\n";
    run(script + "wait 2000\nstate settled.json\nquit\n", {"--picture", "2"});
    const json settled = state("settled.json");
    const Box box0 = box(settled, "pictureBox");
    const Box rest = box(settled, "2_01");
    EXPECT_NEAR(rest.midY(), box0.midY(), 0.05) << "it settles on the box centre";

    float peak = 0, peakMidY = 0;
    for (int i = 0; i < kFrames; ++i) {
        const Box b = box(state("frame" + std::to_string(i) + ".json"), "2_01");
        const float scale = b.width() / rest.width();
        if (i == 0) {
            EXPECT_NEAR(scale, 0.75, 0.005) << "it starts at three quarters";
            EXPECT_NEAR(b.midY(), box0.midY(), 0.05) << "on the box centre";
        }
        if (scale > peak) {
            peak = scale;
            peakMidY = b.midY();
        }
    }
    EXPECT_NEAR(peak, 1.1, 0.003) << "the entrance's largest size";
    EXPECT_NEAR(peakMidY, box0.midY() - 0.1f * box0.height(), 0.05) << "reached a tenth of the box above its centre";
}

}  // namespace
