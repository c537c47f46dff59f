// The promo loader and the analytics clients as start-up brings them up: the whole
// app, headless, talking to a promo server and a collector on this machine.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/promo/promo_loader.h"
#include "app/promo/promo_utils.h"
#include "engine/display/stage.h"
#include "tests/app/analytics/collector.h"
#include "tests/app/promo/promo_fixture.h"
#include "tests/app/promo/promo_server.h"
#include "tests/app/shell/headless_app.h"

namespace app::test {
namespace {

using nlohmann::json;

// Starts the whole app headless with a cached document already in place and steps its frames by
// hand until the expected traffic has reached the promo server and the collector. SetUp() writes
// settings and files, so a test may still change run.options but has to do so before run.start().
// The app's own analytics client and the promo client both report to UA-5-2 here; a test separates
// them by other fields of the hit, such as the version. What arrives is read back through
// hitsFor() or the collector.
class PromoStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.useSettings({{"packageName", "com.example.dinocolouring"},
                         {"googleAnalyticsID", "UA-5-1"},
                         {"googleAnalyticsTestID", "UA-5-2"},
                         {"promoGoogleAnalyticsID", "UA-5-3"},
                         {"analyticsEndpoint", collector.endpoint()}});
        // A document fetched by an earlier run names this machine's promo server.
        std::filesystem::create_directories((*run.options.cache));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the app starts.
        std::ofstream((*run.options.cache) / "promoConfig.json") << promoDocument(server.urlBase()).dump();
        json fresh = promoDocument(server.urlBase());
        // Only the fresh document names two.png. A request for it therefore proves that the
        // fetched document replaced the cached one.
        fresh["apps"][1]["icon"] = "two.png";
        server.document(fresh.dump());
        server.image("one.png", tinyPng());
        server.image("two.png", tinyPng());
    }
    template <class P>
    bool frameUntil(P done) {
        // The condition is tested before each frame, so none runs if it already holds. It is asked
        // once more after the loop, which means `done` must be free of side effects. 3000 frames
        // with a sleep of 1 ms each limit the wait to a few seconds when nothing happens.
        for (int i = 0; i < 3000 && !done(); ++i) {
            run.engine().frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::vector<Hit> hitsFor(const std::string& tid) const {
        std::vector<Hit> hits;
        for (const Hit& hit : collector.delivered()) {
            // Relies on tid being in each delivered hit; at() throws for one without it.
            if (hit.at("tid") == tid) hits.push_back(hit);
        }
        return hits;
    }

    PromoServer server;
    Collector collector;
    // Declared last so that it is destroyed first: the app shuts down while the server and
    // collector it talks to still exist.
    HeadlessApp run;
};

TEST_F(PromoStartupTest, StartUpFetchesThePromoDocumentAndImagesAndReportsBothClients) {
    run.start();
    run.engine().raiseSystemEvent(engine::SystemEvent::Start);
    ASSERT_NE(run.app().promoLoader(), nullptr);
    EXPECT_NE(run.app().analytics(), nullptr);
    EXPECT_NE(run.app().promoAnalytics(), nullptr);
    EXPECT_EQ(run.app().promoInfo().settings().urlBase, server.urlBase()) << "core values come from the cached document";
    // An idle HTTP client alone proves little, as it may also be idle before the first request or
    // between the document and its images. The image counts and the four hits show that the work
    // was really done.
    ASSERT_TRUE(frameUntil([&] {
        return server.imageRequests("two.png") == 1 && server.imageRequests("one.png") == 1 &&
               run.engine().http().inFlight() == 0 && hitsFor("UA-5-2").size() >= 4;
    }));
    EXPECT_EQ(server.documentRequests(), 1u);
    const std::vector<Hit> hits = hitsFor("UA-5-2");  // both report to the test property in the simulator
    bool session = false, latency = false, download = false;
    for (const Hit& hit : hits) {
        // Each flag stays set once a hit matches. The version tells the clients apart: 1.0.0 is
        // the app's, the dated text is the promo client's.
        session |= hit.contains("sc") && hit.at("sc") == "start" && hit.at("av") == "1.0.0";
        latency |= hit.contains("ea") && hit.at("ea") == "ConfigLatency" && hit.at("av") == "2018.10.15 - MenuScene ad";
        download |= hit.contains("el") && hit.at("el") == "two.png";
        // The ID is read from the running app's state, since the test does not set one; both
        // clients must send the same.
        EXPECT_EQ(hit.at("cid"), run.app().state().UUID);
        EXPECT_EQ(hit.at("aid"), "com.example.dinocolouring");
    }
    EXPECT_TRUE(session) << "the app's session starts with the start event";
    EXPECT_TRUE(latency);
    EXPECT_TRUE(download);
    ASSERT_TRUE(std::filesystem::exists((*run.options.cache) / "two.png"));
    EXPECT_EQ(run.app().promoLoader()->imageCache().lookup("two.png").folder, engine::Folder::Cache);
}

TEST_F(PromoStartupTest, SuspendEndsTheAppSession) {
    run.start();
    run.engine().raiseSystemEvent(engine::SystemEvent::Start);
    // The suspend comes only after start-up traffic has ended and a first hit has arrived, so the
    // end of the session is not mixed up with starting.
    ASSERT_TRUE(frameUntil([&] { return run.engine().http().inFlight() == 0 && !hitsFor("UA-5-2").empty(); }));
    run.engine().raiseSystemEvent(engine::SystemEvent::Suspend);
    // Frames go on after the event because the hit that ends the session still has to be sent.
    ASSERT_TRUE(frameUntil([&] {
        for (const Hit& hit : collector.delivered()) {
            if (hit.contains("sc") && hit.at("sc") == "end") return true;
        }
        return false;
    }));
}

TEST_F(PromoStartupTest, BackgroundIsTheImageStretchedOrTheSolidColorReported) {
    run.start();
    ASSERT_TRUE(frameUntil([&] { return run.engine().http().inFlight() == 0; }));
    // Written once start-up is idle. The image cache has no record of it; loadBackground() gets
    // the folder from the test.
    std::ofstream((*run.options.cache) / "wall.png", std::ios::binary) << tinyPng();
    struct Case {
        std::string name;
        std::optional<engine::Folder> folder;
        bool image;
    };
    // wall.png exists in the cache folder only, so asking for it among the resources fails, as
    // does giving no folder, a name with a path in it, or an empty name. These four cases must end
    // in the solid color.
    const std::vector<Case> cases{{"wall.png", engine::Folder::Cache, true},
                                  {"defaulticon.png", engine::Folder::Resource, true},
                                  {"wall.png", engine::Folder::Resource, false},
                                  {"wall.png", std::nullopt, false},
                                  {"../cache/wall.png", engine::Folder::Cache, false},
                                  {"", engine::Folder::Resource, false}};
    for (const Case& c : cases) {
        engine::Group group;
        loadBackground(group, c.name, c.folder, run.engine().textures(), run.engine().files(),
                       run.app().promoInfo().settings().imageDir, run.app().promoAnalytics(), 480, 320);
        // A new group for each case makes child 0 the background just added. Exactly one child
        // means that image and color are not both inserted.
        ASSERT_EQ(group.numChildren(), 1u);
        engine::DisplayObject& background = group.child(0);
        EXPECT_EQ(background.typeName() == "image", c.image) << c.name;
        engine::Rect bounds = background.contentBounds();
        EXPECT_EQ(bounds.x0, 0) << c.name;
        // 320 is the height passed in, so image and color alike have to reach the full height.
        EXPECT_EQ(bounds.y1, 320) << c.name;
        if (!c.image) {
            EXPECT_EQ(background.fillColor(), kBackgroundFallback) << c.name;
        }
    }
    ASSERT_TRUE(frameUntil([&] { return run.engine().http().inFlight() == 0; }));
    std::size_t reported = 0;
    for (const Hit& hit : collector.delivered()) {
        reported += hit.contains("exd") && hit.at("exd").rfind("Could not find background image ", 0) == 0 &&
                    hit.at("exd").find(", defaulting to solid color") != std::string::npos;
    }
    // One report for each of the four cases without an image, and none for the two that load.
    EXPECT_EQ(reported, 4u);
}

TEST_F(PromoStartupTest, OnAnAppleDeviceHitsCarryTheUserAgentFromTheShippedPage) {
    // These options describe the device and must be set before start().
    run.options.model = "iPad";
    run.options.platform = engine::Platform::IOS;
    run.options.platformVersion = "17.2";
    run.start();
    run.engine().raiseSystemEvent(engine::SystemEvent::Start);
    ASSERT_TRUE(frameUntil([&] { return run.engine().http().inFlight() == 0 && hitsFor("UA-5-2").size() >= 4; }));
    for (const Hit& hit : hitsFor("UA-5-2")) {
        ASSERT_TRUE(hit.contains("ua"));
        // The version 17.2 appears as 17_2, the way Apple's browsers write it. The loop covers the
        // hits of both clients, since they share UA-5-2.
        EXPECT_NE(hit.at("ua").find("iPad; CPU OS 17_2 like Mac OS X"), std::string::npos) << hit.at("ua");
    }
}

}  // namespace
}  // namespace app::test
