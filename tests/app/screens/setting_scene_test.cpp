/*
 * Drives the settings screen inside a headless app and checks what each control leaves behind.
 * Most tests open the screen from a recording scene, tap widgets at their centres, and then read
 * the app state, channel volumes, saved data.json, recorded native calls or the parameters handed
 * back to the earlier scene. Locale, market and screen size are start options, so they are set
 * before the app starts; flags in the app state are set after that but before the scene is built.
 * The remaining tests cover the slider wording and the layout across languages and in portrait.
 */
#include "app/screens/setting_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "engine/audio/audio.h"
#include "engine/display/text.h"
#include "engine/scene/scene.h"
#include "engine/sys/native.h"
#include "engine/ui/widget_kit.h"
#include "engine/ui/widget_window.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

/// A scene that remembers the parameters it was shown with.
struct Recording : engine::Scene {
    // Keeps a reference, not a copy, so both registered scenes write into the one json owned by
    // the fixture.
    explicit Recording(nlohmann::json& seen) : seen_(seen) {}
    // Each show overwrites the last, so after leaving the settings this holds what the settings
    // passed back, not what the scene was first opened with.
    void willShow(const engine::SceneParams& params) override { seen_ = params.data; }
    nlohmann::json& seen_;
};

class SettingSceneTest : public ::testing::Test {
protected:
    /// Starts the app and opens the settings from scene `from` with `params`.
    void start(const std::string& from = "MenuScene", nlohmann::json params = nlohmann::json::object()) {
        headless.start();
        engine::SceneManager& scenes = headless.engine().scenes();
        for (const char* name : {"MenuScene", "LevelScene"}) {
            scenes.registerScene(name, [this] { return std::make_unique<Recording>(seen); });
        }
        registerSettingScene(headless.engine(), headless.app());
        // The settings return to the scene they were opened from, so that scene has to be on
        // screen first.
        scenes.gotoScene(from);
        run(50);
        scenes.gotoScene(kSettingSceneName, {.effect = engine::SceneEffect::Fade, .timeMs = 100,
                                             .params = {.data = std::move(params)}});
        // The fade takes 100 ms; 300 ms lets it finish, so the taps that follow meet a settled
        // screen.
        run(300);
        // A fatal assertion in a helper ends the helper, not the test that called it.
        ASSERT_EQ(scenes.currentName(), kSettingSceneName);
    }
    // Advances in frames of a sixtieth of a second and rounds up: run(10) still draws one frame.
    void run(double ms) {
        for (double t = 0; t < ms; t += 1000.0 / 60) headless.engine().frame();
    }
    engine::WidgetKit& kit() { return headless.app().widgetKit(); }
    // Finds the widget by name and touches the centre of its bounds, so the tap goes through the
    // same hit testing as a finger. Press and release get a frame each.
    void tapWidget(const std::string& name) {
        engine::Widget* widget = kit().widget(name);
        ASSERT_NE(widget, nullptr) << name;
        auto at = widget->contentBounds().centre();
        headless.engine().injectTouch(engine::TouchPhase::Began, at);
        headless.engine().frame();
        headless.engine().injectTouch(engine::TouchPhase::Ended, at);
        headless.engine().frame();
    }
    // With exceptions switched off, a missing or broken file yields a discarded value instead of a
    // parse error.
    nlohmann::json savedFile() {
        std::ifstream in(headless.dir() / "docs" / "data.json");
        return nlohmann::json::parse(in, nullptr, false);
    }
    // Returns copies of the matching calls in the order they were made. The record isn't cleared
    // before a tap, so calls from start-up would be counted too.
    std::vector<engine::Recorded> native(engine::NativeCall call) {
        std::vector<engine::Recorded> out;
        for (const auto& r : headless.engine().native().recorded()) {
            if (r.call == call) out.push_back(r);
        }
        return out;
    }

    test::HeadlessApp headless;
    nlohmann::json seen;
};

TEST_F(SettingSceneTest, TheSwitchesSetTheChannelVolumesAtOnceAndReachTheFileOnLeaving) {
    start();
    engine::audio::Audio& audio = headless.engine().audio();
    audio.setVolume(0.3f, 1);  // as the menu leaves it
    // Sound goes off while the music still plays at 0.3, which shows that this switch touches
    // channels 2 and up but leaves channel 1 alone.
    tapWidget("soundSwitch");
    EXPECT_FALSE(headless.app().state().soundSetting);
    for (int channel = 2; channel <= audio.channelCount(); ++channel) EXPECT_FLOAT_EQ(audio.volume(channel), 0);
    EXPECT_FLOAT_EQ(audio.volume(1), 0.3f) << "the music keeps its volume";
    tapWidget("musicSwitch");
    EXPECT_FLOAT_EQ(audio.volume(1), 0);
    tapWidget("musicSwitch");
    EXPECT_FLOAT_EQ(audio.volume(1), 1) << "switched on means full volume, even after the menu's 0.3";
    // The third tap leaves the music off (off, on, off), which is the state the saved file is
    // checked for.
    tapWidget("musicSwitch");

    tapWidget("okButton");
    run(300);
    const nlohmann::json saved = savedFile();
    // The fallback is the opposite of the expected value, so a key missing from the file fails the
    // check instead of passing unnoticed.
    EXPECT_EQ(saved.value("musicSetting", true), false);
    EXPECT_EQ(saved.value("soundSetting", true), false);
    EXPECT_EQ(kit().window("Window"), nullptr) << "the window goes with the scene";
}

