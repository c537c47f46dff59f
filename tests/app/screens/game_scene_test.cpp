/*
 * Checks the timing of interstitials with plain numbers and the game scene in a headless app. For
 * the scene tests the fixture chooses picture 2, enters the scene and runs a second of frames
 * before the test body starts. A test then injects a touch, a key or a system event and runs more
 * frames so that it takes effect. What follows is read from the display tree, the audio, the app
 * state and the files in the docs folder.
 */
#include "app/screens/game_scene.h"

#include <gtest/gtest.h>

#include <iterator>

#include <filesystem>
#include <fstream>

#include "app/gate/parent_lock.h"
#include "app/shell/app.h"
#include "engine/anim/transitions.h"
#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/scene/scene.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/coloring/picture_geometry.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

struct AdCase {
    const char* name;
    std::vector<double> sessionStarts;  // seconds after the first
    bool adsOn;
    std::vector<bool> shown;
};
void PrintTo(const AdCase& c, std::ostream* out) { *out << c.name; }


class AdScheduleTest : public ::testing::TestWithParam<AdCase> {};

TEST_P(AdScheduleTest, ShowsAnInterstitialOnlyWhenDueAndAdsAreOn) {
    const AdCase& c = GetParam();
    AdSchedule schedule;
    std::vector<bool> shown;
    // One schedule serves all starts of a case, so each answer depends on the sessions before it.
    // The starts are offsets from 1000, not from zero.
    for (double t : c.sessionStarts) shown.push_back(schedule.sessionStarts(1000 + t, c.adsOn));
    EXPECT_EQ(shown, c.shown);
}

// The first session sets the due time 90 seconds ahead. A start at 60 is too early, at 100 an ad
// is shown and the next falls due at 190, so 150 is refused and 191 shows one again. With ads off
// nothing is shown, however late the start.
INSTANTIATE_TEST_SUITE_P(
    Sessions, AdScheduleTest,
    ::testing::Values(AdCase{"TheFirstSessionNeverShowsOne", {0}, true, {false}},
                      AdCase{"SixtySecondsLaterIsTooSoon", {0, 60}, true, {false, false}},
                      AdCase{"HundredSecondsLaterShowsOneAndTheNextIsDueNinetyLater", {0, 100, 150, 191}, true,
                       {false, true, false, true}},
                      AdCase{"WithAdsOffTheDueTimeStays", {0, 100, 200}, false, {false, false, false}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AdSchedule, TheDelayIsNinetyAtTheFirstSessionAndNegativeWhenOverdue) {
    AdSchedule schedule;
    schedule.sessionStarts(1000, false);
    // The session at 1000 puts the due time at 1090: asked at 1000 that leaves 90, asked at 1100
    // it gives -10. The result is not cut off at zero.
    EXPECT_EQ(schedule.delay(1000), 90);
    EXPECT_EQ(schedule.delay(1100), -10);
}

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.options.screen = {1136, 640};
        host.start();
        // The picture must be chosen before the scene is entered, and the key listener below must
        // be added before it too, so that the scene's own listener is the newer one.
        host.app().state().levelId = 2;
        // Key listeners are asked newest first: this one stands for whatever lies beneath the scene.
        host.engine().keys().add([this](const engine::KeyEvent& e) {
            keysBeneath.push_back(e.name);
            return false;
        });
        host.engine().scenes().gotoScene(kGameSceneName);
        run(1000);
    }
    void run(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) host.engine().frame();
    }
    std::filesystem::path docs() { return host.dir() / "docs"; }
    // A tap on the picture's largest colourable region: the picture has changed.
    void fillARegion() {
        auto geometry = test::PictureGeometry::load(TEST_RESOURCE_DIR, 2, host.engine().content());
        ASSERT_TRUE(geometry);
        std::optional<engine::Vec2> at;
        for (const std::string& name : geometry->regionsBySize()) {
            // Regions are tried from the largest down, passing over 2_14 and those that yield no
            // inner point. The name is compared first, so a skipped region never sets the point.
            // If none fits, the point stays empty and the ASSERT below stops the helper.
            if (name != "2_14" && (at = geometry->pointInside(name))) break;
        }
        ASSERT_TRUE(at);
        host.engine().injectTouch(engine::TouchPhase::Began, *at);
        // Frames run between press and release, so the board handles them as two separate events.
        run(20);
        host.engine().injectTouch(engine::TouchPhase::Ended, *at);
        run(20);
    }
    test::HeadlessApp host;
    std::vector<std::string> keysBeneath;
};

