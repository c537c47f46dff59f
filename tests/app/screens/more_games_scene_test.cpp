// The more-games screen in the running app: taps, the gate, the close button, the
// overlay form and documents of the wrong shape.

#include "app/screens/more_games_scene.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/scene/scene.h"
#include "engine/sys/native.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using nlohmann::json;

// Every test follows the same path: edit `document`, call start(), then act through injected
// touches or keys and read the results from the stage, the recorded URLs or the app state. Edits
// made after start() don't reach the app, because the document has been written to disk by then.
class MoreGamesSceneTest : public ::testing::Test {
protected:
    MoreGamesSceneTest() {
        headless.options.screen = {568, 320};  // one pixel per content unit
        std::ifstream in(std::string(TEST_RESOURCE_DIR) + "/Promo/Bundle/promoConfig.json");
        document = json::parse(in);
        // Without the groups, the rows come from the app list a test sets. With the gate off, a
        // tap reaches the store directly. Tests that need either one put it back themselves.
        document["moregames"].erase("groups");
        document["moregames"]["parentgate"] = 0;
    }
    /// Starts the app with `document` as the cached promo document and shows the screen.
    void start(json data = json::object(), std::function<void()> callback = {}, bool overlay = false) {
        // An ofstream doesn't create directories, and it fails without throwing, so the folder has
        // to exist before the write below.
        std::filesystem::create_directories(headless.options.cache.value());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the app starts.
        std::ofstream(headless.options.cache.value() / "promoConfig.json") << document.dump();
        headless.start();
        engine::SceneManager& scenes = headless.engine().scenes();
        // The bare scene gives the back key somewhere to return to and the overlay something to
        // lie on.
        scenes.registerScene("MenuScene", [] { return std::make_unique<engine::Scene>(); });
        registerMoreGamesScene(headless.engine(), headless.app());
        scenes.gotoScene("MenuScene");
        run(100);
        if (overlay) {
            showMoreGamesAsInterstitial(scenes, std::move(callback));
        } else {
            scenes.gotoScene(kMoreGamesSceneName, {.params = {.data = std::move(data)}});
        }
        run(1000);  // every icon has popped in
    }
    // Runs whole frames until at least `ms` has passed; a remainder shorter than a frame still
    // gets a full one.
    void run(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) headless.engine().frame();
    }
    // Collects the objects of that name depth first, a parent before its children and siblings by
    // index. Tests compare the result with the expected row order, so the walk must not be
    // reordered. The pointers stay owned by the stage and are of no use once their scene is
    // destroyed.
    std::vector<engine::DisplayObject*> named(const std::string& name) {
        std::vector<engine::DisplayObject*> found;
        std::function<void(engine::Group&)> walk = [&](engine::Group& group) {
            for (std::size_t i = 0; i < group.numChildren(); ++i) {
                engine::DisplayObject& child = group.child(i);
                if (child.name == name) found.push_back(&child);
                // Only groups have children to search; for other objects the cast gives null and
                // the walk goes on with the next sibling.
                if (auto* inner = dynamic_cast<engine::Group*>(&child)) walk(*inner);
            }
        };
        walk(headless.engine().stage().root());
        return found;
    }
    engine::Vec2 centreOf(engine::DisplayObject* object) { return object->contentBounds().centre(); }
    // Gives each phase its own frame, so the screen sees press, move and release one after the
    // other. With `from` equal to `to` it acts as a plain tap.
    void drag(engine::Vec2 from, engine::Vec2 to) {
        engine::Engine& e = headless.engine();
        e.injectTouch(engine::TouchPhase::Began, from);
        e.frame();
        e.injectTouch(engine::TouchPhase::Moved, to);
        e.frame();
        e.injectTouch(engine::TouchPhase::Ended, to);
        e.frame();
    }
    std::vector<std::string> openedUrls() { return headless.openedUrls(); }
    bool gateOpen() { return headless.app().widgetKit().window(std::string(WIN_PARENT_LOCK)) != nullptr; }

    test::HeadlessApp headless;
    json document;
};