TEST_F(SettingSceneTest, AfterARelaunchTheMusicSwitchStartsOff) {
    start();
    tapWidget("musicSwitch");
    tapWidget("okButton");
    run(300);
    test::HeadlessApp relaunched;
    // The second app has its own directory, so the file is carried over by hand. This must come
    // before its start, both for the settings to be read and because copy_file refuses to
    // overwrite an existing file.
    std::filesystem::copy_file(headless.dir() / "docs" / "data.json", relaunched.dir() / "docs" / "data.json");
    relaunched.start();
    // Checked before the settings scene is even registered, so the silence can't come from the
    // screen.
    EXPECT_FLOAT_EQ(relaunched.engine().audio().volume(1), 0) << "start-up silences the music channel";
    registerSettingScene(relaunched.engine(), relaunched.app());
    relaunched.engine().scenes().gotoScene(kSettingSceneName);
    relaunched.engine().frame();
    auto* music = relaunched.app().widgetKit().widgetAs<engine::Switch>("musicSwitch");
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->on());
    // Only the music was switched off, so the sound switch must come back on: the two settings are
    // stored separately.
    auto* sound = relaunched.app().widgetKit().widgetAs<engine::Switch>("soundSwitch");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->on());
}

TEST_F(SettingSceneTest, OkReturnsToTheMenu) {
    start("MenuScene");
    tapWidget("okButton");
    run(300);
    EXPECT_EQ(headless.engine().scenes().currentName(), "MenuScene");
    // No parameters went in, and the fallback is true, so the settings scene itself must have
    // added the flag as false.
    EXPECT_EQ(seen.value("fromMenu", true), false);
}

// The parameters given to the settings travel on to the scene they return to: scrollTo stays 3,
// while fromMenu goes in as true and comes back as false.
TEST_F(SettingSceneTest, TheBackKeyLeavesOnKeyUpForTheLevelSceneWithItsParameters) {
    start("LevelScene", {{"fromMenu", true}, {"scrollTo", 3}});
    headless.engine().injectKey("back", engine::KeyPhase::Down);
    // Long enough for the scene change to have finished if the key down had started one.
    run(300);
    EXPECT_EQ(headless.engine().scenes().currentName(), kSettingSceneName) << "nothing happens on key down";
    EXPECT_FALSE(headless.engine().quitting()) << "the key down is taken, so the app stays";
    headless.engine().injectKey("back", engine::KeyPhase::Up);
    run(300);
    EXPECT_EQ(headless.engine().scenes().currentName(), "LevelScene");
    EXPECT_EQ(seen, (nlohmann::json{{"fromMenu", false}, {"scrollTo", 3}}));
}

TEST_F(SettingSceneTest, TheDataPolicyButtonOpensTheAddressOfTheLanguage) {
    // The language is picked at start-up, so the locale has to be set before start().
    headless.options.locale = "de_DE";
    start();
    tapWidget("consentButton");
    auto opened = native(engine::NativeCall::OpenUrl);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].arguments.at(0), headless.app().translation().getString(TextId::DataPolicyUrl));
    // The literal is compared as well as the translation, since the check above would also pass if
    // the app had loaded the wrong language.
    EXPECT_EQ(opened[0].arguments.at(0), "https://www.example.com/privacy/de/");
}

struct RateCase {
    const char* name;
    engine::Market market;
    engine::NativeCall call;
    const char* expectedPart;  ///< in the call's first argument; empty: no call
};

class RateButton : public SettingSceneTest, public testing::WithParamInterface<RateCase> {};

