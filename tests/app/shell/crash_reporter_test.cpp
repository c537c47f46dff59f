// The crash report: message shortening, value encoding, and the request as the
// error-report server receives it.

#include "app/shell/crash_reporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/anim/timers.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"
#include "engine/sys/native.h"
#include "tests/app/shell/headless_app.h"
#include "tests/engine/net/local_http_server.h"
#include "tests/test_names.h"

namespace app {
namespace {

// Tests the crash report first as text, then as a real request. Tables and direct calls pin down
// the shortening, the encoding and the URL. After that a headless app, whose settings name a local
// HTTP server as the report address, is given errors, and the tests compare what the server
// received. Reports need engine frames to go out, so each of those tests runs frames through
// waitForReports() before it looks at the requests.
struct Shortening {
    const char* message;
    const char* expected;
};

class ShortenTest : public ::testing::TestWithParam<Shortening> {};

TEST_P(ShortenTest, KeepsFileLineAndText) { EXPECT_EQ(shortenErrorMessage(GetParam().message), GetParam().expected); }

// Backslashes and slashes both end a folder name. In the last row the cut falls at the last slash
// of the whole message, so the first file name and its line number go too.
INSTANTIATE_TEST_SUITE_P(
    Messages, ShortenTest,
    ::testing::Values(Shortening{"C:\\Users\\dev\\builds\\app\\main.cpp:12: boom", "main.cpp:12: boom"},
                      Shortening{"/work/main/app/shell/app.cpp:40: Invalid log level", "app.cpp:40: Invalid log level"},
                      Shortening{"no path in this message", "no path in this message"},
                      Shortening{"main.cpp:3: bare file", "main.cpp:3: bare file"},
                      Shortening{"/a/b/x.cpp:7: see /c/d/x.cpp too", "x.cpp too"}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, testCase.param.message); });

struct Encoding {
    const char* value;
    const char* encoded;
};

class EncodeTest : public ::testing::TestWithParam<Encoding> {};

TEST_P(EncodeTest, EncodesAsTheServerExpects) { EXPECT_EQ(encodeReportValue(GetParam().value), GetParam().encoded); }

// A space becomes a plus sign and a newline becomes an encoded CR LF pair. A backslash turns into
// a hyphen, which is itself encoded, so C:\x ends as C%3A%2Dx. Dots stay as they are, and é is
// encoded as its two UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Values, EncodeTest,
                         ::testing::Values(Encoding{"a-b c\n", "a%2Db+c%0D%0A"}, Encoding{"C:\\x", "C%3A%2Dx"},
                                           Encoding{"v1.2 ok", "v1.2+ok"}, Encoding{"", ""},
                                           Encoding{"100%&=?", "100%25%26%3D%3F"},
                                           Encoding{"é", "%C3%A9"}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, testCase.param.value); });

TEST(CrashReport, VersionLosesItsDots) { EXPECT_EQ(versionWithoutDots("1.2.3"), "123"); }

TEST(CrashReport, UrlKeysInOrderWithFallbacks) {
    // The facts are given by position. The four empty ones show the fallbacks: unknown for en, N/A
    // for md, and 0 for both plv and cv.
    CrashFacts facts{"google", "com.x.y", "", "2.0.1", "", "Android", "", "", "arm64"};
    EXPECT_EQ(crashReportUrl("http://h/xp/errorhandler.php", facts, "x.cpp:1: bad thing", "#0 f\n"),
              "http://h/xp/errorhandler.php?m=google&pn=com.x.y&en=unknown&v=201&e=x.cpp%3A1%3A+bad+thing"
              "&s=%230+f%0D%0A&md=N%2FA&pln=Android&plv=0&cv=0&a=arm64");
}

