/*
 * Drives a logger whose output goes to a callback instead of the console, and compares the exact
 * text that arrives. The fixture collects each write, and its single() takes the one expected text
 * out and empties the list, so tests can make several calls in a row. Expected locations come from
 * the source line of the log call itself, so a call and the place or line number recorded with it
 * must stay on one line. Levels set in a test last until that test ends. The helpers that shorten
 * paths and function signatures are also called directly, with tables of inputs and results.
 */
#include "app/shell/logger.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/core/errors.h"

namespace app {

// Named callers outside the anonymous namespace, so their function name is known text.
namespace logger_site {

// Returns the line the logger should report, which holds only while both statements share it. The
// message is at debug level, so the caller has to open that level first.
int logMarket(const Logger& logger) { logger.debug("App", "Market:", "google"); return __LINE__; }

}  // namespace logger_site

namespace {

const engine::SourcePlace kNamespaceScope = engine::SourcePlace::here();

using L = LEVELS;

std::string locationText(engine::SourcePlace where) {
    std::string_view function = plainFunctionName(where.functionName());
    return " (" + std::string(where.fileName()) + ":" + std::string(function.empty() ? "???" : function) + ":" +
           std::to_string(where.line()) + ")";
}

// Table identities are addresses; tests compare everything else byte for byte.
std::string withoutIdentities(const std::string& text) {
    // Turns "table: 0x7f3a {" into "table: ID {", so the layout can be compared although the
    // address differs from run to run.
    return std::regex_replace(text, std::regex("table: 0x[0-9a-f]+"), "table: ID");
}

// Each test gets a new fixture, and with it a logger at its default level and an empty list of
// writes.
class LoggerTest : public ::testing::Test {
protected:
    // The one console text written since the last call; fails unless there was exactly one.
    std::string single() {
        // An EXPECT, because ASSERT cannot be used in a function that returns a value; the next
        // line therefore has to cope with an empty list.
        EXPECT_EQ(writes.size(), 1u);
        std::string text = writes.empty() ? "" : writes.back();
        writes.clear();
        return text;
    }

