// The Measurement Protocol client against a collector on this machine.

#include "app/analytics/analytics_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/anim/timers.h"
#include "engine/core/errors.h"
#include "tests/app/analytics/collector.h"
#include "tests/engine/sys/temp_folder.h"

namespace app::test {
namespace {

using nlohmann::json;

// Sends real HTTP requests to a collector on this machine while the client's own time stands on a
// virtual clock. Network answers therefore take real time, whereas hit ages, time-outs and session
// lengths change only when a test calls `advanceBy()`. A test makes a client, initialises it,
// sends hits, pumps until they are answered and then reads what the collector saw.
class AnalyticsTest : public ::testing::Test {
protected:
    AnalyticsTest()
        : files(engine::FolderPaths{.resource = temp.path() / "res",
                                    .documents = temp.path() / "docs",
                                    .temporary = temp.path() / "tmp",
                                    .cache = temp.path() / "cache"}),
          logger([this](std::string_view text) { lines.emplace_back(text); }) {
        logger.setLogLevel(LEVELS::DEBUG);
        // Device settings are put in place before `make()`, which passes them to the client.
        device.language = "de";
    }

    // The client works with the fixture's network, timers and files, so it must not outlive the
    // fixture. An empty endpoint means the collector's.
    std::unique_ptr<AnalyticsClient> make(AnalyticsKind kind, std::string endpoint = {}) {
        return std::make_unique<AnalyticsClient>(
            kind, AnalyticsPlatform{.http = http, .clock = clock, .timers = timers, .files = files, .device = device,
                                    .logger = logger, .endpoint = endpoint.empty() ? collector.endpoint() : endpoint,
                                    .appName = "Dino", .appVersion = "2.3.4"});
    }
    // `isLive` alone does not select the production ID: under the fixture's default run the hits
    // still go to UA-1-2.
    static AnalyticsInit live() {
        return {.testTrackingID = "UA-1-2", .productionTrackingID = "UA-1-1", .isLive = true, .clientID = "uuid-1",
                .appID = "com.example.dinocolouring"};
    }
    /// Polls the network and timers (the clock stands still) until `done`, bounded.
    template <class P>
    bool pumpUntil(P done) {
        // At least five seconds of real time before giving up. As the clock does not move, waiting
        // here cannot push a hit past its time-out.
        for (int i = 0; i < 5000 && !done(); ++i) {
            timers.update();
            http.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so running out of rounds gives false and the caller's
        // assertion fails.
        return done();
    }
    // Says nothing about the offline queue: a hit that failed may still be waiting there.
    bool settled(const AnalyticsClient& client) {
        return pumpUntil([&] { return http.inFlight() == 0 && client.pendingCount() == 0; });
    }
    // Looks within single log entries; text spread over two entries is not found.
    bool logged(std::string_view part) const {
        for (const auto& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Declared before `files`, which is built from its path; in the same way `clock` and `errors`
    // precede `timers`, and `lines` precedes the logger that fills it.
    engine::testing::TempFolder temp;
    engine::Files files;
    engine::Clock clock{engine::ClockMode::Virtual, 1766000000};
    engine::UnhandledErrors errors;
    engine::Timers timers{clock, errors};
    engine::net::Http http{errors};
    engine::DeviceInfo device;
    std::vector<std::string> lines;
    Logger logger;
    Collector collector;
};

struct EncodingCase {
    const char* name;
    json params;
    std::string body;
};

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, EncodesEveryByteButLettersDigitsAndUnderscore) {
    EXPECT_EQ(encodeParameters(GetParam().params), GetParam().body);
}

// In the first case the space becomes %20, the slash %2F, é its two UTF-8 bytes %C3%A9 and the
// hyphen %2D, while the underscore stays. The last pair ends in & too. False, null and empty text
// drop out together with their key.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingTest,
    ::testing::Values(EncodingCase{"text", {{"el", "a b/é-x_y"}}, "el=a%20b%2F%C3%A9%2Dx_y&"},
                      EncodingCase{"wholeNumber", {{"ev", 12}}, "ev=12&"},
                      EncodingCase{"fraction", {{"ev", 12.5}}, "ev=12%2E5&"},
                      EncodingCase{"falseAndNullDropped", {{"a", false}, {"b", nullptr}, {"c", true}}, "c=true&"},
                      EncodingCase{"emptyTextDropped", {{"el", ""}, {"t", "event"}}, "t=event&"}),
    [](const auto& param) { return std::string(param.param.name); });

// Arrays are shown like tables with keys counted from 1, and each level of nesting adds one "|  ".
// An empty table stays on one line and has no comma after it.
TEST(DebugRenderTest, NestsTablesWithBarIndents) {
    EXPECT_EQ(renderDebugValue("Value", "hello"), "Value = \"hello\",");
    EXPECT_EQ(renderDebugValue("n", json::object()), "n = {}");
    EXPECT_EQ(renderDebugValue("p", json{{"a", 1}, {"b", json::array({true, "x"})}}),
              "p = {\n|  a = 1,\n|  b = {\n|  |  [1] = true,\n|  |  [2] = \"x\",\n|  },\n},");
}

struct InitCase {
    const char* name;
    AnalyticsInit options;
    // Searched for within the error's text, which may hold more than this.
    const char* message;
};

class InitErrorTest : public AnalyticsTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitErrorTest, RaisesForMissingRequiredOptions) {
    auto client = make(AnalyticsKind::App);
    // Caught by hand because the message matters as well as the type. `FAIL()` records the failure
    // and returns; it throws nothing the catch could swallow.
    try {
        client->init(GetParam().options);
        FAIL() << "no error";
    } catch (const engine::ProgrammingError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    // A refused `init()` must leave the client unusable, not half set up.
    EXPECT_FALSE(client->initialised());
}

// An `isLive` left out differs from one set to false: the second case fails for want of the flag,
// while the first gives false and fails over the test ID.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitErrorTest,
    ::testing::Values(
        InitCase{"noTestId", {.isLive = false}, "Google Analytics fatal error. Test tracking ID is required."},
        InitCase{"noLiveFlag",
                 {.testTrackingID = "UA-1-2"},
                 "Google Analytics fatal error. isLive parameter is required. Set to true or false"},
        InitCase{"liveWithoutProduction",
                 {.testTrackingID = "UA-1-2", .isLive = true},
                 "Google Analytics fatal error. Production tracking ID is required when Live."}),
    [](const auto& param) { return std::string(param.param.name); });

// The app client keeps its first set-up for good, while a promo client takes a new one: the hit
// sent after the second `init()` carries uuid-2.
TEST_F(AnalyticsTest, AppClientRefusesASecondInitPromoClientRebuilds) {
    auto app = make(AnalyticsKind::App);
    app->init(live());
    EXPECT_THROW(app->init(live()), engine::ProgrammingError);

    auto promo = make(AnalyticsKind::Promo);
    promo->init(live());
    AnalyticsInit again = live();
    again.clientID = "uuid-2";
    promo->init(again);
    promo->event("Statistics", "OtherApps");
    ASSERT_TRUE(settled(*promo));
    EXPECT_EQ(collector.delivered().back().at("cid"), "uuid-2");
}

TEST_F(AnalyticsTest, DefaultParametersFollowTheRunAndTheKind) {
    auto app = make(AnalyticsKind::App);
    app->init(live());
    app->event("Rating", "Yes", "", 1);
    ASSERT_TRUE(settled(*app));
    Hit hit = collector.delivered().at(0);
    // The options say live, but the run is not a device, so the test ID is used instead of UA-1-1.
    EXPECT_EQ(hit.at("tid"), "UA-1-2") << "the simulator reports to the test property";
    EXPECT_TRUE(logged("GA is live but simulator uses test tracking ID"));
    EXPECT_EQ(hit.at("v"), "1");
    EXPECT_EQ(hit.at("aip"), "1");
    EXPECT_EQ(hit.at("cid"), "uuid-1");
    EXPECT_EQ(hit.at("an"), "Dino");
    EXPECT_EQ(hit.at("aid"), "com.example.dinocolouring");
    EXPECT_EQ(hit.at("aiid"), "google");
    EXPECT_EQ(hit.at("av"), "2.3.4");
    EXPECT_EQ(hit.at("ul"), "de");
    EXPECT_EQ(hit.at("ev"), "1");
    // The label was passed as empty text, and the encoding drops empty values with their key.
    EXPECT_FALSE(hit.contains("el"));
    auto request = collector.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // A fragment is not sent to the server in an HTTP request, so the id can sit in the URL
    // without reaching the collector.
    EXPECT_EQ(request.target, "/collect") << "the payload id stays in the fragment";
    EXPECT_EQ(request.body.back(), '&');

    // Set before the second client is made; together with `isLive` it now selects the production
    // ID.
    device.runAs = engine::RunAs::Device;
    auto promo = make(AnalyticsKind::Promo);
    // No client ID and no app ID are given, so the anonymous ID is sent and `aid` is left out. The
    // extra parameters are applied over the defaults: `an` becomes "Promo" instead of "Dino".
    promo->init({.testTrackingID = "UA-1-2", .productionTrackingID = "UA-9-9", .isLive = true,
                 .additionalDefaultParams = {{"an", "Promo"}, {"cd1", "x"}}});
    promo->event("Images", "Download", "a.png");
    ASSERT_TRUE(settled(*promo));
    // The collector is shared, and index 0 is still the app client's hit.
    hit = collector.delivered().at(1);
    EXPECT_EQ(hit.at("tid"), "UA-9-9");
    EXPECT_EQ(hit.at("cid"), AnalyticsClient::kAnonymousClientId);
    EXPECT_EQ(hit.at("av"), "Unknown");
    EXPECT_EQ(hit.at("an"), "Promo");
    EXPECT_EQ(hit.at("cd1"), "x");
    EXPECT_FALSE(hit.contains("aid"));
}

TEST_F(AnalyticsTest, EventWithoutLabelAndValueLeavesThemOut) {
    auto client = make(AnalyticsKind::Promo);
    client->init(live());
    client->event("Statistics", "OtherApps");
    ASSERT_TRUE(settled(*client));
    Hit hit = collector.delivered().at(0);
    EXPECT_EQ(hit.at("t"), "event");
    EXPECT_EQ(hit.at("ec"), "Statistics");
    EXPECT_EQ(hit.at("ea"), "OtherApps");
    // A missing label or value means no key at all, not a key with an empty value.
    EXPECT_FALSE(hit.contains("el"));
    EXPECT_FALSE(hit.contains("ev"));
}

TEST_F(AnalyticsTest, ExceptionIsFatalOnlyForTrueAndOne) {
    auto client = make(AnalyticsKind::Promo);
    client->init(live());
    // `fatal` takes any JSON value, and truthiness is not enough: 2 and "yes" both count as not
    // fatal.
    const std::vector<std::pair<json, std::string>> cases{
        {true, "1"}, {1, "1"}, {"yes", "0"}, {nullptr, "0"}, {false, "0"}, {2, "0"}};
    // The value is written into the description, as in "boom 2", because hits may arrive in
    // another order than they were sent.
    for (const auto& [fatal, exf] : cases) client->error("boom " + fatal.dump(), fatal);
    ASSERT_TRUE(settled(*client));
    ASSERT_EQ(collector.delivered().size(), cases.size());
    for (const Hit& hit : collector.delivered()) {
        // Cuts off "boom ", five characters, leaving the dumped value to match against the cases.
        std::string fatal = hit.at("exd").substr(5);
        for (const auto& [given, exf] : cases) {
            if (given.dump() == fatal) {
                EXPECT_EQ(hit.at("exf"), exf) << fatal;
            }
        }
        EXPECT_EQ(hit.at("t"), "exception");
    }
}

TEST_F(AnalyticsTest, ScreenNameTravelsAsCdUntilReset) {
    auto app = make(AnalyticsKind::App);
    app->init(live());
    // Sends a screenview of its own, which makes three hits with the two events below.
    app->enterScene(12);
    app->event("Rating", "Yes", "", 1);
    // A `cd` given with the event wins over the current screen. The value, 1 or 0, tells the two
    // events apart on arrival.
    app->event("Rating", "Yes", "", 0, {{"cd", "own"}});
    ASSERT_TRUE(settled(*app));
    auto hits = collector.delivered();
    ASSERT_EQ(hits.size(), 3u);
    for (const Hit& hit : hits) {
        if (hit.at("t") == "screenview") {
            EXPECT_EQ(hit.at("cd"), "12");
        } else {
            EXPECT_EQ(hit.at("cd"), hit.at("ev") == "1" ? "12" : "own");
        }
    }
    // Resetting is for the promo client; the app client treats it as a programming error.
    EXPECT_THROW(app->resetSceneName(), engine::ProgrammingError);

    auto promo = make(AnalyticsKind::Promo);
    promo->init(live());
    promo->enterScene("market://details?id=x");
    promo->resetSceneName();
    promo->event("Statistics", "OtherApps");
    ASSERT_TRUE(settled(*promo));
    hits = collector.delivered();
    std::size_t withoutCd = 0;
    // Starts at 3 to pass over the app client's hits. Of the promo client's two, the screenview
    // carries the screen and the event after the reset does not.
    for (std::size_t i = 3; i < hits.size(); ++i) withoutCd += hits[i].contains("cd") ? 0 : 1;
    EXPECT_EQ(withoutCd, 1u) << "only the event after the reset goes without a screen";
}

TEST_F(AnalyticsTest, FailedHitsAreResentOneByOneAfterASuccessWithTheirQueueTime) {
    auto client = make(AnalyticsKind::Promo);
    client->init(live());
    // The requests still arrive but are answered as failures, so they show in `arrived()` and not
    // in `delivered()`.
    collector.failWhen([](const Hit&) { return true; });
    for (const char* label : {"one", "two", "three"}) client->event("E", "A", label);
    ASSERT_TRUE(pumpUntil([&] { return client->offlineCount() == 3 && http.inFlight() == 0; }));
    EXPECT_TRUE(collector.delivered().empty());

    // Ages the three waiting hits by 1500 ms, the figure expected in their `qt`.
    clock.advanceBy(1500);
    collector.failWhen({});
    // Its success is what sets off the resending; it was sent at once, so it has no `qt`.
    client->event("E", "A", "four");
    ASSERT_TRUE(pumpUntil([&] { return client->offlineCount() == 0 && http.inFlight() == 0; }));

    auto delivered = collector.delivered();
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[0].at("el"), "four");
    EXPECT_FALSE(delivered[0].contains("qt"));
    // A set, because the order in which the three come back is not part of the rule.
    std::set<std::string> resent;
    for (std::size_t i = 1; i < 4; ++i) {
        resent.insert(delivered[i].at("el"));
        EXPECT_EQ(delivered[i].at("qt"), "1500");
    }
    EXPECT_EQ(resent, (std::set<std::string>{"one", "two", "three"}));
    // One at a time: the arrivals after the first success are exactly the three resends.
    EXPECT_EQ(collector.arrived().size(), 7u);
}

TEST_F(AnalyticsTest, OfflineHitIsDiscardedAtItsFourthFailureThere) {
    auto client = make(AnalyticsKind::Promo);
    client->init(live());
    // Fails by label, so the "ok" hits succeed and each success gives the doomed one another try.
    collector.failWhen([](const Hit& hit) { return hit.contains("el") && hit.at("el") == "doomed"; });
    client->event("E", "A", "doomed");
    ASSERT_TRUE(pumpUntil([&] { return client->offlineCount() == 1 && http.inFlight() == 0; }));
    for (int success = 1; success <= 5; ++success) {
        client->event("E", "A", "ok");
        // Does not wait for the offline queue to empty, since the doomed hit stays there until its
        // last failure.
        ASSERT_TRUE(pumpUntil([&] { return http.inFlight() == 0 && client->pendingCount() == 0; }));
        // After successes 1 to 3 the hit is still queued. The fourth retry fails and drops it, and
        // the fifth success finds nothing to resend.
        EXPECT_EQ(client->offlineCount(), success < 4 ? 1u : 0u) << success;
    }
    std::size_t doomed = 0;
    for (const Hit& hit : collector.arrived()) doomed += hit.at("el") == "doomed" ? 1 : 0;
    EXPECT_EQ(doomed, 5u) << "sent once, then four times from the offline queue";
}

TEST_F(AnalyticsTest, PendingHitOlderThanTheTimeOutIsSentAgainAndMayArriveTwice) {
    auto client = make(AnalyticsKind::Promo);
    client->init(live());
    // Holds back the answer to the first sending only: the second one carries `qt` and passes.
    collector.holdWhen([](const Hit& hit) { return hit.at("el") == "slow" && !hit.contains("qt"); });
    client->event("E", "A", "slow");
    // The request must have reached the collector before the clock jumps, so that it is the held
    // one and not a late arrival.
    ASSERT_TRUE(pumpUntil([&] { return collector.arrived().size() == 1; }));
    // Takes the unanswered hit past its time-out. It is sent again once "next" has gone through,
    // with its age of 10001 ms as `qt`.
    clock.advanceBy(10001);
    client->event("E", "A", "next");
    ASSERT_TRUE(pumpUntil([&] { return collector.delivered().size() == 2; }));
    EXPECT_EQ(collector.delivered()[1].at("el"), "slow");
    EXPECT_EQ(collector.delivered()[1].at("qt"), "10001");
    // The first request is now answered as well, giving "next", "slow" resent and "slow" itself:
    // three deliveries.
    collector.releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return http.inFlight() == 0; }));
    EXPECT_EQ(collector.delivered().size(), 3u) << "the first request got through as well";
    // The late answer to a hit already sent again must leave nothing behind in either queue.
    EXPECT_EQ(client->offlineCount() + client->pendingCount(), 0u);
}

