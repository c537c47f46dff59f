// The hits the screens send to a Measurement Protocol collector on 127.0.0.1: the
// game scene's screen view per picture, and the more-games screen's promo session,
// store-page screen views and filtered-out count.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/screens/more_games_scene.h"
#include "app/screens/scene_names.h"
#include "app/shell/app.h"
#include "engine/display/stage.h"
#include "engine/net/http.h"
#include "engine/scene/scene.h"
#include "tests/app/analytics/collector.h"
#include "tests/app/shell/headless_app.h"

namespace app::test {
namespace {

using nlohmann::json;

// Points the app's analytics at a local collector and lets tests search the hits that arrive
// there. The settings and the document must be complete before start(), which launches the app.
class ScreenViewHitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.useSettings({{"packageName", "com.example.dinocolouring"},
                         {"googleAnalyticsID", "UA-5-1"},
                         {"googleAnalyticsTestID", "UA-5-2"},
                         {"promoGoogleAnalyticsID", "UA-5-3"},
                         {"analyticsEndpoint", collector.endpoint()}});
        run.options.screen = {568, 320};
        std::ifstream in(std::string(TEST_RESOURCE_DIR) + "/Promo/Bundle/promoConfig.json");
        document = json::parse(in);
        document["moregames"].erase("groups");
        document["moregames"]["parentgate"] = 0;
        // The cases run for both the Google and the Apple market, so both gate settings are off
        // and a tap goes to the store directly.
        document["moregames"]["appleparentgate"] = 0;
        // With 83 as the only app in both lists, the first icon on the stage is certain to be its
        // icon.
        document["mainmenu"]["apps"] = {83};
        document["moregames"]["apps"] = {83};
    }
    // The market is an option of the launch, so it is set before run.start().
    void start(engine::Market market = engine::Market::Google) {
        run.options.market = market;
        std::filesystem::create_directories(*run.options.cache);
        std::ofstream(*run.options.cache / "promoConfig.json") << document.dump();
        run.start();
        run.engine().scenes().registerScene(kMenuSceneName, [] { return std::make_unique<engine::Scene>(); });
        registerMoreGamesScene(run.engine(), run.app());
    }
    // Steps frames until `done` holds, at most 3000 times, and evaluates it once more for the
    // result. Before each frame it polls for up to 2000 rounds of 1 ms while requests are open.
    template <class P>
    bool frameUntil(P done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            // The virtual clock must not run ahead of the local collector: a hit left
            // unanswered for ten virtual seconds is sent again, and a busy machine would
            // then see it twice. So answers in flight are waited for in real time first.
            for (int spin = 0; spin < 2000 && run.engine().http().inFlight() > 0; ++spin) {
                run.engine().http().poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            run.engine().frame();
        }
        return done();
    }
    // Returns copies of the delivered hits whose parameter `key` equals `value` exactly, in order
    // of delivery. Hits without that parameter are skipped, so a search for "sc" leaves out
    // ordinary hits.
    std::vector<Hit> hits(const std::string& key, const std::string& value) const {
        std::vector<Hit> found;
        for (const Hit& hit : collector.delivered()) {
            auto it = hit.find(key);
            if (it != hit.end() && it->second == value) found.push_back(hit);
        }
        return found;
    }
    // Taps the centre of the first object called `name`, searching depth first. Setting `object`
    // ends the loops on every level of the walk, so later matches cannot replace it. A failed
    // ASSERT returns from this helper only, not from the calling test.
    void tapFirst(const std::string& name) {
        engine::DisplayObject* object = nullptr;
        std::function<void(engine::Group&)> walk = [&](engine::Group& group) {
            for (std::size_t i = 0; i < group.numChildren() && !object; ++i) {
                if (group.child(i).name == name) object = &group.child(i);
                if (auto* inner = dynamic_cast<engine::Group*>(&group.child(i))) walk(*inner);
            }
        };
        walk(run.engine().stage().root());
        ASSERT_NE(object, nullptr) << name;
        engine::Vec2 at = object->contentBounds().centre();
        run.engine().injectTouch(engine::TouchPhase::Began, at);
        run.engine().frame();
        run.engine().injectTouch(engine::TouchPhase::Ended, at);
        run.engine().frame();
    }

    // Declared before `run`, so it is destroyed later and is still there while the app shuts down.
    Collector collector;
    HeadlessApp run;
    json document;
};

