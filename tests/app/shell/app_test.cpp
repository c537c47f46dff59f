// Start-up and the system events through a headless engine: what the globals hold
// after the start-up sequence and after start, resume and suspend.

#include "app/shell/app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/persistence/user_data.h"
#include "app/shell/logger.h"
#include "engine/audio/audio.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"
#include "tests/test_names.h"

namespace app {
namespace {

// Launches the app through one shared fixture, then raises system events by hand and compares the
// globals and the saved data.json with what is expected. The fixture's start() writes any earlier
// user data, fills in the launch options and only then runs start-up, because start-up reads both.
// Start-up and the start event are separate steps: sessions is 1 after the first and 2 after the
// second. The clock is pinned by the headless app, so time stamps are compared exactly. The volume
// and review suites reuse the same fixture with tables of cases.
struct Launch {
    engine::Market market = engine::Market::Google;
    engine::Platform platform = engine::Platform::Desktop;
    std::string platformVersion;
    nlohmann::json userData;  ///< data.json before the launch; null: first launch
};

class StartUp : public ::testing::Test {
protected:
    void start(const Launch& launch) {
        // The docs folder already exists, made when run_ was constructed. The unnamed stream
        // closes at the end of this statement, so the whole file is on disk before start-up reads
        // it.
        if (!launch.userData.is_null()) std::ofstream(run_.dir() / "docs" / "data.json") << launch.userData.dump();
        run_.options.market = launch.market;
        run_.options.platform = launch.platform;
        // An empty version leaves the option's own default alone instead of overwriting it with an
        // empty string.
        if (!launch.platformVersion.empty()) run_.options.platformVersion = launch.platformVersion;
        run_.start();
        // Both pointers are null until this point and refer to objects that run_ owns, so a test
        // may use them only after start().
        engine_ = &run_.engine();
        app_ = &run_.app();
    }
    nlohmann::json savedFile() const {
        // The last argument turns a parse error into a discarded value instead of an exception
        // from the parser.
        return nlohmann::json::parse(std::ifstream(run_.dir() / "docs" / "data.json"), nullptr, false);
    }

    test::HeadlessApp run_;
    engine::Engine* engine_ = nullptr;
    App* app_ = nullptr;
};

TEST_F(StartUp, FirstLaunchCountsAndTheStartEventOpensTheFirstScene) {
    start({});
    GlobalState& g = app_->state();
    EXPECT_EQ(g.Market, engine::Market::Google);
    EXPECT_EQ(g.numberOfLaunches, 1);
    EXPECT_EQ(g.sessions, 1);
    EXPECT_EQ(savedFile()["numberOfLaunches"], 0) << "the first launch writes the defaults";
    EXPECT_EQ(g.sessionTimeStamp, 1766000000);
    EXPECT_EQ(g.LOG_LEVEL, LEVELS::DEBUG) << "the desktop simulator logs at debug level";
    EXPECT_EQ(app_->widgetKit().theme().number, 7);
    EXPECT_FALSE(g.panelTimeStamp.has_value());

    engine_->raiseSystemEvent(engine::SystemEvent::Start);
    EXPECT_EQ(g.sessions, 2);
    EXPECT_EQ(engine_->scenes().currentName(), "Start");
    EXPECT_EQ(g.panelTimeStamp, 1766000000);

    engine_->raiseSystemEvent(engine::SystemEvent::Resume);
    EXPECT_EQ(g.sessions, 3);
    engine_->raiseSystemEvent(engine::SystemEvent::Suspend);
    EXPECT_EQ(savedFile()["sessions"], 3);
    EXPECT_EQ(savedFile()["numberOfLaunches"], 1);
}

// A save killed half-way leaves its temporary beside data.json; the next start-up
// removes it, and nothing else.
TEST_F(StartUp, StaleTemporariesOfASaveAreRemovedAtStartUp) {
    const auto docs = run_.dir() / "docs";
    std::ofstream(docs / ".data.json.00112233445566ff.tmp") << "half a save";
    std::ofstream(docs / "notes.tmp") << "not ours";
    // Both files get the same old time, so only their names can explain why one is removed and the
    // other stays.
    const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(docs / ".data.json.00112233445566ff.tmp", anHourAgo);
    std::filesystem::last_write_time(docs / "notes.tmp", anHourAgo);
    start({});
    EXPECT_FALSE(std::filesystem::exists(docs / ".data.json.00112233445566ff.tmp"));
    EXPECT_TRUE(std::filesystem::exists(docs / "notes.tmp"));
    EXPECT_TRUE(std::filesystem::exists(docs / "data.json"));
}

// A data.json that start-up could not read (here a FIFO, as a stand-in for any file
// that exists but cannot be read) may hold every picture: no suspend may replace it.
TEST_F(StartUp, AnUnreadableUserDataFileSurvivesEverySuspend) {
    const auto file = run_.dir() / "docs" / "data.json";
    // A plain blocking open of a FIFO waits for the other end, so start-up must get past this file
    // without hanging. The launch below has no userData, which keeps the fixture from opening the
    // file itself.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    ::testing::internal::CaptureStdout();
    start({});
    engine_->raiseSystemEvent(engine::SystemEvent::Start);
    engine_->raiseSystemEvent(engine::SystemEvent::Suspend);
    engine_->raiseSystemEvent(engine::SystemEvent::Resume);
    engine_->raiseSystemEvent(engine::SystemEvent::Suspend);
    std::string log = ::testing::internal::GetCapturedStdout();
    // This reads the type without opening the file. A save that renamed a new file over it would
    // show up here as a regular file.
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), std::filesystem::file_type::fifo);
    std::size_t first = log.find("not saving");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("not saving", first + 1), std::string::npos) << "said once per run:\n" << log;
}