TEST_F(AnalyticsTest, SessionsFollowApplicationEventsUnlessIgnored) {
    auto app = make(AnalyticsKind::App);
    app->init(live());
    app->applicationEvent(engine::SystemEvent::Start);
    // The start hit gets its answer before the session's 65 s pass: a hit still in
    // flight by then would count as timed out and be sent a second time.
    ASSERT_TRUE(settled(*app));
    // The session length is sent in whole seconds, so 65400 ms becomes 65.
    clock.advanceBy(65400);
    app->applicationEvent(engine::SystemEvent::Suspend);
    // While ignoring, a resume and a suspend neither open nor close a session, as when the app
    // itself causes the interruption.
    app->setIgnore(true);
    app->applicationEvent(engine::SystemEvent::Resume);
    app->applicationEvent(engine::SystemEvent::Suspend);
    app->setIgnore(false);
    // The session already ended at the first suspend, so leaving adds no second end and the total
    // stays at two.
    app->applicationEvent(engine::SystemEvent::Exit);
    ASSERT_TRUE(settled(*app));
    auto hits = collector.delivered();
    ASSERT_EQ(hits.size(), 2u);
    std::map<std::string, Hit> byPhase;
    // Keyed by session control because arrival order is not relied on.
    for (const Hit& hit : hits) byPhase[hit.at("sc")] = hit;
    EXPECT_EQ(byPhase["start"].at("el"), "start");
    EXPECT_EQ(byPhase["start"].at("ec"), "Sessions");
    EXPECT_EQ(byPhase["start"].at("ea"), "Session control");
    // The hour depends on where the test runs, so its length is checked and not its value.
    EXPECT_EQ(byPhase["start"].at("ev").size(), 2u) << "the hour as two digits";
    EXPECT_EQ(byPhase["end"].at("ev"), "65");
    EXPECT_THROW(app->customSessionControlEvent("enter"), engine::ProgrammingError);

    // The promo client does not follow application events: the start below sends nothing, and only
    // "enter" adds a hit, the third.
    auto promo = make(AnalyticsKind::Promo);
    promo->init(live());
    promo->applicationEvent(engine::SystemEvent::Start);
    promo->customSessionControlEvent("exit");  // no start yet: nothing
    promo->customSessionControlEvent("enter");
    ASSERT_TRUE(settled(*promo));
    EXPECT_EQ(collector.delivered().size(), 3u);
    EXPECT_EQ(collector.delivered().back().at("sc"), "start");
}