// The wish is recorded for every market in the table, even where no store page can be opened.
// Google uses the native store page call, Amazon and Apple open a URL.
TEST_P(RateButton, RecordsTheWishAndOpensTheStoreOfTheMarket) {
    headless.options.market = GetParam().market;
    start();
    tapWidget("rateButton");
    EXPECT_TRUE(headless.app().state().rateApp);
    auto calls = native(GetParam().call);
    if (std::string(GetParam().expectedPart).empty()) {
        // Both ways of opening a page must be unused, not just the one named in the table row.
        EXPECT_TRUE(native(engine::NativeCall::OpenUrl).empty());
        EXPECT_TRUE(native(engine::NativeCall::StorePage).empty());
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].arguments.at(0).find(GetParam().expectedPart), std::string::npos) << calls[0].arguments.at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Markets, RateButton,
    testing::Values(RateCase{"Google", engine::Market::Google, engine::NativeCall::StorePage, "com.example"},
                    RateCase{"Amazon", engine::Market::Amazon, engine::NativeCall::OpenUrl, "/gp/mas/dl/android?p="},
                    RateCase{"Apple", engine::Market::Apple, engine::NativeCall::OpenUrl,
                             "/app/id1000000000?action=write-review&mt=8"},
                    RateCase{"Samsung", engine::Market::Samsung, engine::NativeCall::OpenUrl, ""}),
    [](const testing::TestParamInfo<RateCase>& p) { return std::string(p.param.name); });

struct WordCase {
    double value;
    const char* speed;  ///< nullptr: outside the speed range
    const char* size;   ///< nullptr: outside the size range
};

// The last row guards against truncation. 0.6 - 1e-12 lies a hair below step 2 of the size slider,
// (0.6 - 0.2) / 0.2, and must still read "Large"; cutting off the fraction would give step 1,
// "Normal".
TEST(SettingSliderWords, EveryStepGetsItsWord) {
    // Values as the sliders produce them: minimum + n × step, rounding errors included.
    for (WordCase c : {WordCase{-100, "Very Slow", nullptr}, WordCase{-100 + 1 * 50.0, "Slow", nullptr},
                       WordCase{-100 + 2 * 50.0, "Normal", nullptr}, WordCase{-100 + 3 * 50.0, "Fast", nullptr},
                       WordCase{0.2, nullptr, "Tiny"}, WordCase{0.2 + 1 * 0.2, nullptr, "Normal"},
                       WordCase{0.2 + 2 * 0.2, nullptr, "Large"}, WordCase{0.2 + 3 * 0.2, nullptr, "Very Large"},
                       WordCase{0.2 + 4 * 0.2, nullptr, "BIG!"}, WordCase{0.6 - 1e-12, nullptr, "Large"}}) {
        // A null word means the value belongs to the other slider, so only the matching function
        // is asked.
        if (c.speed) {
            EXPECT_EQ(speedText(c.value), c.speed) << c.value;
        }
        if (c.size) {
            EXPECT_EQ(sizeText(c.value), c.size) << c.value;
        }
    }
}

// Delays are in milliseconds and shown in seconds without needless decimals: 1500 becomes 1.5 and
// 2000 becomes 2. Zero stands for manual and gets a word of its own.
TEST(SettingSliderWords, DelayOptionsAreManualThenSecondsInTheLanguage) {
    test::HeadlessApp headless;
    headless.options.locale = "de_DE";
    headless.start();
    EXPECT_EQ(delayOptions({0, 1500, 2000, 3000}, headless.app().translation()),
              (std::vector<std::string>{"Manuell", "1.5 Sekunden", "2 Sekunden", "3 Sekunden"}));
}

TEST_F(SettingSceneTest, WithTheSliderFlagTheSpeedAndSizeSlidersSetTheirFields) {
    headless.options.locale = "en_GB";
    headless.start();
    // The flag must be set between app start and the building of the scene, which is why this test
    // doesn't use the fixture's start().
    headless.app().state().showSlidersOnSettingsMenu = true;
    headless.app().state().speedSetting = -100;
    registerSettingScene(headless.engine(), headless.app());
    headless.engine().scenes().gotoScene(kSettingSceneName);
    headless.engine().frame();
    auto* speed = kit().widgetAs<engine::Slider>("speedSlider");
    auto* size = kit().widgetAs<engine::Slider>("sizeSlider");
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(speed->valueText(), "Very Slow");
    // A press at the right end of the track moves the knob there.
    const engine::Vec2 end = speed->localToContent({speed->size().x - 1, speed->size().y / 2});
    headless.engine().injectTouch(engine::TouchPhase::Began, end);
    headless.engine().injectTouch(engine::TouchPhase::Ended, end);
    headless.engine().frame();
    // The starting value was -100; the right end is three steps of 50 further on, -100 + 150 = 50,
    // whose word is "Fast".
    EXPECT_DOUBLE_EQ(headless.app().state().speedSetting, 50);
    EXPECT_EQ(speed->valueText(), "Fast");
}

// Has no link to the fixture above: a layout check needs only a fresh app per locale, not a scene
// to return to.
class SettingSceneInEveryLanguage : public ::testing::TestWithParam<const char*> {};