TEST_F(GameSceneTest, OpensTheBoardBehindTheButtonsWithTheBackgroundBehindIt) {
    auto* scene = host.engine().scenes().scene(kGameSceneName);
    ASSERT_NE(scene, nullptr);
    engine::Group& view = scene->view();
    ASSERT_GE(view.numChildren(), 4u);
    EXPECT_EQ(view.child(0).name, "background");
    EXPECT_EQ(view.child(1).name, "coloringBook");
    EXPECT_EQ(host.engine().audio().volume(3), 0.3f);
    EXPECT_TRUE(host.engine().audio().isPlaying(1)) << "the music starts when channel 1 is silent";
}

TEST_F(GameSceneTest, TheBackKeyIsTakenAndDoesNothing) {
    // The listener beneath records whatever gets past the scene, so a list holding only "a" proves
    // that both back keys were taken.
    for (const char* key : {"back", "deleteBack", "a"}) host.engine().injectKey(key, engine::KeyPhase::Down);
    run(100);
    EXPECT_EQ(keysBeneath, std::vector<std::string>{"a"}) << "only other keys go on";
    EXPECT_EQ(host.engine().scenes().currentName(), kGameSceneName);
}

// The save-photo button's gate stands over the board: the back key closes it, and
// otherwise the board still swallows the key.
TEST_F(GameSceneTest, TheBackKeyClosesAGateOpenOverTheBoard) {
    engine::DisplayObject* photo = host.named("savePhotoButton");
    ASSERT_NE(photo, nullptr);
    host.tap(photo->contentBounds().centre());
    run(600);
    engine::WidgetKit& kit = host.app().widgetKit();
    ASSERT_NE(kit.window(std::string(WIN_PARENT_LOCK)), nullptr);
    host.engine().injectKey("back", engine::KeyPhase::Down);
    host.engine().injectKey("back", engine::KeyPhase::Up);
    run(100);
    EXPECT_EQ(kit.window(std::string(WIN_PARENT_LOCK)), nullptr);
    EXPECT_EQ(host.engine().scenes().currentName(), kGameSceneName);
    // The gate is gone by now, so this press meets the board alone. The list of passed keys covers
    // both presses: neither the one that closed the gate nor this one may appear.
    host.engine().injectKey("back", engine::KeyPhase::Down);
    run(100);
    EXPECT_TRUE(keysBeneath.empty()) << "the back key leaves the board no more than before";
    EXPECT_EQ(host.engine().scenes().currentName(), kGameSceneName);
}

TEST_F(GameSceneTest, SuspendStopsTheAudioAndWritesTheOpenPicture) {
    // The thumbnail must not exist yet, or finding it later would not show that the suspend wrote
    // it.
    ASSERT_FALSE(std::filesystem::exists(docs() / "level_2.png"));
    fillARegion();
    host.engine().raiseSystemEvent(engine::SystemEvent::Suspend);
    run(50);
    EXPECT_FALSE(host.engine().audio().isPlaying(1));
    std::ifstream in(docs() / "data.json");
    auto file = nlohmann::json::parse(in);
    EXPECT_EQ(file["fillData"]["2"].size(), 36u) << "the open picture's fills are in the file";
    EXPECT_TRUE(std::filesystem::exists(docs() / "level_2.png"));
    EXPECT_EQ(host.engine().scenes().currentName(), kGameSceneName) << "and the picture stays open";
}

TEST_F(GameSceneTest, LeavingTheSceneClosesTheBoardAndSavesIt) {
    host.engine().scenes().registerScene("Elsewhere", [] { return std::make_unique<engine::Scene>(); });
    fillARegion();
    host.engine().scenes().gotoScene("Elsewhere");
    run(50);
    EXPECT_TRUE(std::filesystem::exists(docs() / "level_2.png"));
    EXPECT_EQ(host.app().state().fillData.at(2).size(), 36u);

    // With no picture open a suspend has no board to keep: the picture's thumbnail and
    // fills stay as the close left them.
    auto thumbnail = [this] {
        std::ifstream in(docs() / "level_2.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string closed = thumbnail();
    const auto fills = host.app().state().fillData.at(2);
    // Comparing bytes alone would miss a thumbnail rewritten with the same content, so the write
    // time is kept as well.
    const auto written = std::filesystem::last_write_time(docs() / "level_2.png");
    run(1000);
    host.engine().raiseSystemEvent(engine::SystemEvent::Suspend);
    run(50);
    EXPECT_EQ(thumbnail(), closed);
    EXPECT_EQ(std::filesystem::last_write_time(docs() / "level_2.png"), written) << "the thumbnail was written again";
    EXPECT_EQ(host.app().state().fillData.at(2), fills);
    // The zero covers the whole test, from opening the picture to the suspend with no board open.
    EXPECT_EQ(host.engine().errors().reportedCount(), 0u);
}

}  // namespace
}  // namespace app
