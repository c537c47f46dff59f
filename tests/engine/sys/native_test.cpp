/*
 * Checks that the desktop's native services, run headless, write down what was asked of them. The
 * tests call a service and then read recorded(), whose entries hold the kind of call, its
 * arguments as text and an outcome. Entries keep the order of the calls, so they are looked up by
 * index.
 */
#include "engine/platform/native_desktop.h"

#include <gtest/gtest.h>

#include <ostream>
#include "tests/test_names.h"

namespace engine {
namespace {

class HeadlessNative : public ::testing::Test {
protected:
    // Must stay above `native`, which takes it in its constructor: members are built in this order
    // and destroyed in reverse.
    UnhandledErrors errors;
    DesktopNativeServices native{RunMode::Headless, errors};
};

TEST_F(HeadlessNative, AlertsAreRecordedAndNeverAnswered) {
    int calls = 0;
    native.showAlert("Oops", "Something broke", {"OK", "Report"}, [&](int) { ++calls; });
    native.showAlert("Empty", "", {}, [&](int) { ++calls; });
    // Polling twice would also catch an answer put off until a later round.
    native.poll();
    native.poll();
    EXPECT_EQ(calls, 0);
    // Asserted rather than expected, since the entries are indexed next and a short list would be
    // read out of range.
    ASSERT_EQ(native.recorded().size(), 2u);
    const Recorded& first = native.recorded()[0];
    EXPECT_EQ(first.call, NativeCall::Alert);
    EXPECT_EQ(first.arguments, (std::vector<std::string>{"Oops", "Something broke", "OK", "Report"}));
    EXPECT_EQ(first.outcome, NativeOutcome::Recorded);
    // An alert needs a way out; without buttons it gets "OK".
    EXPECT_EQ(native.recorded()[1].arguments, (std::vector<std::string>{"Empty", "", "OK"}));
}

struct UrlCase {
    std::string url;
    // The expected return value of openUrl(), which also decides between Recorded and Refused.
    bool opens;
};

// gtest picks this up to print the parameter; the quotes keep the empty URL visible.
void PrintTo(const UrlCase& c, std::ostream* out) { *out << "'" << c.url << "'"; }

class UrlSchemes : public HeadlessNative, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlSchemes, OnlyWebAndMailLinksWouldOpen) {
    EXPECT_EQ(native.openUrl(GetParam().url), GetParam().opens);
    // A refused link leaves an entry too, so the count is 1 in both cases.
    ASSERT_EQ(native.recorded().size(), 1u);
    EXPECT_EQ(native.recorded()[0].call, NativeCall::OpenUrl);
    EXPECT_EQ(native.recorded()[0].arguments, std::vector<std::string>{GetParam().url});
    EXPECT_EQ(native.recorded()[0].outcome, GetParam().opens ? NativeOutcome::Recorded : NativeOutcome::Refused);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlSchemes,
                         ::testing::Values(UrlCase{"https://example.org/privacy?l=de", true},
                                           UrlCase{"http://example.org", true},
                                           UrlCase{"HTTPS://EXAMPLE.ORG", true},
                                           UrlCase{"mailto:help@example.org", true},
                                           UrlCase{"market://details?id=com.example.app", false},
                                           UrlCase{"itms-apps://itunes.apple.com/app/id1", false},
                                           UrlCase{"file:///etc/passwd", false},
                                           UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"/home/user/.bashrc", false},
                                           UrlCase{"example.org/no-scheme", false},
                                           UrlCase{"", false},
                                           UrlCase{"https", false}),
                         [](const auto& testCase) { return test_names::readable(testCase.param.url); });

TEST_F(HeadlessNative, StandInServicesRecordWhatWasAsked) {
    native.showStorePage("com.example.colouring", Market::Google);
    native.requestReview();
    native.setStatusBar(StatusBar::Hidden);
    native.setImmersiveMode(ImmersiveMode::Sticky);
    const auto& calls = native.recorded();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, NativeCall::StorePage);
    // Enum arguments are recorded as lower-case words: Market::Google becomes "google".
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"com.example.colouring", "google"}));
    EXPECT_EQ(calls[1].call, NativeCall::ReviewPrompt);
    EXPECT_TRUE(calls[1].arguments.empty());
    EXPECT_EQ(calls[2].call, NativeCall::StatusBar);
    EXPECT_EQ(calls[2].arguments, std::vector<std::string>{"hidden"});
    EXPECT_EQ(calls[3].call, NativeCall::Immersive);
    EXPECT_EQ(calls[3].arguments, std::vector<std::string>{"sticky"});
    for (const auto& call : calls) EXPECT_EQ(call.outcome, NativeOutcome::Recorded);
}

}  // namespace
}  // namespace engine