// Long translations (Turkish, Russian) must not squeeze a caption into small print, and
// no control may touch another or the window's edge.
TEST_P(SettingSceneInEveryLanguage, CaptionsKeepThreeQuartersOfTheirSizeAndControlsKeepClear) {
    test::HeadlessApp headless;
    headless.options.locale = GetParam();
    headless.start();
    registerSettingScene(headless.engine(), headless.app());
    headless.engine().scenes().gotoScene(kSettingSceneName);
    headless.engine().frame();
    engine::WidgetKit& kit = headless.app().widgetKit();
    engine::WidgetWindow* window = kit.window("Window");
    ASSERT_NE(window, nullptr);
    for (const char* name : {"rateButton", "okButton", "consentButton"}) {
        auto* button = dynamic_cast<engine::TextButton*>(kit.widget(name));
        ASSERT_NE(button, nullptr) << name;
        for (std::size_t i = 0; i < button->numChildren(); ++i) {
            if (auto* caption = dynamic_cast<engine::Text*>(&button->child(i))) {
                // A horizontal scale below 1 means that the caption was narrowed to fit its
                // button; three quarters is the least that is accepted.
                EXPECT_GE(caption->xScale, 0.75f) << name << " \"" << caption->text() << "\"";
            }
        }
    }
    const engine::Rect frame = window->contentBounds();
    // The usable area lies below the caption bar and keeps 2 units from each edge of the window.
    const engine::Rect inside{frame.x0 + 2, frame.y0 + window->captionHeight() + 2, frame.x1 - 2, frame.y1 - 2};
    std::vector<std::pair<std::string, engine::Rect>> controls;
    for (const char* name : {"musicSwitch", "soundSwitch", "rateButton", "okButton", "consentButton"}) {
        controls.emplace_back(name, kit.widget(name)->contentBounds());
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto& [name, r] = controls[i];
        // The bounds are upright rectangles, so two opposite corners inside the area put the whole
        // control inside.
        EXPECT_TRUE(inside.contains({r.x0, r.y0}) && inside.contains({r.x1, r.y1})) << name << " touches the edge";
        // Starting at i + 1 compares each pair once: five controls make ten pairs.
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
            const engine::Rect& o = controls[k].second;
            // A gap of 2 units along one axis is enough. A control ending at x = 100 is clear of
            // one starting at 102; at 101 they must be apart vertically instead.
            const bool apart = r.x1 + 2 <= o.x0 || o.x1 + 2 <= r.x0 || r.y1 + 2 <= o.y0 || o.y1 + 2 <= r.y0;
            EXPECT_TRUE(apart) << name << " touches " << controls[k].first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingSceneInEveryLanguage,
                         ::testing::Values("en_US", "ja_JP", "es_ES", "ko_KR", "de_DE", "ru_RU", "zh_TW", "fr_FR",
                                           "pt_BR", "ar_SA", "it_IT", "nl_NL", "tr_TR", "da_DK", "cs_CZ", "zh_CN",
                                           "pl_PL", "sv_SE"),
                         [](const auto& row) {
                             std::string name = row.param;
                             // GoogleTest advises against underscores in test names, so "zh_TW"
                             // becomes "zhTW". The names must stay distinct, and the country part
                             // is what separates the two Chinese rows.
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

TEST(SettingSceneLayout, APortraitContentAreaGivesANarrowerWindowAndOfflineDropsTheOutwardButtons) {
    test::HeadlessApp headless;
    headless.options.screen = {640, 1136};
    headless.start();
    // Set before the scene is opened, because the flag decides which buttons get built.
    headless.app().state().offlineMode = true;
    registerSettingScene(headless.engine(), headless.app());
    headless.engine().scenes().gotoScene(kSettingSceneName);
    headless.engine().frame();
    engine::WidgetKit& kit = headless.app().widgetKit();
    ASSERT_NE(kit.window("Window"), nullptr);
    EXPECT_FLOAT_EQ(kit.window("Window")->windowWidth(), 300);
    // A button that was left out has no widget under its name, so the lookup gives null; a
    // disabled or hidden one would still be found.
    EXPECT_EQ(kit.widget("rateButton"), nullptr);
    EXPECT_EQ(kit.widget("consentButton"), nullptr);
    EXPECT_NE(kit.widget("okButton"), nullptr);
    EXPECT_NE(kit.widget("musicSwitch"), nullptr);
    // The narrower window only adapts the layout: even with a portrait content area, the kit still
    // allows the two landscape orientations and no other.
    EXPECT_EQ(kit.allowedOrientations(), (std::vector<std::string>{"landscapeRight", "landscapeLeft"}));
}

}  // namespace
}  // namespace app