// The picture's id must be set before the scene is entered, because it becomes the screen name:
// the number 5 arrives as the text "5".
TEST_F(ScreenViewHitsTest, EnteringAPictureIsAScreenViewNamedByItsId) {
    start();
    run.app().state().levelId = 5;
    run.engine().scenes().gotoScene(kGameSceneName);
    ASSERT_TRUE(frameUntil([&] { return !hits("t", "screenview").empty(); }));
    EXPECT_EQ(hits("t", "screenview").front().at("cd"), "5");
}

struct StoreCase {
    const char* name;
    engine::Market market;
    const char* screenName;
};

class MoreGamesHitsTest : public ScreenViewHitsTest, public ::testing::WithParamInterface<StoreCase> {};

// Follows one visit: entering starts a promo session, tapping an icon sends the store page as a
// screen view, and leaving ends the session and sends the count.
TEST_P(MoreGamesHitsTest, SessionStoreScreenViewAndFilteredCount) {
    start(GetParam().market);
    run.engine().scenes().gotoScene(kMenuSceneName);
    run.engine().frame();
    run.engine().scenes().gotoScene(kMoreGamesSceneName);
    // The icons pop in, so they get 60 frames to reach their places before one is tapped.
    for (int i = 0; i < 60; ++i) run.engine().frame();
    tapFirst("appIcon");
    run.engine().scenes().gotoScene(kMenuSceneName);
    // Waits for both closing hits, as the checks below need each of them and one may arrive before
    // the other.
    ASSERT_TRUE(frameUntil([&] { return !hits("sc", "end").empty() && !hits("ea", "OtherApps").empty(); }));
    EXPECT_EQ(hits("sc", "start").size(), 1u);
    std::vector<Hit> views = hits("t", "screenview");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].at("cd"), GetParam().screenName);
    Hit count = hits("ea", "OtherApps").front();
    EXPECT_EQ(count.at("ec"), "Statistics");
    // The value 0 says that no app was filtered out, which fits a list whose only app is shown.
    EXPECT_EQ(count.at("ev"), "0");
    EXPECT_FALSE(hits("sc", "end").front().count("cd")) << "the screen name is forgotten on leaving";
}

// The same app 83 is named by its package on Google and by its store id on Apple.
INSTANTIATE_TEST_SUITE_P(Stores, MoreGamesHitsTest,
                         ::testing::Values(StoreCase{"google_names_the_package", engine::Market::Google,
                                                     "com.example.oceancolouring"},
                                           StoreCase{"apple_names_the_store_id", engine::Market::Apple, "1000000083"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ExperimentCase {
    const char* name;
    const char* tapped;  ///< the object tapped
    bool reports;
};

class ExperimentHitsTest : public ScreenViewHitsTest, public ::testing::WithParamInterface<ExperimentCase> {};

// Both taps open the store page, but only a tap on the icon counts as a result of the icon
// experiment.
TEST_P(ExperimentHitsTest, OnlyTheIconReportsTheIconExperiment) {
    document["mainmenu"]["apps"] = {82};  // Dino Puzzle runs an icon experiment
    document["moregames"]["apps"] = {82};
    start();
    run.engine().scenes().gotoScene(kMenuSceneName);
    run.engine().frame();
    run.engine().scenes().gotoScene(kMoreGamesSceneName);
    for (int i = 0; i < 60; ++i) run.engine().frame();
    tapFirst(GetParam().tapped);
    ASSERT_TRUE(frameUntil([&] { return !hits("t", "screenview").empty(); })) << "the store page opens either way";
    run.engine().scenes().gotoScene(kMenuSceneName);
    // The session end is sent after the tap, so it marks the point at which the experiment hit
    // should have arrived. Without this wait, zero hits in the name case could just mean that one
    // was still on its way.
    ASSERT_TRUE(frameUntil([&] { return !hits("sc", "end").empty(); }));
    std::vector<Hit> experiments = hits("ec", "Experiments");
    ASSERT_EQ(experiments.size(), GetParam().reports ? 1u : 0u);
    if (GetParam().reports) {
        // The action joins the experiment's name with the package of the tapped app, and the label
        // is the icon file that was shown.
        EXPECT_EQ(experiments[0].at("ea"), "dino puzzle icon 2026 - com.example.dinopuzzle");
        EXPECT_EQ(experiments[0].at("el"), "dino_puzzle.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, ExperimentHitsTest,
                         ::testing::Values(ExperimentCase{"icon", "appIcon", true},
                                           ExperimentCase{"name", "appName", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace app::test
