/*
 * Checks how parseLaunchOptions turns arguments into LaunchOptions or into an error that names the
 * culprit. Two tables drive most of it: each good line carries a function that edits default
 * options into the expected ones, and each bad line carries text its error must contain. The
 * remaining tests cover the defaults, the argc and argv form, the usage text and the refusal of a
 * failed Result to give a value. A new option needs rows in both tables and an entry in the usage
 * list.
 */
#include "engine/sys/launch_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include "tests/test_names.h"

namespace engine {
namespace {

// Takes a vector so that tests can pass a braced list, then hands it on as a span. The span only
// borrows the vector, which lives until the call returns.
Result<LaunchOptions> parse(const std::vector<std::string_view>& arguments) {
    return parseLaunchOptions(std::span<const std::string_view>(arguments));
}

// Brackets show where each argument begins and ends, which matters for empty ones or ones with
// spaces.
void printArguments(const std::vector<std::string_view>& arguments, std::ostream* out) {
    for (auto argument : arguments) *out << "[" << argument << "] ";
}

// Supplies the text from which the table's test names are made, one space after each argument.
std::string joined(const std::vector<std::string_view>& arguments) {
    std::string text;
    for (auto argument : arguments) text += std::string(argument) + " ";
    return text;
}

TEST(LaunchOptions, NoArgumentsGiveTheDefaults) {
    auto parsed = parse({});
    ASSERT_TRUE(parsed) << parsed.error();
    const LaunchOptions& options = parsed.value();
    EXPECT_EQ(options.mode, RunMode::Windowed);
    EXPECT_EQ(options.screen, (PixelSize{1136, 640}));
    EXPECT_EQ(options.market, Market::Google);
    EXPECT_EQ(options.platform, Platform::Desktop);
    EXPECT_EQ(options.runAs, RunAs::Simulator);
    EXPECT_EQ(options.safeArea, SafeArea{});
    // Absent is not the same as zero: "--now 0" gives a present value of 0.0, as the table below
    // checks.
    EXPECT_FALSE(options.nowEpochSeconds);
    EXPECT_FALSE(options.locale);
    EXPECT_FALSE(options.documents);
    EXPECT_FALSE(options.helpRequested);
}

struct GoodLine {
    std::vector<std::string_view> arguments;
    // Names only the fields that the line should change; all others are expected to keep their
    // defaults.
    std::function<void(LaunchOptions&)> expect;  ///< turns the defaults into the expected options
};

// Found by GoogleTest through the type's namespace; prints the arguments only, as the function has
// no useful text form.
void PrintTo(const GoodLine& line, std::ostream* out) { printArguments(line.arguments, out); }

class GoodLaunchLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLaunchLine, ParsesToTheExpectedOptions) {
    auto parsed = parse(GetParam().arguments);
    ASSERT_TRUE(parsed) << parsed.error();
    // Starting from the defaults and comparing the whole struct also catches an option that
    // changes a field it should not touch.
    LaunchOptions expected;
    GetParam().expect(expected);
    EXPECT_TRUE(parsed.value() == expected);
}

// Several rows mark the edge of what is accepted, with the refused neighbour in the bad table:
// 640x640 passes but 639x640 fails, and --now takes 253402300799 but not 253402300800. Locales may
// use "_" or "-" between their parts. Safe-area values may have decimals, as 44.5 does. --device
// and --simulator set the same field, so the later one wins.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodLaunchLine,
    ::testing::Values(
        GoodLine{{"--headless", "--script", "run.txt"},
                 [](LaunchOptions& o) {
                     // The two options are independent: --script sets only the path, and headless
                     // mode comes from its own flag.
                     o.mode = RunMode::Headless;
                     o.script = "run.txt";
                 }},
        GoodLine{{"--resources", "/r", "--documents", "/d", "--cache", "/c", "--temp", "/t", "--settings", "s.json"},
                 [](LaunchOptions& o) {
                     o.resources = "/r";
                     o.documents = "/d";
                     o.cache = "/c";
                     o.temporary = "/t";
                     // The settings path is kept as written, relative here, rather than being
                     // joined to the resource folder.
                     o.settingsFile = "s.json";
                 }},
        GoodLine{{"--screen", "2048x1536"}, [](LaunchOptions& o) { o.screen = {2048, 1536}; }},
        GoodLine{{"--start-scene", "LevelScene"}, [](LaunchOptions& o) { o.startScene = "LevelScene"; }},
        GoodLine{{"--now", "1700000000.25"}, [](LaunchOptions& o) { o.nowEpochSeconds = 1700000000.25; }},
        GoodLine{{"--now", "0"}, [](LaunchOptions& o) { o.nowEpochSeconds = 0.0; }},
        GoodLine{{"--now", "253402300799"}, [](LaunchOptions& o) { o.nowEpochSeconds = 253402300799.0; }},
        GoodLine{{"--screen", "640x640"}, [](LaunchOptions& o) { o.screen = {640, 640}; }},
        GoodLine{{"--locale", "de_AT"}, [](LaunchOptions& o) { o.locale = "de_AT"; }},
        GoodLine{{"--locale", "zh-Hant-TW"}, [](LaunchOptions& o) { o.locale = "zh-Hant-TW"; }},
        GoodLine{{"--market", "amazon"}, [](LaunchOptions& o) { o.market = Market::Amazon; }},
        GoodLine{{"--market", "none"}, [](LaunchOptions& o) { o.market = Market::None; }},
        GoodLine{{"--platform", "ios", "--platform-version", "10.3", "--model", "iPad7,5"},
                 [](LaunchOptions& o) {
                     // Platform, version and model are stored separately; parsing does not derive
                     // one from another.
                     o.platform = Platform::IOS;
                     o.platformVersion = "10.3";
                     o.model = "iPad7,5";
                 }},
        GoodLine{{"--device-id", "0123456789abcdef", "--arch", "arm64", "--build", "2018.3326"},
                 [](LaunchOptions& o) {
                     o.deviceId = "0123456789abcdef";
                     o.architecture = "arm64";
                     o.build = "2018.3326";
                 }},
        GoodLine{{"--safe-area", "0,44,21,44.5"}, [](LaunchOptions& o) { o.safeArea = {0, 44, 21, 44.5f}; }},
        GoodLine{{"--device"}, [](LaunchOptions& o) { o.runAs = RunAs::Device; }},
        GoodLine{{"--device", "--simulator"}, [](LaunchOptions& o) { o.runAs = RunAs::Simulator; }},
        GoodLine{{"--help"}, [](LaunchOptions& o) { o.helpRequested = true; }},
        // The "=" spelling, and a repeated option keeping its last value.
        GoodLine{{"--screen=960x640", "--market=apple", "--market", "samsung"},
                 [](LaunchOptions& o) {
                     // Traced: --market=apple sets Apple first, then the separate "samsung"
                     // replaces it, so both spellings write the same field.
                     o.screen = {960, 640};
                     o.market = Market::Samsung;
                 }}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, joined(testCase.param.arguments)); });