// The state dump prints the globals the app hands over; a value nested without end
// (one made in memory, or any deeper than the dump's limit) is cut, not followed.
TEST_F(StartUp, TheStateDumpOfADeeplyNestedGlobalIsBounded) {
    start({});
    // Each pass of the loop wraps the value in one more array, so the 1 ends up 1,000 levels down.
    // Moving the old value in avoids copying the whole nest each time.
    nlohmann::json deep = 1;
    // Far deeper than any file may hold (256), yet shallow enough for a sanitizer build's stack.
    for (int i = 0; i < 1'000; ++i) deep = nlohmann::json::array({std::move(deep)});
    app_->state().dinosCollected = deep;
    std::string dump = engine_->stateDump().dump();
    EXPECT_LT(dump.size(), 5'000u);
    // By default dump() writes non-ASCII characters unescaped, so the ellipsis can be searched for
    // as it stands.
    EXPECT_NE(dump.find("\u2026"), std::string::npos) << "the cut is marked";
}

// A state file streams the drawings record by record, yet reads exactly as the dump
// of the whole tree: same text, byte for byte.
TEST_F(StartUp, AStateFileWithDrawingsIsTheTextOfTheWholeTree) {
    start({});
    using Type = DrawingRecord::Type;
    auto& drawings = app_->state().drawData;
    drawings[2] = {{.type = Type::Circle, .x = 10.25, .y = 20.5, .radius = 2.5, .fill = {0.1, 0.2, 0.3}},
                   {.type = Type::Line, .startX = 10.25, .startY = 20.5, .endX = 13, .endY = 19.125, .strokeWidth = 5,
                    .fill = {1, 0.5, 0}}};
    drawings[10] = {{.type = Type::Circle, .x = 1e-7, .y = 300, .radius = 8, .fill = {0, 0, 1}}};
    drawings[1] = {};
    const std::filesystem::path file = run_.dir() / "state.json";
    ASSERT_TRUE(engine_->writeStateFile(file));
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    nlohmann::json whole = engine_->stateDump();
    EXPECT_FALSE(whole["globals"].contains("drawData")) << "streamed, not built";
    whole["globals"]["drawData"] = app_->userData().document()["drawData"];
    EXPECT_EQ(written, whole.dump(2) + "\n");
}

TEST_F(StartUp, ANoneStoreIsGooglePlay) {
    start({.market = engine::Market::None});
    EXPECT_EQ(app_->state().Market, engine::Market::Google);
}

struct VolumeCase {
    bool music;
    bool sound;
};

class StartUpVolumes : public StartUp, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(StartUpVolumes, SettingsSilenceTheirChannelsFromStartUpOn) {
    start({.userData = {{"musicSetting", GetParam().music}, {"soundSetting", GetParam().sound}}});
    engine::audio::Audio& audio = engine_->audio();
    // Channel 1 carries the music and the channels from 2 up carry sounds. With music off and
    // sound on, channel 1 must be at 0 and the others at 1. Channels count from 1, hence the
    // inclusive loop bound.
    EXPECT_EQ(audio.volume(1), GetParam().music ? 1.0f : 0.0f);
    for (int channel = 2; channel <= audio.channelCount(); ++channel) {
        EXPECT_EQ(audio.volume(channel), GetParam().sound ? 1.0f : 0.0f) << "channel " << channel;
    }
}

// All four combinations are listed, so settings applied to each other's channels would fail the
// two mixed rows.
INSTANTIATE_TEST_SUITE_P(Settings, StartUpVolumes,
                         ::testing::Values(VolumeCase{true, true}, VolumeCase{false, true}, VolumeCase{true, false},
                                           VolumeCase{false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.music ? "musicOn" : "musicOff") + (testCase.param.sound ? "_soundOn" : "_soundOff"); });

struct ReviewLaunch {
    engine::Platform platform;
    const char* version;
    std::int64_t storedSessions;  ///< the start event adds one
    bool prompt;
};

class StartUpReview : public StartUp, public ::testing::WithParamInterface<ReviewLaunch> {};

TEST_P(StartUpReview, TheStartEventDecidesTheIosReviewPrompt) {
    const ReviewLaunch& c = GetParam();
    // The designated names must keep the order in which Launch declares its fields, or this does
    // not compile.
    start({.platform = c.platform, .platformVersion = c.version, .userData = {{"sessions", c.storedSessions}}});
    engine_->raiseSystemEvent(engine::SystemEvent::Start);
    EXPECT_EQ(app_->state().shouldPromptForIosReview, c.prompt);
}

// Only the first row prompts. Each other row changes one thing about it: the stored session count,
// the iOS version or the platform. The session count in the name keeps the two iOS 10.3 rows
// apart, since test names must be unique.
INSTANTIATE_TEST_SUITE_P(Launches, StartUpReview,
                         ::testing::Values(ReviewLaunch{engine::Platform::IOS, "10.3", 5, true},
                                           ReviewLaunch{engine::Platform::IOS, "10.3", 14, false},
                                           ReviewLaunch{engine::Platform::IOS, "9.3.5", 5, false},
                                           ReviewLaunch{engine::Platform::Android, "10.3", 5, false}),
                         [](const auto& testCase) { return std::string(engine::name(testCase.param.platform)) + "_" + test_names::readable(testCase.param.version) + "_sessions" + std::to_string(testCase.param.storedSessions); });

}  // namespace
}  // namespace app
