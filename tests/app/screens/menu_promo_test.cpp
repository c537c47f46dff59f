// The menu's promo icon: which app it shows, its slide, and where a tap on it leads.

#include <gtest/gtest.h>

#include <fstream>

#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/promo/promo_data.h"
#include "app/promo/promo_info.h"
#include "app/screens/menu_scene.h"
#include "app/screens/more_games_scene.h"
#include "app/shell/app.h"
#include "engine/core/clock.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/display/texture.h"
#include "engine/scene/scene.h"
#include "engine/sys/native.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using nlohmann::json;

// Loads the shipped promo document and lets each test edit it before start(), which writes it to
// the cache folder. Edits to the document or the options after start() no longer reach the app.
class MenuPromoTest : public ::testing::Test {
protected:
    MenuPromoTest() {
        headless.options.screen = {568, 320};  // one pixel per content unit
        std::ifstream in(std::string(TEST_RESOURCE_DIR) + "/Promo/Bundle/promoConfig.json");
        document = json::parse(in);
    }
    // The order matters: the cached document must be on disk before the app starts, and the scenes
    // can be registered only once the engine is there. The closing 100 ms let the change to the
    // menu finish, and tests count their own waits from then on.
    void start(engine::Market market = engine::Market::Google) {
        headless.options.market = market;
        std::filesystem::create_directories(headless.options.cache.value());
        std::ofstream(headless.options.cache.value() / "promoConfig.json") << document.dump();
        headless.start();
        engine::SceneManager& scenes = headless.engine().scenes();
        scenes.registerScene("LevelScene", [&scenes] {
            struct Level : engine::Scene {
                explicit Level(engine::SceneManager& s) : scenes_(s) {}
                // Drops the hidden menu as soon as this scene is shown, so the next visit to the
                // menu builds a new one and picks a promo again.
                void didShow(const engine::SceneParams&) override { scenes_.removeHidden(); }
                engine::SceneManager& scenes_;
            };
            return std::make_unique<Level>(scenes);
        });
        registerMenuScene(headless.engine(), headless.app());
        registerMoreGamesScene(headless.engine(), headless.app());
        scenes.gotoScene(kMenuSceneName);
        run(100);
    }
    void run(double ms) { headless.runMs(ms); }
    engine::DisplayObject* named(const std::string& name) { return headless.named(name); }
    void tap(engine::Vec2 at) { headless.tap(at); }
    /// True when the promo icon shows the shipped promo image `file` (textures are shared by file).
    bool iconShows(const std::string& file) {
        auto* icon = dynamic_cast<engine::Image*>(named("promoIcon"));
        auto path = headless.engine().files().path(engine::Folder::Resource, "Promo/Bundle/Images/" + file);
        return icon && path && icon->texture() && icon->texture() == headless.engine().textures().load(*path);
    }
    std::vector<std::string> openedUrls() { return headless.openedUrls(); }

    test::HeadlessApp headless;
    json document;
};

// The shipped document leaves the heading to string 40, so it is in the device's
// language; a document from the server may still set its own.
TEST_F(MenuPromoTest, TheHeadingIsInTheDevicesLanguageUnlessTheDocumentSetsOne) {
    headless.options.locale = "de_DE";
    start();
    auto* heading = dynamic_cast<engine::Text*>(named("promoHeading"));
    ASSERT_NE(heading, nullptr);
    const Translation& texts = headless.app().translation();
    EXPECT_EQ(heading->text(), texts.getString(TextId::MoreGames));
    EXPECT_NE(heading->text(), texts.getString(TextId::MoreGames, "en")) << "German needs a German heading";
}