struct BadLine {
    std::vector<std::string_view> arguments;
    // Usually the option itself, but a few rows ask for part of the explanation, such as
    // "landscape only", to tell one reason for refusal from another.
    std::string_view mentioned;  ///< the message must name this
};

void PrintTo(const BadLine& line, std::ostream* out) { printArguments(line.arguments, out); }

class BadLaunchLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLaunchLine, FailsNamingTheOption) {
    auto parsed = parse(GetParam().arguments);
    // Stops here if parsing succeeded, because the next line reads an error that only a failed
    // result has.
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(GetParam().mentioned), std::string::npos) << parsed.error();
}

// An option that takes a value fails when none follows, when the next argument is another option,
// as in "--script --headless", or when nothing stands after "=". A flag such as --headless refuses
// a value. Numbers must be used up to their end, so "12abc" and "1136x640x2" fail, and a screen
// side must be positive and within a limit that 99999 exceeds. Market names are case-sensitive:
// "Google" fails. A safe area needs exactly four numbers, none negative.
INSTANTIATE_TEST_SUITE_P(Table, BadLaunchLine,
                         ::testing::Values(BadLine{{"--frobnicate"}, "--frobnicate"},
                                           BadLine{{"stray.txt"}, "stray.txt"},
                                           BadLine{{"-h"}, "-h"},
                                           BadLine{{"--script"}, "--script"},
                                           BadLine{{"--script", "--headless"}, "--script"},
                                           BadLine{{"--documents="}, "--documents"},
                                           BadLine{{"--headless=yes"}, "--headless"},
                                           BadLine{{"--screen", "1136"}, "--screen"},
                                           BadLine{{"--screen", "0x640"}, "--screen"},
                                           BadLine{{"--screen", "-5x640"}, "--screen"},
                                           BadLine{{"--screen", "1136x640x2"}, "--screen"},
                                           BadLine{{"--screen", "99999x640"}, "--screen"},
                                           BadLine{{"--screen", "640x1136"}, "landscape only"},
                                           BadLine{{"--screen", "639x640"}, "portrait"},
                                           BadLine{{"--now", "yesterday"}, "--now"},
                                           BadLine{{"--now", "-1"}, "--now"},
                                           BadLine{{"--now", "inf"}, "--now"},
                                           BadLine{{"--now", "12abc"}, "--now"},
                                           BadLine{{"--now", "1e300"}, "beyond the clock's range"},
                                           BadLine{{"--now", "253402300800"}, "beyond the clock's range"},
                                           BadLine{{"--market", "steam"}, "--market"},
                                           BadLine{{"--market", "Google"}, "--market"},
                                           BadLine{{"--platform", "windows"}, "--platform"},
                                           BadLine{{"--locale", "de_AT&x=1"}, "--locale"},
                                           BadLine{{"--locale", "d"}, "--locale"},
                                           BadLine{{"--build", "abc"}, "--build"},
                                           BadLine{{"--safe-area", "1,2,3"}, "--safe-area"},
                                           BadLine{{"--safe-area", "1,2,3,-4"}, "--safe-area"},
                                           BadLine{{"--safe-area", "1,2,x,4"}, "--safe-area"},
                                           // A good option before a bad one does not hide it.
                                           BadLine{{"--headless", "--now", "soon"}, "--now"}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, joined(testCase.param.arguments)); });