// App 83 is promoted by the main menu list, so it moves from second place to the front while 82,
// 84 and 85 keep their order behind it.
TEST_F(MoreGamesSceneTest, ShowsTheListWithThePromotedAppFirst) {
    document["mainmenu"]["apps"] = {83};
    document["moregames"]["apps"] = {82, 83, 84, 85};
    start();
    std::vector<std::string> names;
    for (auto* object : named("appName")) names.push_back(dynamic_cast<engine::Text*>(object)->text());
    EXPECT_EQ(names, (std::vector<std::string>{"Ocean Colouring", "Dino Puzzle", "Farm Sounds", "Space Memory"}));
    ASSERT_EQ(named("adFrame").size(), 1u) << "only the app with pubid 9 is framed";
    auto* frame = named("adFrame")[0];
    // Index 3 is the last row, app 85. The frame is measured against this name, being one unit
    // wider on each side or two in total.
    auto* spaceName = named("appName")[3];
    EXPECT_FLOAT_EQ(frame->width(), spaceName->width() + 2);
}

struct TapCase {
    const char* name;
    float distance;  ///< how far the finger moves before it is lifted
    bool opens;
};

class MoreGamesTapTest : public MoreGamesSceneTest, public ::testing::WithParamInterface<TapCase> {};

// The finger moves straight down from the icon's centre. The rows on either side of the limit pin
// it: 10 units still count as a tap, 11 are a scroll and open nothing.
TEST_P(MoreGamesTapTest, ATapOpensTheStorePageAndADragScrolls) {
    document["mainmenu"]["apps"] = {82};
    document["moregames"]["apps"] = {82};
    start();
    auto icons = named("appIcon");
    ASSERT_EQ(icons.size(), 1u);
    engine::Vec2 at = centreOf(icons[0]);
    drag(at, {at.x, at.y + GetParam().distance});
    // The referrer is percent-encoded (%3D for "=", %26 for "&"), so the campaign fields remain
    // one value of the store link instead of becoming parameters of their own.
    const std::vector<std::string> expected = {
        "market://details?id=com.example.dinopuzzle&referrer=utm_source%3DLunnick%26utm_medium%3DMoreGames"
        "%26utm_campaign%3D" + headless.app().state().packageName};
    EXPECT_EQ(openedUrls(), GetParam().opens ? expected : std::vector<std::string>{});
    EXPECT_TRUE(headless.refusedUrls().empty());
}

INSTANTIATE_TEST_SUITE_P(Fingers, MoreGamesTapTest,
                         ::testing::Values(TapCase{"still", 0, true}, TapCase{"moves_10_units", 10, true},
                                           TapCase{"moves_11_units", 11, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MoreGamesSceneTest, TheGateStandsBeforeTheStoreWhenTheDocumentAsksForIt) {
    document["moregames"]["parentgate"] = 1;
    document["mainmenu"]["apps"] = {83};
    document["moregames"]["apps"] = {83};
    start();
    auto names = named("appName");
    ASSERT_EQ(names.size(), 1u);
    // This taps the name, not the icon, so it also shows that the text of a row responds to touch.
    drag(centreOf(names[0]), centreOf(names[0]));
    EXPECT_TRUE(gateOpen());
    EXPECT_TRUE(openedUrls().empty());
}

// The callback kept in the app state must not depend on the scene that set it, since the gate can
// outlive that scene.
TEST_F(MoreGamesSceneTest, AGateAnsweredAfterTheScreenHasGoneStillOpensTheStore) {
    document["moregames"]["parentgate"] = 1;
    document["mainmenu"]["apps"] = {83};
    document["moregames"]["apps"] = {83};
    start();
    auto names = named("appName");
    ASSERT_EQ(names.size(), 1u);
    drag(centreOf(names[0]), centreOf(names[0]));
    ASSERT_TRUE(gateOpen());
    headless.engine().scenes().gotoScene("MenuScene");
    // Leaving only hides the scene; removing the hidden ones destroys it. The check for null below
    // proves that the callback really runs without it.
    headless.engine().scenes().removeHidden();
    run(100);
    ASSERT_EQ(headless.engine().scenes().scene(kMoreGamesSceneName), nullptr);
    ASSERT_TRUE(headless.app().state().parentLockCallback);
    // Calling the stored callback directly takes the place of solving the gate.
    headless.app().state().parentLockCallback();
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"market://details?id=com.example.oceancolouring&referrer="
                                                     "utm_source%3DLunnick%26utm_medium%3DMoreGames%26utm_campaign%3D" +
                                                     headless.app().state().packageName});
}