// A hit without `init()` is not queued for later either: the client logs the refusal and starts no
// request.
TEST_F(AnalyticsTest, HitsBeforeInitAreDropped) {
    auto client = make(AnalyticsKind::Promo);
    client->event("E", "A");
    EXPECT_EQ(http.inFlight(), 0u);
    EXPECT_TRUE(logged("Not initialized or disabled. Not sending to Google"));
}

// On an iPhone the client first has to learn its user agent from a local page, and hits wait for
// it. Each test decides whether that page is there.
class AppleAnalyticsTest : public AnalyticsTest {
protected:
    // Set before the tests call `make()`. The version shows up in the user agent as 17_2.
    AppleAnalyticsTest() {
        device.model = "iPhone";
        device.platformVersion = "17.2";
    }
    // Copies the real page from the source tree into the temporary resource folder, so the test
    // runs on the page the project holds.
    void writePage() {
        std::filesystem::create_directories(temp.path() / "res/Libs/GoogleAnalytics");
        std::ifstream in(std::filesystem::path(TEST_SOURCE_DIR) / "res/Libs/GoogleAnalytics/ua.html");
        std::ofstream(temp.path() / "res/Libs/GoogleAnalytics/ua.html") << in.rdbuf();
    }
};

TEST_F(AppleAnalyticsTest, HitsWaitForTheUserAgentThenGoOutOneAtATime) {
    writePage();
    auto client = make(AnalyticsKind::Promo);
    client->init(live());
    client->event("E", "A", "first");
    client->event("E", "A", "second");
    // Both hits sit in the offline queue and no request is under way while the user agent is
    // unknown.
    EXPECT_EQ(client->offlineCount(), 2u);
    EXPECT_EQ(http.inFlight(), 0u);
    // Gives the waiting hits an age, which each must report as a `qt` of 250.
    clock.advanceBy(250);
    ASSERT_TRUE(pumpUntil([&] { return client->offlineCount() == 0 && http.inFlight() == 0; }));
    ASSERT_TRUE(client->userAgent().has_value());
    EXPECT_NE(client->userAgent()->find("iPhone; CPU OS 17_2"), std::string::npos);
    auto delivered = collector.delivered();
    ASSERT_EQ(delivered.size(), 2u);
    for (const Hit& hit : delivered) {
        EXPECT_EQ(hit.at("ua"), *client->userAgent());
        EXPECT_EQ(hit.at("qt"), "250");
    }
    // Two arrivals for two hits: the wait cost no failed sending.
    EXPECT_EQ(collector.arrived().size(), 2u);
}

