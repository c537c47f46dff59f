#include "engine/platform/native_desktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "engine/sys/store_service.h"
#include "tests/test_names.h"

namespace engine {
namespace {

class HeadlessNative : public ::testing::Test {
protected:
    UnhandledErrors errors;
    DesktopNativeServices native{RunMode::Headless, errors};
};

TEST_F(HeadlessNative, AlertsAreRecordedAndNeverAnswered) {
    int calls = 0;
    native.showAlert("Oops", "Something broke", {"OK", "Report"}, [&](int) { ++calls; });
    native.showAlert("Empty", "", {}, [&](int) { ++calls; });
    native.poll();
    native.poll();
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(native.recorded().size(), 2u);
    const Recorded& first = native.recorded()[0];
    EXPECT_EQ(first.call, NativeCall::Alert);
    EXPECT_EQ(first.arguments, (std::vector<std::string>{"Oops", "Something broke", "OK", "Report"}));
    EXPECT_EQ(first.outcome, NativeOutcome::Recorded);
    // An alert needs a way out; without buttons it gets "OK".
    EXPECT_EQ(native.recorded()[1].arguments, (std::vector<std::string>{"Empty", "", "OK"}));
}

/// Where openUrl sends a link.
enum class Goes { Browser, Store, Refused };

struct UrlCase {
    std::string url;
    Goes goes;
};

void PrintTo(const UrlCase& c, std::ostream* out) { *out << "'" << c.url << "'"; }

class UrlSchemes : public HeadlessNative, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(UrlSchemes, WebAndMailLinksGoToTheBrowserStoreLinksToTheStoreTheRestNowhere) {
    const Goes goes = GetParam().goes;
    EXPECT_EQ(native.openUrl(GetParam().url), goes != Goes::Refused);
    ASSERT_EQ(native.recorded().size(), 1u);
    EXPECT_EQ(native.recorded()[0].call, goes == Goes::Store ? NativeCall::StoreLink : NativeCall::OpenUrl);
    EXPECT_EQ(native.recorded()[0].arguments, std::vector<std::string>{GetParam().url});
    EXPECT_EQ(native.recorded()[0].outcome, goes == Goes::Refused ? NativeOutcome::Refused : NativeOutcome::Recorded);
}

INSTANTIATE_TEST_SUITE_P(Table, UrlSchemes,
                         ::testing::Values(UrlCase{"https://example.org/privacy?l=de", Goes::Browser},
                                           UrlCase{"http://example.org", Goes::Browser},
                                           UrlCase{"HTTPS://EXAMPLE.ORG", Goes::Browser},
                                           UrlCase{"mailto:help@example.org", Goes::Browser},
                                           UrlCase{"market://details?id=com.example.app", Goes::Store},
                                           UrlCase{"itms-apps://itunes.apple.com/app/id1", Goes::Store},
                                           UrlCase{"amzn://apps/android?p=com.example.app", Goes::Store},
                                           UrlCase{"MARKET://details?id=com.example.app", Goes::Store},
                                           UrlCase{"marketplace://details?id=x", Goes::Refused},
                                           UrlCase{"intent://details#Intent;scheme=market;end", Goes::Refused},
                                           UrlCase{"file:///etc/passwd", Goes::Refused},
                                           UrlCase{"javascript:alert(1)", Goes::Refused},
                                           UrlCase{"/home/user/.bashrc", Goes::Refused},
                                           UrlCase{"example.org/no-scheme", Goes::Refused},
                                           UrlCase{"", Goes::Refused},
                                           UrlCase{"market", Goes::Refused},
                                           UrlCase{"https", Goes::Refused}),
                         [](const auto& testCase) { return test_names::readable(testCase.param.url); });

TEST_F(HeadlessNative, StandInServicesRecordWhatWasAsked) {
    native.showStorePage("com.example.colouring", Market::Google);
    native.requestReview();
    native.setStatusBar(StatusBar::Hidden);
    native.setImmersiveMode(ImmersiveMode::Sticky);
    const auto& calls = native.recorded();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, NativeCall::StorePage);
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"com.example.colouring", "google"}));
    EXPECT_EQ(calls[1].call, NativeCall::ReviewPrompt);
    EXPECT_TRUE(calls[1].arguments.empty());
    EXPECT_EQ(calls[2].call, NativeCall::StatusBar);
    EXPECT_EQ(calls[2].arguments, std::vector<std::string>{"hidden"});
    EXPECT_EQ(calls[3].call, NativeCall::Immersive);
    EXPECT_EQ(calls[3].arguments, std::vector<std::string>{"sticky"});
    for (const auto& call : calls) EXPECT_EQ(call.outcome, NativeOutcome::Recorded);
}

/// A store that reports what it was given and answers as told.
class FakeStore : public StoreService {
public:
    FakeStore(std::vector<std::string>& links, NativeOutcome answer) : links_(links), answer_(answer) {}
    NativeOutcome open(std::string_view link) override {
        links_.emplace_back(link);
        return answer_;
    }

private:
    std::vector<std::string>& links_;
    NativeOutcome answer_;
};

TEST(NativeStore, StoreLinksReachTheStoreServiceAndItsAnswerIsKept) {
    UnhandledErrors errors;
    for (NativeOutcome answer : {NativeOutcome::Done, NativeOutcome::Failed}) {
        std::vector<std::string> links;
        DesktopNativeServices native(RunMode::Windowed, errors, nullptr, std::make_unique<FakeStore>(links, answer));
        EXPECT_EQ(native.openUrl("market://details?id=com.example.app"), answer == NativeOutcome::Done);
        EXPECT_FALSE(native.openUrl("intent://details#Intent;end"));
        EXPECT_EQ(links, std::vector<std::string>{"market://details?id=com.example.app"})
            << "a refused scheme never reaches the store";
        ASSERT_EQ(native.recorded().size(), 2u);
        EXPECT_EQ(native.recorded()[0].call, NativeCall::StoreLink);
        EXPECT_EQ(native.recorded()[0].outcome, answer);
        EXPECT_EQ(native.recorded()[1].outcome, NativeOutcome::Refused);
    }
}

}  // namespace
}  // namespace engine