    std::vector<std::string> writes;
    // Copies the text into a string, so it can be read after the logging call has returned.
    Logger logger{[this](std::string_view text) { writes.emplace_back(text); }};
};

// Each branch logs and records its location on the same line.
engine::SourcePlace logMarketAt(const Logger& logger, int level) {
    // The place is returned whether or not the level let the message through. DUMP has no case of
    // its own and is handled by the default branch.
    switch (level) {
        case L::ERROR: logger.error("App", "Market:", "google"); return engine::SourcePlace::here();
        case L::WARNING: logger.warning("App", "Market:", "google"); return engine::SourcePlace::here();
        case L::LOG: logger.log("App", "Market:", "google"); return engine::SourcePlace::here();
        case L::DEBUG: logger.debug("App", "Market:", "google"); return engine::SourcePlace::here();
        default: logger.dump("App", "Market:", "google"); return engine::SourcePlace::here();
    }
}

TEST_F(LoggerTest, EachLevelFramesTheMessageWithItsPrefixAndSuffix) {
    const std::string stars(47, '*');
    const std::string dashes(47, '-');
    struct Case {
        int level;
        std::string prefix;
        std::string suffix;
    };
    // For errors and warnings the suffix holds a line break and the closing rule, so the location
    // stays on the message's line, between the two rules.
    const Case cases[] = {
        {L::ERROR, "/ERR:   " + stars + "\n/ERR:   ", "\n/ERR:   " + stars},
        {L::WARNING, "/WARN:  " + dashes + "\n/WARN:  ", "\n/WARN:  " + dashes},
        {L::LOG, "/LOG:   ", ""},
        {L::DEBUG, "/DEBUG: ", ""},
        {L::DUMP, "/DUMP: ", ""},
    };
    // Opens the most detailed level; otherwise the debug and dump cases would write nothing and
    // single() would fail.
    logger.setLogLevel(L::DUMP);
    for (const Case& c : cases) {
        engine::SourcePlace where = logMarketAt(logger, c.level);
        // Two spaces stand before the bracket: one follows the last value, the other belongs to
        // the location.
        EXPECT_EQ(single(), c.prefix + "[App] Market: google " + locationText(where) + c.suffix + "\n")
            << "level " << c.level;
    }
}

TEST_F(LoggerTest, TheLocationNamesTheCallersFileFunctionAndLine) {
    logger.setLogLevel(L::DEBUG);
    int line = logger_site::logMarket(logger);
    EXPECT_EQ(single(), "/DEBUG: [App] Market: google  (" + std::string(__FILE__) + ":logMarket:" +
                            std::to_string(line) + ")\n");

    // Located carries a place of its own, which is printed instead of the place of this call.
    logger.log(Logger::Located("hello", kNamespaceScope));
    EXPECT_NE(single().find(":???:"), std::string::npos) << "a location outside any function";
}

TEST_F(LoggerTest, WithNoLevelSetDebugAndDumpAreFiltered) {
    for (int level : {L::ERROR, L::WARNING, L::LOG, L::DEBUG, L::DUMP}) {
        logMarketAt(logger, level);
        // The levels are ordered from ERROR up to DUMP, and a logger nobody configured lets
        // through everything up to LOG.
        EXPECT_EQ(writes.size(), level <= L::LOG ? 1u : 0u) << "level " << level;
        writes.clear();
    }
}

TEST_F(LoggerTest, ATagLevelAppliesToThatTagUntilTheDropAllSwitchRemovesIt) {
    logger.setLogLevel(L::DUMP, "Ads");
    logger.dump("Ads", "loaded");
    EXPECT_EQ(writes.size(), 1u);
    // Core has no level of its own, so the default applies and the count stays at one.
    logger.dump("Core", "Enter Scene");
    EXPECT_EQ(writes.size(), 1u);

    logger.setLogLevel(L::DEBUG, false);  // global only; the tag keeps its level
    logger.dump("Ads", "loaded");
    logger.debug("Core", "Enter Scene");
    // One write from before, one dump under the Ads level and one debug under the new global
    // level.
    EXPECT_EQ(writes.size(), 3u);

    // With true the tag levels are dropped as well, so Ads falls back to the global level and its
    // dump is filtered.
    logger.setLogLevel(L::LOG, true);
    writes.clear();
    logger.dump("Ads", "loaded");
    EXPECT_TRUE(writes.empty());
    logger.printLogLevels();
    EXPECT_EQ(single(), "Current LOG LEVELS:\n\tcategory: _global level: log\n");
}

TEST_F(LoggerTest, PrintLogLevelsListsEveryEntryInOneWrite) {
    logger.setLogLevel(L::DEBUG);
    logger.setLogLevel(L::DUMP, "Ads");
    logger.setLogLevel(L::ERROR, "Core");
    logger.printLogLevels();
    // A tag is listed with user_ in front and the global level as _global, so a tag that is itself
    // called _global would still be told apart.
    EXPECT_EQ(single(),
              "Current LOG LEVELS:\n"
              "\tcategory: _global level: debug\n"
              "\tcategory: user_Ads level: dump\n"
              "\tcategory: user_Core level: error\n");
}

TEST_F(LoggerTest, ArgumentsAreNormalisedBeforePrinting) {
    struct Case {
        const char* name;
        std::function<void(const Logger&)> call;
        std::string start;  // up to the space that opens the location
    };
    // The first absent value ends the list, so "a", 1, absent, "b", 2 prints only "a 1". A first
    // argument with nothing present after it is a value and not a tag, which is why 5 is accepted
    // here but refused as a tag when a value follows.
    const Case cases[] = {
        {"one value goes under _global", [](const Logger& l) { l.log("hello"); }, "[_global] hello  ("},
        {"a tag and an absent value", [](const Logger& l) { l.log("App", std::nullopt); }, "[_global] App  ("},
        {"a non-text tag and an absent value", [](const Logger& l) { l.log(5, std::nullopt); }, "[_global] 5  ("},
        {"an absent tag", [](const Logger& l) { l.log(std::nullopt, "x"); }, "[_global] x  ("},
        {"only an absent value", [](const Logger& l) { l.log(std::nullopt); }, "[_global]  ("},
        {"values after the first absent one",
         [](const Logger& l) { l.log("App", "a", 1, std::optional<int>(), "b", 2); }, "[App] a 1  ("},
        {"mixed values", [](const Logger& l) { l.log("App", "n", 3, true, std::optional<int>(4)); },
         "[App] n 3 true 4  ("},
    };
    for (const Case& c : cases) {
        c.call(logger);
        // The prefix is 8 characters long; the comparison stops at the location's bracket, as the
        // rest depends on the calling line.
        EXPECT_EQ(single().substr(0, 8 + c.start.size()), "/LOG:   " + c.start) << c.name;
    }
}

TEST_F(LoggerTest, ValuesPrintAsTheirText) {
    struct Case {
        LogValue value;
        std::string text;
    };
    // A double prints in the shortest text that still identifies it: 3.0 as 3, 0.1 without
    // trailing digits, a third with sixteen. 1e15 takes an exponent while the integer 123456789012
    // keeps its digits. Texts at the top level get no quotes, even when they come from json.
    const Case cases[] = {
        {3, "3"},
        {-2, "-2"},
        {3.0, "3"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789012LL, "123456789012"},
        {1e15, "1e+15"},
        {1.5e-7, "1.5e-07"},
        {true, "true"},
        {false, "false"},
        {"plain \"text\"", "plain \"text\""},
        {nlohmann::json("from json"), "from json"},
        {nlohmann::json(7), "7"},
        {std::optional<std::string>("set"), "set"},
    };
    for (const Case& c : cases) {
        logger.log("T", c.value);
        // "/LOG:   [T] " takes 12 characters, and the 3 more cover two spaces and the bracket,
        // which proves that nothing follows the value.
        EXPECT_EQ(single().substr(0, 12 + c.text.size() + 3), "/LOG:   [T] " + c.text + "  (") << c.text;
    }
}

TEST_F(LoggerTest, ATableIsDumpedWithNestedIndentsAndQuotedTexts) {
    // The list becomes a json array, not an object, because its first element is no key and value
    // pair; the dump numbers its elements from 1.
    nlohmann::json config = {
        {"a", 1},
        {"list", {"x", {{"deep", true}}}},
        {"name", "say \"hi\"\\\n"},
    };
    logger.log("App", "Config:", config);
    std::string text = single();
    // Cuts at the last " (", since the type names such as (number) contain the same two
    // characters. Entries are indented by their table's own indent plus the key's length plus 4:
    // list sits at 4 and has 4 letters, so its entries start at 12.
    EXPECT_EQ(withoutIdentities(text.substr(0, text.rfind(" ("))),
              "/LOG:   [App] Config:  table: ID {\n"
              "    [a] => (number) 1\n"
              "    [list] => table: ID {\n"
              "            [1] => (string) \"x\"\n"
              "            [2] => table: ID {\n"
              "                 [deep] => (boolean) true\n"
              "            }\n"
              "    }\n"
              "    [name] => (string) \"say \\\"hi\\\"\\\\\\n\"\n"
              "}\n");

    const std::regex identity("table: 0x[0-9a-f]+");
    std::smatch first;
    std::smatch again;
    logger.log("App", config);
    std::string second = single();
    // The first match in each text is the outermost table. The matches point into text and second,
    // so both strings have to stay alive while the matches are read.
    ASSERT_TRUE(std::regex_search(text, first, identity));
    ASSERT_TRUE(std::regex_search(second, again, identity));
    EXPECT_EQ(first.str(), again.str()) << "the identity of one table is stable";
}

TEST_F(LoggerTest, ATableThatHoldsItselfIsMarkedInsteadOfEntered) {
    // A LogTable stands for a shared table, not a copy: child is put into root while still empty,
    // and the entries it gets afterwards appear in root's dump.
    LogTable root;
    LogTable child;
    LogTable leaf;
    leaf.set("v", 1);
    root.set("name", "root");
    root.set("self", root);
    root.set("child", child);
    child.set("parent", root);
    child.set("leaf", leaf);
    child.set("again", leaf);  // the same table twice is no recursion

    logger.log("App", root);
    std::string text = single();
    std::smatch rootIdentity;
    ASSERT_TRUE(std::regex_search(text, rootIdentity, std::regex("table: 0x[0-9a-f]+")));
    // "[self] => " is 10 characters long, so the mark has to stand exactly where the value begins
    // and carry root's own identity.
    EXPECT_EQ(text.find(rootIdentity.str() + " *recursion*"), text.find("[self] => ") + 10);
    // Only a table that is still being printed further out is marked; leaf is finished by the time
    // again is reached, so it is printed in full a second time.
    EXPECT_EQ(withoutIdentities(text.substr(0, text.rfind(" ("))),
              "/LOG:   [App]  table: ID {\n"
              "    [name] => (string) \"root\"\n"
              "    [self] => table: ID *recursion*\n"
              "    [child] => table: ID {\n"
              "             [parent] => table: ID *recursion*\n"
              "             [leaf] => table: ID {\n"
              "                     [v] => (number) 1\n"
              "             }\n"
              "             [again] => table: ID {\n"
              "                      [v] => (number) 1\n"
              "             }\n"
              "    }\n"
              "}\n");

    // Setting an absent value removes the entry, which also breaks the cycles.
    root.set("self", std::nullopt);
    child.set("parent", std::nullopt);
    // Of name, self and child two are left, and child moves up to index 1, so removal keeps the
    // order. The ASSERT protects the index access below.
    ASSERT_EQ(root.entries().size(), 2u);
    EXPECT_EQ(root.entries()[1].key, "child");
}

TEST_F(LoggerTest, MisuseThrowsAtTheCallersLine) {
    struct Case {
        std::function<void(Logger&)> call;
        int line;
        std::string message;
    };
    // Each case must stay on one line, because __LINE__ has to match the call in the lambda. The
    // pairs with two mistakes fix the order of the checks: "2" with 5 reports the level's type,
    // while 9 with an array reports the tag, so the level's range comes last. The dump case shows
    // that arguments are checked even when the level would filter the message.
    const Case cases[] = {
        {[](Logger& l) { l.log(); }, __LINE__, "Invalid arguments provided"},
        {[](Logger& l) { l.dump(); }, __LINE__, "Invalid arguments provided"},
        {[](Logger& l) { l.log(5, "x"); }, __LINE__, "Invalid tag specified"},
        {[](Logger& l) { l.dump(true, "filtered or not"); }, __LINE__, "Invalid tag specified"},
        {[](Logger& l) { l.error(nlohmann::json::object(), "x"); }, __LINE__, "Invalid tag specified"},
        {[](Logger& l) { l.setLogLevel("2"); }, __LINE__, "Invalid log level"},
        {[](Logger& l) { l.setLogLevel("2", 5); }, __LINE__, "Invalid log level"},
        {[](Logger& l) { l.setLogLevel(2.5, "Ads"); }, __LINE__, "Invalid log level"},
        {[](Logger& l) { l.setLogLevel(5); }, __LINE__, "Invalid log level"},
        {[](Logger& l) { l.setLogLevel(-1, true); }, __LINE__, "Invalid log level"},
        {[](Logger& l) { l.setLogLevel(L::LOG, 5); }, __LINE__, "Invalid type for tag / global"},
        {[](Logger& l) { l.setLogLevel(9, nlohmann::json::array()); }, __LINE__, "Invalid type for tag / global"},
    };
    for (const Case& c : cases) {
        try {
            c.call(logger);
            ADD_FAILURE() << "no error for " << c.message << " at line " << c.line;
        } catch (const engine::ProgrammingError& e) {
            // The error's text starts with the caller's file and line, in the form "file:line:
            // message".
            EXPECT_EQ(std::string(e.what()), std::string(__FILE__) + ":" + std::to_string(c.line) + ": " + c.message);
        }
    }
    EXPECT_TRUE(writes.empty());
    logger.printLogLevels();
    EXPECT_EQ(single(), "Current LOG LEVELS:\n\tcategory: _global level: log\n") << "failed calls change nothing";
}

TEST(ShortSourceName, CutsAfterTheBuildFolderElseAfterTheSdkFolder) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // The part after builds must be a run of letters and digits between backslashes, and a folder
    // that fails does not end the search: x-y is passed over and v2 is found. Only one rule is
    // applied, so DinoSdk stays in the result once the build folder has matched. Forward slashes
    // match neither rule.
    const Case cases[] = {
        {R"(C:\Users\me\builds\abc123\app\shell\main.cpp)", R"(app\shell\main.cpp)"},
        {R"(C:\dev\DinoSdk\app\main.cpp)", R"(app\main.cpp)"},
        {R"(C:\dev\other\main.cpp)", R"(C:\dev\other\main.cpp)"},
        {R"(C:\builds\ab-c\DinoSdk\y.cpp)", R"(y.cpp)"},  // a hyphen ends the run before a backslash
        {R"(C:\builds\\x.cpp)", R"(C:\builds\\x.cpp)"},    // the run may not be empty
        {R"(C:\builds\x-y\builds\v2\a.cpp)", R"(a.cpp)"},
        {R"(C:\builds\v1\DinoSdk\a.cpp)", R"(DinoSdk\a.cpp)"},  // the build folder rule comes first
        {"/home/me/builds/abc/DinoSdk/x.cpp", "/home/me/builds/abc/DinoSdk/x.cpp"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortSourceName(c.path, "DinoSdk"), c.expected) << c.path;
    // An empty folder name switches the second rule off instead of matching everywhere.
    EXPECT_EQ(shortSourceName(R"(C:\DinoSdk\a.cpp)", ""), R"(C:\DinoSdk\a.cpp)") << "no SDK folder set";
}

TEST_F(LoggerTest, ShorteningLeavesAPathWithoutTheFoldersWhole) {
    logger.configureSourceNames(true, "work");
    logger.log("hello");
    // The opening bracket and the colon enclose the full path, so a path cut at either end would
    // not be found.
    EXPECT_NE(single().find(" (" + std::string(__FILE__) + ":"), std::string::npos);
}

TEST(PlainFunctionName, KeepsTheQualifiedNameOnly) {
    struct Case {
        std::string signature;
        std::string expected;
    };
    // The return type, the arguments, a trailing const and the template note in square brackets
    // are dropped. Spaces and brackets inside a template argument or "(anonymous namespace)" do
    // not count as the end of a part, so pairs(int) is found behind its nested return type. A
    // signature that ends in a lambda's ">" stays whole.
    const Case cases[] = {
        {"void app::Menu::show(int) const", "app::Menu::show"},
        {"int main()", "main"},
        {"app::Menu::Menu(std::function<void()>)", "app::Menu::Menu"},
        {"std::vector<std::pair<int, int> > app::pairs(int)", "app::pairs"},
        {"void app::f(T) [with T = int]", "app::f"},
        {"app::X::TestBody()::<lambda(int, int)>", "app::X::TestBody()::<lambda(int, int)>"},
        {"auto app::x()::<lambda()>::operator()() const", "app::x()::<lambda()>::operator()"},
        {"void app::(anonymous namespace)::f()", "app::(anonymous namespace)::f"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plainFunctionName(c.signature), c.expected) << c.signature;
}

}  // namespace
}  // namespace app