TEST_F(MenuPromoTest, ADocumentWithItsOwnHeadingShowsIt) {
    headless.options.locale = "de_DE";
    document["mainmenu"]["heading"] = "Noch mehr Spiele";
    start();
    auto* heading = dynamic_cast<engine::Text*>(named("promoHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Noch mehr Spiele");
}

TEST_F(MenuPromoTest, SlidesUpFromBelowTheScreenHalfASecondAfterEntering) {
    start();
    const float height = headless.engine().content().height;
    auto* promo = named("promo");
    ASSERT_NE(promo, nullptr);
    EXPECT_GE(promo->contentBounds().y0, height) << "built below the screen";
    // With the 100 ms from start() this reaches the half second, and the icon must still be below
    // the screen. The 1700 ms after it leave time for the whole slide.
    run(400);
    EXPECT_GE(promo->contentBounds().y0, height) << "still waiting";
    run(1700);
    EXPECT_NEAR(promo->contentBounds().y1, height, 0.5);
}

TEST_F(MenuPromoTest, TheOwnAppIsSkippedForTheNextAndSwitchesToTheMoreGamesScreen) {
    document["appconfig"]["moregamesscene"] = 0;
    document["mainmenu"]["apps"] = {86, 83};  // 86 is this app
    start();
    EXPECT_TRUE(iconShows("ocean_colouring.png"));
    EXPECT_TRUE(headless.app().promoInfo().settings().showMoreGamesScene);
    EXPECT_EQ(headless.app().promoData().rotation().promoLastGame, 2);
}

// The search has to end after one round: both 86 entries are the app itself and 84 is not
// available in this store. No candidate means no promo group at all, not an empty one.
TEST_F(MenuPromoTest, NoPromoWhenEveryAppOfTheRotationIsSkipped) {
    document["mainmenu"]["apps"] = {86, 84, 86};
    start(engine::Market::Apple);  // 84 is not in the Apple store
    EXPECT_EQ(named("promo"), nullptr);
    EXPECT_EQ(named("playButton") != nullptr, true) << "the menu itself stands";
}

TEST_F(MenuPromoTest, AnAppInstalledOnAnAndroidDeviceIsSkipped) {
    headless.options.runAs = engine::RunAs::Device;
    document["mainmenu"]["apps"] = {82, 83};
    start();
    // Start-up already showed 82; installing it and coming back to the menu skips it.
    headless.app().installedApps().install("com.example.oceancolouring");
    headless.app().promoData().rotation().promoLastGame = 2;
    headless.engine().scenes().gotoScene("LevelScene");
    run(100);
    headless.engine().scenes().gotoScene(kMenuSceneName);
    run(100);
    EXPECT_TRUE(iconShows("dino_puzzle.png"));
}

// One tap: the two switches from the promo document, the store, and the single place the tap
// should lead to.
struct TapCase {
    const char* name;
    int moreGamesScene;
    int parentGate;
    engine::Market market;
    const char* leadsTo;  ///< "MoreGamesScene", "gate", or the URL opened
};

class MenuPromoTapTest : public MenuPromoTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(MenuPromoTapTest, LeadsToTheScreenTheGateOrTheStore) {
    const TapCase& c = GetParam();
    document["appconfig"]["moregamesscene"] = c.moreGamesScene;
    document["mainmenu"]["parentgate"] = c.parentGate;
    document["mainmenu"]["apps"] = {83};
    start(c.market);
    run(2100);
    auto* icon = named("promoIcon");
    ASSERT_NE(icon, nullptr);
    tap(icon->contentBounds().centre());
    run(400);
    const std::string leadsTo = c.leadsTo;
    const bool gate = headless.app().widgetKit().window(std::string(WIN_PARENT_LOCK)) != nullptr;
    if (leadsTo == kMoreGamesSceneName) {
        EXPECT_EQ(headless.engine().scenes().currentName(), kMoreGamesSceneName);
    } else if (leadsTo == "gate") {
        EXPECT_TRUE(gate);
        EXPECT_TRUE(openedUrls().empty());
    } else {
        EXPECT_FALSE(gate);
        EXPECT_EQ(openedUrls(), std::vector<std::string>{leadsTo});
        EXPECT_TRUE(headless.refusedUrls().empty());
    }
}

// The first row has the parental gate switched on and still goes straight to the more-games
// screen, so that screen takes precedence over the gate. The store rows turn both switches off,
// which leaves the link as the only outcome.
INSTANTIATE_TEST_SUITE_P(
    Taps, MenuPromoTapTest,
    ::testing::Values(
        TapCase{"more_games_screen", 1, 1, engine::Market::Google, kMoreGamesSceneName},
        TapCase{"gate_first", 0, 1, engine::Market::Google, "gate"},
        TapCase{"google_store", 0, 0, engine::Market::Google, "market://details?id=com.example.oceancolouring"},
        TapCase{"samsung_takes_the_google_link", 0, 0, engine::Market::Samsung,
                "market://details?id=com.example.oceancolouring"},
        TapCase{"apple_store", 0, 0, engine::Market::Apple, "https://apps.apple.com/app/id1000000083?mt=8&ct=xp&at=1000lqx"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MenuPromoTest, LeavingSavesTheRotationAndBackFromTheMoreGamesScreenSlidesThePromoInAgain) {
    start();
    run(2100);
    auto* icon = named("promoIcon");
    ASSERT_NE(icon, nullptr);
    // Start-up may have written the file already, so it is removed here; finding it again after
    // the tap proves that leaving the menu wrote it.
    std::filesystem::remove(headless.dir() / "docs" / PromoData::kFileName);
    tap(icon->contentBounds().centre());
    run(400);
    ASSERT_EQ(headless.engine().scenes().currentName(), kMoreGamesSceneName);
    EXPECT_TRUE(std::filesystem::exists(headless.dir() / "docs" / PromoData::kFileName))
        << "leaving the menu wrote the rotation state";
    headless.engine().injectKey("back", engine::KeyPhase::Down);
    headless.engine().injectKey("back", engine::KeyPhase::Up);
    run(200);
    ASSERT_EQ(headless.engine().scenes().currentName(), kMenuSceneName);
    auto* promo = named("promo");
    ASSERT_NE(promo, nullptr) << "the menu was not rebuilt";
    const float height = headless.engine().content().height;
    // Only 200 ms have passed since the back key, so the promo must be below the screen once more
    // and not left standing where the first slide ended.
    EXPECT_GE(promo->contentBounds().y0, height);
    run(2100);
    EXPECT_NEAR(promo->contentBounds().y1, height, 0.5);
}

}  // namespace
}  // namespace app