// A headless app whose error reports go to a server on this machine.
class CrashReporterRun : public ::testing::Test {
protected:
    void SetUp() override {
        server_.route("/xp/errorhandler.php", {.status = 200, .body = "ok"});
        std::filesystem::path settings = run_.dir() / "settings.json";
        // Start-up reads this file, so it must be complete before run_.start(); the server already
        // exists and can give its address.
        std::ofstream(settings) << nlohmann::json{{"appVersion", "1.4.2"},
                                                  {"packageName", "com.example.crash"},
                                                  {"errorReportUrl", server_.url("/xp/errorhandler.php")}}
                                       .dump();
        run_.options.settingsFile = settings;
        run_.options.platform = engine::Platform::Android;
        run_.options.model = "Pixel 7";
        run_.options.platformVersion = "13";
        run_.options.build = "TQ3A";
        run_.options.architecture = "arm64";
        run_.options.market = engine::Market::None;
        run_.start();
        engine_ = &run_.engine();
    }
    // Runs frames until the server has `count` reports (bounded, not timed).
    std::vector<engine::net::test::ServedRequest> waitForReports(std::size_t count) {
        // The sleep gives the server real time to answer, since frames advance only the engine's
        // virtual clock. After 2,000 passes the loop gives up and returns what has arrived, so
        // callers check the count themselves.
        for (int i = 0; i < 2000 && server_.arrivals("/xp/errorhandler.php") < count; ++i) {
            engine_->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Ten more frames give a surplus report the chance to show itself, which is what makes the
        // checks for exactly one request meaningful.
        for (int i = 0; i < 10; ++i) engine_->frame();
        return server_.requests();
    }

    // Declared before run_ so that it is destroyed after the app and the engine, which may still
    // be talking to it.
    engine::net::test::LocalHttpServer server_;
    test::HeadlessApp run_;
    engine::Engine* engine_ = nullptr;
};

TEST_F(CrashReporterRun, ServerReceivesTheReportByteForByte) {
    // The stack trace is whatever the throw site had; catch the one the reporter saw.
    std::string stack;
    // The stack differs from run to run, so the expected URL is built from the one captured here.
    // Returning false still lets the report go out, as the single request below shows.
    engine_->errors().addListener([&](const engine::UnhandledError& e) {
        stack = e.stackTrace;
        return false;
    });
    try {
        throw std::runtime_error("C:\\dev\\builds\\a1\\board.cpp:88: nil value");
    } catch (...) {
        // current_exception() yields the exception only while it is being handled, so the report
        // is made inside the catch block.
        engine_->errors().report(std::current_exception(), "timer");
    }
    auto requests = waitForReports(1);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_FALSE(stack.empty());
    // The path is cut from the message, version 1.4.2 arrives as 142, and the None store arrives
    // as google.
    EXPECT_EQ(requests[0].target,
              "/xp/errorhandler.php?m=google&pn=com.example.crash&en=coloring&v=142&e=board.cpp%3A88%3A+nil+value&s=" +
                  encodeReportValue(stack) + "&md=Pixel+7&pln=Android&plv=13&cv=TQ3A&a=arm64");

    // The alert tells the user, with one button.
    const auto& recorded = engine_->native().recorded();
    auto alert = std::find_if(recorded.begin(), recorded.end(),
                              [](const engine::Recorded& r) { return r.call == engine::NativeCall::Alert; });
    ASSERT_NE(alert, recorded.end());
    EXPECT_EQ(alert->arguments.size(), 3u);
}

TEST_F(CrashReporterRun, AThrowingTimerIsReportedWithItsStackAndTheAppGoesOn) {
    // Nothing is thrown yet: the frames run by waitForReports() first bring the timer due and then
    // carry the report out.
    engine_->timers().after(10, [] { throw engine::ProgrammingError("the board lost its picture"); });
    auto requests = waitForReports(1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string& target = requests[0].target;
    EXPECT_NE(target.find("&e=crash%5Freporter%5Ftest.cpp%3A"), std::string::npos) << target;
    auto s = target.find("&s=");
    auto md = target.find("&md=");
    ASSERT_NE(s, std::string::npos);
    // The key itself takes three characters, so md would sit exactly at s + 3 if the trace were
    // empty.
    EXPECT_GT(md, s + 3) << "the stack trace is not empty";
    int fired = 0;
    // A timer that still fires after the throw shows that the frame loop survived it.
    engine_->timers().after(0, [&] { ++fired; });
    engine_->frame();
    EXPECT_EQ(fired, 1);
}

TEST_F(CrashReporterRun, AFailingReportIsOnlyLogged) {
    // Setting the same path again replaces the 200 answer that SetUp() installed.
    server_.route("/xp/errorhandler.php", {.status = 500, .body = "down"});
    engine_->errors().report(std::make_exception_ptr(std::runtime_error("x")), "frame");
    auto requests = waitForReports(1);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(server_.arrivals("/xp/errorhandler.php"), 1u) << "a failed report is not retried";
}

}  // namespace
}  // namespace app