// The missing page is reported at `init()`, before any hit is sent, and the error names the path
// looked for.
TEST_F(AppleAnalyticsTest, MissingUserAgentPageIsAPackagingFault) {
    auto client = make(AnalyticsKind::Promo);
    try {
        client->init(live());
        FAIL();
    } catch (const engine::ProgrammingError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "Google Analytics: ERROR. Can't find local User Agent HTML file: Libs/GoogleAnalytics/ua.html"),
                  std::string::npos);
    }
}

TEST_F(AnalyticsTest, DebugPrinterShowsDefaultsAndPayloads) {
    auto client = make(AnalyticsKind::Promo);
    AnalyticsInit options = live();
    // Turns on the printing; the fixture's log level already lets it through to `lines`.
    options.debug = true;
    client->init(options);
    client->event("E", "A");
    EXPECT_TRUE(logged("GA DEBUG: [table] Default parameters sent with all events = {"));
    EXPECT_TRUE(logged("|  tid = \"UA-1-2\","));
    // The first payload of a client is pid1, and the line with its address appears as soon as the
    // event is sent.
    EXPECT_TRUE(logged("GA DEBUG: [table] Sending payload: pid1: " + collector.endpoint() + "?"));
    // The success line is written when the answer comes in, so the hit has to settle first.
    ASSERT_TRUE(settled(*client));
    EXPECT_TRUE(logged("GA DEBUG: [string] Payload sent successfully = \"pid1\","));
}

}  // namespace
}  // namespace app::test
