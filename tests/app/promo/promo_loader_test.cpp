// The promo loader and image cache against a promo server and an analytics collector
// on this machine.

#include "app/promo/promo_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/anim/timers.h"
#include "tests/app/analytics/collector.h"
#include "tests/app/promo/promo_fixture.h"
#include "tests/app/promo/promo_server.h"

namespace app::test {
namespace {

using nlohmann::json;

// Runs the loader against servers on the loopback address and judges it by what it leaves behind:
// files in the run's folders, log lines, requests counted by the promo server and hits received by
// the collector. The constructor prepares one document to ship as the bundle and another to serve.
// A test then adjusts files, config or routes before start(), which builds the loader on a new
// PromoFixture. Checks straight after start() see the state before the fetch has answered;
// settle() then pumps timers and HTTP until nothing is in flight. Servers and HTTP client last for
// the whole test, while globals, log and folders belong to run.
class PromoLoaderTest : public ::testing::Test {
protected:
    // The two documents have to differ for the equality checks to tell them apart: the bundle
    // names bundled.png for app 1 and lists just app 2 under moregames, while the served one names
    // one.png for app 1 and lists both apps. bundled.png is shipped and one.png comes from the
    // server, so the request counts show which images were downloaded.
    PromoLoaderTest() {
        state().googleAnalyticsTestID = "UA-1-2";
        state().UUID = "uuid-1";
        bundle = promoDocument(server.urlBase());
        bundle["apps"][0]["icon"] = "bundled.png";
        bundle["moregames"]["apps"] = {2};
        writeBundle();
        run->write(engine::Folder::Resource, "Promo/Bundle/Images/defaulticon.png", tinyPng());
        run->write(engine::Folder::Resource, "Promo/Bundle/Images/bundled.png", tinyPng());
        served = promoDocument(server.urlBase());
        server.document(served.dump());
        server.image("one.png", tinyPng());
    }

    GlobalState& state() { return run->state; }
    void writeBundle() { run->write(engine::Folder::Resource, "Promo/Bundle/promoConfig.json", bundle.dump()); }