struct OverlayCloseCase {
    const char* name;
    bool byKey;
};

class MoreGamesOverlayTest : public MoreGamesSceneTest, public ::testing::WithParamInterface<OverlayCloseCase> {};

// Both ways of closing must end the same way: fade first, then one call, with the menu still
// current.
TEST_P(MoreGamesOverlayTest, ClosingHidesTheOverlayThenCallsBackOnce) {
    int called = 0;
    start({}, [&called] { ++called; }, /*overlay=*/true);
    engine::SceneManager& scenes = headless.engine().scenes();
    ASSERT_EQ(scenes.overlayName(), std::optional<std::string>(kMoreGamesSceneName));
    if (GetParam().byKey) {
        headless.engine().injectKey("back", engine::KeyPhase::Down);
        headless.engine().injectKey("back", engine::KeyPhase::Up);
    } else {
        auto close = named("closeButton");
        ASSERT_EQ(close.size(), 1u);
        drag(centreOf(close[0]), centreOf(close[0]));
    }
    // After the button, drag() has already run a frame past the release, so a callback made
    // straight from the touch would show up here.
    EXPECT_EQ(called, 0) << "not before the fade is over";
    run(100);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(scenes.overlayName().has_value());
    EXPECT_EQ(scenes.currentName(), "MenuScene") << "the scene beneath stays";
    // The extra time would reveal a second call arriving late.
    run(500);
    EXPECT_EQ(called, 1);
}

INSTANTIATE_TEST_SUITE_P(Closes, MoreGamesOverlayTest,
                         ::testing::Values(OverlayCloseCase{"close_button", false}, OverlayCloseCase{"back_key", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MoreGamesSceneTest, TheOverlayUsesTheInterstitialListWithItsPromotedAppFirst) {
    // The two lists differ on purpose: four names on screen would mean that the overlay had read
    // the ordinary list. The order 85, 83 is kept as given.
    document["gridinterstitial"]["apps"] = {85, 83};
    document["moregames"]["apps"] = {82, 83, 84, 85};
    start({}, {}, /*overlay=*/true);
    std::vector<std::string> names;
    for (auto* object : named("appName")) names.push_back(dynamic_cast<engine::Text*>(object)->text());
    EXPECT_EQ(names, (std::vector<std::string>{"Space Memory", "Ocean Colouring"}));
}

TEST_F(MoreGamesSceneTest, TheBackKeyReturnsToTheScreenBefore) {
    start();
    headless.engine().injectKey("back", engine::KeyPhase::Down);
    headless.engine().injectKey("back", engine::KeyPhase::Up);
    run(200);
    EXPECT_EQ(headless.engine().scenes().currentName(), "MenuScene");
}

TEST_F(MoreGamesSceneTest, ADocumentOfWrongTypesShowsWhatItCanAndTheDefaultHeading) {
    document["mainmenu"]["heading"] = 12;
    document["moregames"]["apps"] = {"82", 83, json::object(), nullptr};
    // nlohmann::json turns this into an array holding one group, itself an array of two objects,
    // followed by a string. Only the first object has an id, 84, so one icon and one header are
    // expected. App 83 from the list above gets no icon.
    document["moregames"]["groups"] = {{{{"group", 5}, {"id", 84}}, {{"group", "x"}}}, "not a group"};
    document["moregames"]["background"] = json::array();
    start();
    ASSERT_EQ(named("title").size(), 1u);
    EXPECT_EQ(dynamic_cast<engine::Text*>(named("title")[0])->text(), headless.app().translation().getString(TextId::MoreGames));
    EXPECT_EQ(named("appIcon").size(), 1u) << "app 84 of the one usable group entry";
    EXPECT_EQ(named("groupHeader").size(), 1u);
}

}  // namespace
}  // namespace app