TEST(LaunchOptions, ReadsMainsArgumentsAfterTheProgramName) {
    const char* argv[] = {"colouring-book", "--headless", "--screen", "480x320"};
    // The count includes the program name, as in main. It must be skipped, because a bare word
    // such as "colouring-book" would otherwise be refused like "stray.txt" above.
    auto parsed = parseLaunchOptions(4, argv);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed.value().mode, RunMode::Headless);
    EXPECT_EQ(parsed.value().screen, (PixelSize{480, 320}));
}

TEST(LaunchOptions, UsageListsEveryOption) {
    // The program name is passed in, so the usage text does not depend on how the test binary is
    // called.
    std::string usage = launchUsage("colouring-book");
    // The list is written out by hand, so a new option is checked only once it is added here.
    for (std::string_view option :
         {"--headless", "--script", "--start-scene", "--resources", "--documents", "--cache", "--temp", "--settings", "--screen",
          "--now", "--locale", "--market", "--platform", "--platform-version", "--model", "--device-id", "--arch",
          "--build", "--safe-area", "--simulator", "--device", "--help"}) {
        // Only the presence of the name is checked, which leaves the order and wording of the help
        // free to change.
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(LaunchOptions, AFailedResultRefusesItsValue) {
    auto parsed = parse({"--bogus"});
    // Reading the value of a failed parse throws instead of returning default options, so callers
    // must test the result first, as the tests above do with ASSERT_TRUE.
    EXPECT_THROW(parsed.value(), ProgrammingError);
}

}  // namespace
}  // namespace engine