    /// A new process over the same folders: fresh globals, accessor and loader.
    void start(int dayOfMonth) {
        day = dayOfMonth;
        // The loader was built on the state, info and data of the current run, so it has to go
        // before run is replaced.
        loader.reset();
        auto next = std::make_unique<PromoFixture>(false);
        if (run) {
            // Carries the files over, replacing what the new fixture has written itself. Values
            // held in memory are lost unless the test called data->save() first; the three state
            // fields below are the exception.
            std::filesystem::copy(run->temp.path(), next->temp.path(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            next->state.googleAnalyticsTestID = run->state.googleAnalyticsTestID;
            next->state.UUID = run->state.UUID;
            next->state.Market = run->state.Market;
        }
        // The old fixture moves to previous instead of being destroyed here, so its folders and
        // objects last until the next start. From here on run, and with it logged() and
        // countLogged(), means the new process.
        previous = std::move(run);
        run = std::move(next);
        // The tracking ID UA-9-9 differs from the test ID UA-1-2 in the state, so the tid of a hit
        // tells which of the two was used. The day comes from the member that start() has just
        // set.
        loader = std::make_unique<PromoLoader>(
            run->state, *run->info, *run->data, config,
            PromoLoaderPlatform{.analytics = {.http = http, .clock = clock, .timers = timers, .files = run->files,
                                              .device = device, .logger = run->logger,
                                              .endpoint = collector.endpoint()},
                                .promoTrackingID = "UA-9-9",
                                .dayOfMonth = [this] { return day; },
                                .showWarning = [this](const std::string& text) { warnings.push_back(text); }});
        loader->init();
    }
    /// Runs the network until nothing is in flight any more, bounded.
    bool settle() {
        // One update and one poll come before the first look at inFlight(), so a request started
        // by a timer that is due is counted. With a sleep of at least 1 ms a round, 5000 rounds
        // give up after five seconds or more; false then fails the caller's ASSERT.
        for (int i = 0; i < 5000; ++i) {
            timers.update();
            http.poll();
            if (http.inFlight() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // True if at least one delivered hit has exactly this value. The key is tested first because a
    // hit need not carry it. Two calls may be satisfied by two different hits.
    bool hitWith(const std::string& key, const std::string& value) const {
        for (const Hit& hit : collector.delivered()) {
            if (hit.contains(key) && hit.at(key) == value) return true;
        }
        return false;
    }
    bool logged(std::string_view part) const { return run->logged(part); }

    PromoServer server;
    Collector collector;
    engine::Clock clock{engine::ClockMode::Virtual, 1766000000};
    engine::UnhandledErrors errors;
    engine::Timers timers{clock, errors};
    engine::net::Http http{errors};
    engine::DeviceInfo device;
    PromoConfig config;
    // Members are destroyed in reverse order, so the loader goes first, then the fixtures it was
    // built on, then the HTTP client and the servers. Keep new members that the loader uses above
    // it.
    std::unique_ptr<PromoFixture> run = std::make_unique<PromoFixture>(false);
    std::unique_ptr<PromoFixture> previous;
    std::unique_ptr<PromoLoader> loader;
    json bundle;
    json served;
    int day = 1;
    std::vector<std::string> warnings;
};

// Day 5 finds no cached document, takes the bundle and fetches. Day 6 is one day after the
// recorded "05", less than the frequency of 3, so it must work from the cache: the server's counts
// stay at one document and one image.
TEST_F(PromoLoaderTest, FirstStartFetchesDownloadsOnceAndTheNextStartUsesTheCache) {
    start(5);
    EXPECT_TRUE(logged("Loaded JSON from BUNDLE"));
    EXPECT_EQ(run->info->getInfo(), bundle) << "the shipped copy is in memory at once";
    EXPECT_TRUE(logged("Promo config out of date, fetching remote JSON"));
    ASSERT_TRUE(settle());

    EXPECT_EQ(json::parse(run->read(engine::Folder::Cache, "promoConfig.json")), served);
    EXPECT_EQ(run->info->getInfo(), served);
    // The day is stored as text with two digits, so day 5 becomes "05".
    EXPECT_EQ(run->data->rotation().promoLastLaunch, "05");
    EXPECT_EQ(server.imageRequests("one.png"), 1u);
    EXPECT_EQ(server.imageRequests("bundled.png"), 0u) << "shipped images are not downloaded";
    EXPECT_EQ(loader->imageCache().getImagePath("one.png"), engine::Folder::Cache);
    EXPECT_EQ(loader->imageCache().getImagePath("bundled.png"), engine::Folder::Resource);
    // The first request is the document's. Its path joins the bundle's urlBase, which ends in
    // /xp/, and its configname, index.php.
    auto request = server.server.requests().at(0);
    EXPECT_EQ(request.target, "/xp/index.php?m=google&p=1&pn=com.example.dinocolouring&l=en&ll=en_us");
    EXPECT_TRUE(hitWith("ea", "ConfigLatency"));
    EXPECT_TRUE(hitWith("el", "one.png")) << "the image download is reported";
    EXPECT_TRUE(hitWith("av", "2018.10.15 - MenuScene ad"));
    EXPECT_TRUE(hitWith("tid", "UA-1-2"));
    // start() copies files and not memory, so without this save the recorded day "05" would not
    // reach the second run.
    run->data->save();  // as the menu does when it is left

    start(6);
    EXPECT_TRUE(logged("Loaded JSON from CACHE"));
    EXPECT_TRUE(logged("Promo config up to date"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.documentRequests(), 1u);
    EXPECT_EQ(server.imageRequests("one.png"), 1u);
    EXPECT_TRUE(logged("Cache HIT 'one.png"));
}

// Last launch "05" on day 5 would count as up to date, so the fetch seen here can come only from
// the fallback.
TEST_F(PromoLoaderTest, CachedDocumentWithoutFrequencyFallsBackToTheBundleAndFetchesAgain) {
    json lacking = served;
    lacking["globalconfig"].erase("frequency");
    run->write(engine::Folder::Cache, "promoConfig.json", lacking.dump());
    run->write(engine::Folder::Documents, "promodata.json", R"({"promoLastLaunch": "05", "promoFrequency": 3})");
    start(5);
    EXPECT_TRUE(logged("Error extracting core vars, reloading JSON from BUNDLE"));
    EXPECT_EQ(run->info->getInfo(), bundle);
    // The fallback writes 100 to the file at once, without a save() by the test. No day of the
    // month comes near it: even day 31 is 69 away, so the next start is stale too if this fetch
    // fails.
    EXPECT_EQ(json::parse(run->read(engine::Folder::Documents, "promodata.json"))["promoLastLaunch"], 100);
    EXPECT_TRUE(logged("Promo config out of date, fetching remote JSON"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.documentRequests(), 1u);
    EXPECT_TRUE(hitWith("exd", "Core vars missing in remote config, using bundle"));
    // In the Measurement Protocol exf marks a fatal exception; the fallback is reported as one the
    // app survives.
    EXPECT_TRUE(hitWith("exf", "0"));
}

// Shows the two ways to ask for an image: getImagePath() is empty for one that was not recorded,
// while lookup() falls back to the default icon and so still gives the caller something to show.
TEST_F(PromoLoaderTest, ImageThatAnswers404IsReportedAndNotRecorded) {
    server.image("one.png", "gone", 404);
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(loader->imageCache().getImagePath("one.png").has_value());
    EXPECT_TRUE(hitWith("exd", "Network error - download failed for image one.png"));
    EXPECT_FALSE(hitWith("el", "one.png"));
    EXPECT_TRUE(logged("Network error - download failed for 'one.png'"));
    EXPECT_EQ(loader->imageCache().lookup("one.png").name, "defaulticon.png");
}

// The status is 200 here, so the content alone has to give the page away. The saved file is
// deleted and the failure is reported with the same text as a 404.
TEST_F(PromoLoaderTest, WebPageServedAsAnImageIsRemovedAndTheDefaultIconShown) {
    server.image("one.png", "<html><body>Please log in to the hotel Wi-Fi</body></html>");
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(std::filesystem::exists(run->files.folder(engine::Folder::Cache) / "one.png"));
    EXPECT_FALSE(loader->imageCache().getImagePath("one.png").has_value());
    PromoImage icon = loader->imageCache().lookup("one.png");
    EXPECT_EQ(icon.name, "defaulticon.png");
    EXPECT_EQ(icon.folder, engine::Folder::Resource);
    EXPECT_EQ(icon.file, "Promo/Bundle/Images/defaulticon.png");
    EXPECT_TRUE(hitWith("exd", "Network error - download failed for image one.png"));

    // A page left in the cache by an older build counts as missing and is fetched again.
    run->write(engine::Folder::Cache, "one.png", "<html></html>");
    // The route has to hold a real image before check() runs, since that call starts the download.
    // The lookup below then finds the new file where the page was.
    server.image("one.png", tinyPng());
    loader->imageCache().check("one.png", false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(loader->imageCache().lookup("one.png").folder, engine::Folder::Cache);
}

// The body breaks off after a key. Memory keeps the bundle during the first run, and the second
// start shows that nothing left on disk is taken for a usable document.
TEST_F(PromoLoaderTest, FetchedDocumentThatDoesNotDecodeKeepsTheOneInMemory) {
    server.document("{\"globalconfig\": ");
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("Error parsing JSON"));
    EXPECT_EQ(run->info->getInfo(), bundle);
    run->data->save();
    start(6);
    EXPECT_TRUE(logged("Loaded JSON from BUNDLE")) << "the broken cached copy is not used";
}

TEST_F(PromoLoaderTest, FailingFetchIsReportedAndPrefetchesNothing) {
    // The fetch goes to the urlBase of the document in memory, so the bundle is changed and
    // written again before start(). Port 9 on this machine is expected to refuse the connection.
    bundle["globalconfig"]["urlBase"] = "http://127.0.0.1:9/xp/";
    writeBundle();
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("Network error - download failed"));
    bool reported = false;
    for (const Hit& hit : collector.delivered()) {
        // The rest of the message comes from the network layer and may vary, so only its beginning
        // is compared; rfind with position 0 is a prefix test.
        reported |= hit.contains("exd") && hit.at("exd").rfind("Failed to get remote config: ", 0) == 0;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(run->data->rotation().promoLastLaunch, 1) << "no fetch, no new day";
    // bundled.png is shipped, yet getImagePath() does not know it: images are recorded when they
    // are checked, and that follows a successful fetch.
    EXPECT_FALSE(loader->imageCache().getImagePath("bundled.png").has_value()) << "no prefetch";
}

// A complete answer with status 503 counts as a failed fetch: the day is not recorded, so a later
// start can try again, and the body "busy" is not written to the cache.
TEST_F(PromoLoaderTest, ServerErrorStatusIsNoFetch) {
    server.document("busy", 503);
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(run->data->rotation().promoLastLaunch, 1);
    EXPECT_TRUE(hitWith("exd", "Failed to get remote config: HTTP 503"));
    EXPECT_FALSE(std::filesystem::exists(run->files.folder(engine::Folder::Cache) / "promoConfig.json"));
}

// One start on day `today` with a cached document of the given frequency. `name` becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
// `lastLaunch` is raw JSON because the stored day may be a number (30) or a quoted text ("05").
struct FreshnessCase {
    const char* name;
    const char* lastLaunch;  ///< JSON
    int today;
    int frequency;
    bool live;
    bool stale;
};

class FreshnessTest : public PromoLoaderTest, public ::testing::WithParamInterface<FreshnessCase> {};

// The frequency under test goes into the cached document, while promodata.json says 1. In the case
// twoDaysOfThree a frequency of 1 would make two days stale, so the expected result also shows
// that the document's value counts.
TEST_P(FreshnessTest, ComparesDaysOfTheMonth) {
    const FreshnessCase& c = GetParam();
    json cached = served;
    cached["globalconfig"]["frequency"] = c.frequency;
    run->write(engine::Folder::Cache, "promoConfig.json", cached.dump());
    run->write(engine::Folder::Documents, "promodata.json",
               json{{"promoLastLaunch", json::parse(c.lastLaunch)}, {"promoFrequency", 1}}.dump());
    config.livePromoConfig = c.live;
    start(c.today);
    EXPECT_EQ(logged("Promo config out of date, fetching remote JSON"), c.stale);
    EXPECT_EQ(logged("Promo config up to date"), !c.stale);
    // Needed in the up-to-date cases as well: the cached document's images are still checked, and
    // one.png is downloaded.
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.documentRequests(), c.stale ? 1u : 0u);
    if (c.live) {
        EXPECT_NE(server.server.requests().at(0).target.find("&c=1"), std::string::npos);
    }
}

// Distance between the days against the frequency: 30 to 2 is 28, past 7; 10 to 12 is 2, under 3;
// 10 to 13 is 3, which already counts as stale; 5 to 5 is 0, under 1; 5 to 6 is 1; 100 to 31 is
// 69, past 7. The live case has distance 0 and fetches all the same.
INSTANTIATE_TEST_SUITE_P(
    Days, FreshnessTest,
    ::testing::Values(FreshnessCase{"monthTurned30thTo2nd", "30", 2, 7, false, true},
                      FreshnessCase{"twoDaysOfThree", "\"10\"", 12, 3, false, false},
                      FreshnessCase{"threeDaysOfThree", "\"10\"", 13, 3, false, true},
                      FreshnessCase{"sameDayFrequencyOne", "\"05\"", 5, 1, false, false},
                      FreshnessCase{"nextDayFrequencyOne", "\"05\"", 6, 1, false, true},
                      FreshnessCase{"afterAFallback", "100", 31, 7, false, true},
                      FreshnessCase{"liveAlwaysFetches", "\"05\"", 5, 7, true, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PromoLoaderTest, ImageNamesThatLeaveTheCacheFolderAreSkipped) {
    // All image names in the served document are replaced by ones with a path in them, so no
    // request at all may go below /xp/images, and the loop can test every request without
    // exceptions.
    served["apps"][0]["icon"] = "../../evil.png";
    served["apps"][1]["icon"] = "sub/x.png";
    served["apps"][1]["promoicon"] = "..";
    server.document(served.dump());
    start(5);
    ASSERT_TRUE(settle());
    for (const auto& request : server.server.requests()) {
        EXPECT_EQ(request.target.find("/xp/images"), std::string::npos) << request.target;
    }
    EXPECT_EQ(loader->imageCache().lookup("../../evil.png").name, "defaulticon.png");
    EXPECT_FALSE(loader->imageCache().getImagePath("../../evil.png").has_value());
    EXPECT_FALSE(std::filesystem::exists(run->temp.path() / "evil.png"));
}

// bundled.png lies in both folders and the cached copy must win. Record 2 is listed twice under
// moregames, and the log count of 2 shows that repeats are not merged.
TEST_F(PromoLoaderTest, CacheWinsOverResourcesAndRepeatedRecordsAreCheckedTwice) {
    run->write(engine::Folder::Cache, "bundled.png", tinyPng());
    served["moregames"]["apps"] = {2, 2};
    // icon2 is left out on purpose: reading stops there, so v1.png is requested and v3.png is not.
    served["apps"][1]["experiment"] = {{"name", "e"}, {"icon1", "v1.png"}, {"icon3", "v3.png"}};
    server.document(served.dump());
    server.image("v1.png", tinyPng(), 200, true);
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(run->countLogged("Cache HIT 'bundled.png"), 2u);
    EXPECT_EQ(loader->imageCache().lookup("bundled.png").folder, engine::Folder::Cache);
    EXPECT_GE(server.imageRequests("v1.png", true), 1u) << "experiment icons come from their own folder";
    EXPECT_EQ(server.imageRequests("v3.png", true), 0u) << "the list ends at the first gap";
}

TEST_F(PromoLoaderTest, DocumentWithWrongTypesEverywhereNeverCrashes) {
    // Every section is where it belongs, so the document is stored; inside them the
    // types are wrong, and the next start falls back to the bundle.
    server.document(R"({"globalconfig": {"urlBase": 5, "frequency": "3"}, "appconfig": {"moregamesscene": []},
        "apps": [{"id": 1}, 7, "x"], "mainmenu": {"apps": ["1", {"x": 1}], "heading": 12},
        "moregames": {"apps": "all", "groups": [[{"group": "G"}]]}, "thankyou": {"background": 4}})");
    start(5);
    ASSERT_TRUE(settle());
    run->data->save();
    start(6);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("Error extracting core vars, reloading JSON from BUNDLE"));
    // The second run works with the bundle's address and not with the 5 from the document, and a
    // game to promote can still be chosen.
    EXPECT_EQ(run->info->settings().urlBase, server.urlBase());
    EXPECT_TRUE(run->info->getCurrentPromoGameId(false).has_value());
}

// Depth 2 gives "[[]]". Plain text keeps the test from having to build a json value 200,000 levels
// deep.
std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

/// The document's text with `section` holding `value` (raw JSON text, not checked).
std::string withSection(const json& document, const std::string& section, const std::string& value) {
    // Drops the closing brace and appends the section, so the document must be an object with at
    // least one member. A section it already has then occurs twice in the text, and nlohmann's
    // parser keeps the later one; that is how the cases below replace apps or appconfig.
    std::string text = document.dump();
    text.pop_back();
    return text + ",\"" + section + "\":" + value + "}";
}

// The bodies fail in different ways: some are no JSON, some are nested too deep, and some are
// valid JSON whose top level or sections have the wrong shape. For each the cached file must stay
// the same byte for byte, and the marked heading tells the good copy from the served one.
TEST_F(PromoLoaderTest, FetchedDocumentThatIsNoPromoDocumentKeepsTheLastGoodCopy) {
    json good = served;
    good["mainmenu"]["heading"] = "the last good copy";
    json inner = served;
    // Makes 202 nested arrays, which must be accepted, while the case with 300 in the same place
    // must be refused. The reader's limit has to stay between the two.
    inner["moregames"]["groups"] = json::parse("[[" + nestedArrays(200) + "]]");
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"captive portal page", "<html><body>Please log in to the hotel Wi-Fi</body></html>"},
        {"truncated body", served.dump().substr(0, 200)},
        {"200,000 arrays in adConfig", withSection(served, "adConfig", nestedArrays(200000))},
        {"200,000 arrays in apps", withSection(served, "apps", "[" + nestedArrays(200000) + "]")},
        {"300 arrays in moregames.groups", withSection(served, "moregames", "{\"groups\":" + nestedArrays(300) + "}")},
        {"a list at the top", "[" + served.dump() + "]"},
        {"a text at the top", "\"promo\""},
        {"no globalconfig", json{{"appconfig", served["appconfig"]}}.dump()},
        {"apps an object", withSection(served, "apps", "{\"id\": 1}")},
        {"appconfig a list", withSection(served, "appconfig", "[1]")},
        {"adConfig a number", withSection(served, "adConfig", "3")},
        {"empty body", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with empty folders, so nothing an earlier body left can help it pass.
        // The loader goes first because it was built on run.
        loader.reset();
        previous.reset();
        run = std::make_unique<PromoFixture>(false);
        run->state.googleAnalyticsTestID = "UA-1-2";
        writeBundle();
        run->write(engine::Folder::Resource, "Promo/Bundle/Images/defaulticon.png", tinyPng());
        run->write(engine::Folder::Cache, "promoConfig.json", good.dump());
        server.document(c.body);
        // No launch day has been written for this run, and the cached document is stale on day 5,
        // so the body under test is really fetched.
        start(5);
        ASSERT_TRUE(settle());
        EXPECT_EQ(run->read(engine::Folder::Cache, "promoConfig.json"), good.dump()) << "the cached copy stays";
        EXPECT_EQ(run->info->getInfo(), good) << "the copy in memory stays";
        EXPECT_EQ(run->countLogged("keeping the last good copy"), 1u);
        start(6);
        EXPECT_TRUE(logged("Loaded JSON from CACHE"));
        EXPECT_EQ(run->info->getInfo(), good);
        ASSERT_TRUE(settle());
    }
    // Deep, but within the reader's limit: an ordinary document.
    server.document(inner.dump());
    // Day 20 is 14 or more days from the days used in the loop, well past the frequency of 3, so
    // this start fetches.
    start(20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(run->info->getInfo(), inner);
    EXPECT_EQ(json::parse(run->read(engine::Folder::Cache, "promoConfig.json")), inner);
}

// The same depth limit holds for the file on disk. The checks before settle() see the bundle in
// use, and the one after it sees the fetched document.
TEST_F(PromoLoaderTest, CachedDocumentNestedTooDeepFallsBackToTheBundle) {
    run->write(engine::Folder::Cache, "promoConfig.json", withSection(served, "adConfig", nestedArrays(200000)));
    start(5);
    EXPECT_TRUE(logged("Loaded JSON from BUNDLE"));
    EXPECT_TRUE(logged("nested deeper than"));
    EXPECT_EQ(run->info->getInfo(), bundle);
    ASSERT_TRUE(settle());
    EXPECT_EQ(run->info->getInfo(), served) << "the fetch replaces it";
}

TEST_F(PromoLoaderTest, DownloadsStopAtTheirCapsAndLeaveNothingInTheCache) {
    json good = served;
    good["mainmenu"]["heading"] = "the last good copy";
    run->write(engine::Folder::Cache, "promoConfig.json", good.dump());
    run->write(engine::Folder::Documents, "promodata.json", R"({"promoLastLaunch": "05", "promoFrequency": 3})");
    // Small caps keep the endless answers short. They are set before start() because that is where
    // the config is handed to the loader.
    config.documentMaxBytes = 64 * 1024;
    config.imageMaxBytes = 32 * 1024;
    using engine::net::test::Behaviour;
    server.server.route("/xp/index.php", {.body = std::string(4096, ' '), .behaviour = Behaviour::Endless});
    // The body begins with a complete PNG, so its first bytes look like a proper image and the
    // size is what has to stop it.
    server.server.route(std::string(PromoServer::kIcons) + "one.png",
                        {.body = tinyPng() + std::string(4096, '\0'), .behaviour = Behaviour::Endless});
    // Looks up run at each call, so after the second start it lists the new run's cache folder.
    auto cacheEntries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(run->files.folder(engine::Folder::Cache))) {
            names.push_back(entry.path().filename());
        }
        return names;
    };

    start(5);  // up to date: the cached document's images are checked
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.imageRequests("one.png"), 1u);
    EXPECT_TRUE(hitWith("exd", "Network error - download failed for image one.png"));
    EXPECT_EQ(run->countLogged("Network error - download failed for 'one.png'"), 1u) << "logged once";
    EXPECT_EQ(loader->imageCache().lookup("one.png").name, "defaulticon.png");
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{"promoConfig.json"}) << "nothing partial or oversized is left";

    // Day 9 is 4 days after "05", past the frequency of 3.
    start(9);  // stale: the document is fetched
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.documentRequests(), 1u);
    // 64 * 1024 is the 65536 in the message.
    EXPECT_TRUE(hitWith("exd", "Failed to get remote config: the response passed the cap of 65536 bytes"));
    // The text is also the beginning of the line logged for a failed image, so a count of 1 shows
    // besides that no image was tried after the failed document.
    EXPECT_EQ(run->countLogged("Network error - download failed"), 1u) << "one line for the document";
    EXPECT_EQ(run->read(engine::Folder::Cache, "promoConfig.json"), good.dump());
    EXPECT_EQ(run->info->getInfo(), good);
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{"promoConfig.json"});
}

TEST_F(PromoLoaderTest, IconWhoseHeaderStatesAHugeSizeIsNeverDecoded) {
    // 100 bytes that claim 65535 x 65535 pixels: decoding would ask for 17 GB.
    std::string hostile = tinyPng();
    // A PNG starts with 8 signature bytes, then 4 for the chunk length and 4 for its type, so the
    // width is at 16 and the height at 20, both big-endian. 65535 x 65535 x 4 bytes is about 17
    // GB. The explicit length 4 is needed because the literal begins with zero bytes.
    for (int i = 0; i < 2; ++i) hostile.replace(16 + 4 * i, 4, std::string("\0\0\xff\xff", 4));
    run->write(engine::Folder::Cache, "one.png", hostile);
    // A shipped file gets the same treatment as a cached one: lookup() passes it over for the
    // default icon.
    run->write(engine::Folder::Resource, "Promo/Bundle/Images/huge.png", hostile);
    run->write(engine::Folder::Cache, "promoConfig.json", served.dump());
    server.image("one.png", hostile);
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(loader->imageCache().lookup("one.png").name, "defaulticon.png");
    EXPECT_EQ(loader->imageCache().lookup("huge.png").name, "defaulticon.png");
    EXPECT_FALSE(std::filesystem::exists(run->files.folder(engine::Folder::Cache) / "one.png"))
        << "a download that is no usable image is removed";
    EXPECT_TRUE(hitWith("exd", "Network error - download failed for image one.png"));
}

// Only the document comes from the local address. It names the ordinary server as its urlBase, so
// the image is requested there, and the warning is shown exactly once.
TEST_F(PromoLoaderTest, LocalModeAsksTheDevelopmentServerAndWarns) {
    PromoServer development;
    development.document(served.dump());
    config.promoLocalMode = true;
    config.localUrlBase = development.urlBase();
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(development.documentRequests(), 1u);
    EXPECT_EQ(server.documentRequests(), 0u);
    EXPECT_EQ(server.imageRequests("one.png"), 1u) << "images still come from the document's base";
    EXPECT_EQ(warnings, std::vector<std::string>{"WARNING: PROMO LOADER IN LOCAL MODE!"});
}

TEST_F(PromoLoaderTest, WithoutTrackingIdsThereIsNoPromoAnalyticsButTheLoaderRuns) {
    // start() carries the empty ID into the new run but still hands over UA-9-9, so here the
    // missing test ID alone is enough to leave the promo client out.
    run->state.googleAnalyticsTestID.clear();
    start(5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(loader->analytics(), nullptr);
    EXPECT_EQ(run->info->getInfo(), served);
    EXPECT_TRUE(collector.arrived().empty());
}

}  // namespace
}  // namespace app::test
