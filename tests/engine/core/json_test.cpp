// The shared JSON reader: a value or an error with a byte offset for every input,
// with nesting refused past the limit instead of overflowing the stack later.

#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"

namespace engine {
namespace {

// Gives `depth` opening brackets followed by as many closing ones, so a depth of 2 gives "[[]]".
std::string nested(std::size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

struct BadJsonCase {
    const char* name;
    std::string text;
    JsonError::Kind kind;
    std::size_t byte;
};

TEST(ParseJson, BadTextGivesTheKindAndOffsetOfTheFault) {
    // Offsets count from zero. Text that breaks off is faulted at its length, 7 for the truncated
    // object, and an overflowing number at its last digit, byte 10 in the first such row. For
    // depth it is the first bracket past the limit; in the object row the five bytes before the
    // brackets already use one level, hence the minus one.
    const std::vector<BadJsonCase> cases{
        {"empty", "", JsonError::Kind::Syntax, 0},
        {"truncated object", R"({"a": 1)", JsonError::Kind::Syntax, 7},
        {"stray letter", R"({"a": x})", JsonError::Kind::Syntax, 6},
        {"trailing garbage", "[1] 2", JsonError::Kind::Syntax, 4},
        {"number overflow", R"({"a": 1e400})", JsonError::Kind::NumberOutOfRange, 10},
        {"negative overflow", "[-1e999]", JsonError::Kind::NumberOutOfRange, 6},
        {"one level too deep", nested(kJsonDepthLimit + 1), JsonError::Kind::TooDeep, kJsonDepthLimit},
        {"objects too deep", "{\"a\":" + nested(kJsonDepthLimit, '[', ']') + "}", JsonError::Kind::TooDeep,
         5 + kJsonDepthLimit - 1},
        {"seventy thousand levels", nested(70'000), JsonError::Kind::TooDeep, kJsonDepthLimit},
    };
    for (const BadJsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        JsonParse parsed = parseJson(c.text);
        // An assertion rather than an expectation, because the lines below ask for a failure that
        // a successful parse does not have.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.failure().kind, c.kind);
        EXPECT_EQ(parsed.failure().byte, c.byte);
        EXPECT_NE(parsed.failure().describe().find("byte " + std::to_string(c.byte)), std::string::npos)
            << parsed.failure().describe();
    }
}

TEST(ParseJson, GoodTextParsesAsNlohmannWould) {
    // The second text sits exactly at the depth limit and must still pass, and the large integer
    // is the greatest that 64 unsigned bits hold.
    const std::vector<std::string> texts{
        R"({"a":[1,-2,3.5,"x\u00e9",true,null,{}],"b":{"c":18446744073709551615}})",
        nested(kJsonDepthLimit),
        R"(["brackets in a string do not nest: [[[{{{", "\"[["])",
        "  7  ",
    };
    for (const std::string& text : texts) {
        // The trace is cut to 40 characters because the nested text is long.
        SCOPED_TRACE(text.substr(0, 40));
        JsonParse parsed = parseJson(text);
        ASSERT_TRUE(parsed) << parsed.failure().describe();
        EXPECT_EQ(parsed.value(), nlohmann::json::parse(text));
    }
}

TEST(ParseJson, AFailedParseRefusesItsValueAndAnswersTheFallback) {
    JsonParse broken = parseJson("[1,");
    ASSERT_FALSE(broken);
    // Reading the value of a failed parse throws instead of giving a null or partial document;
    // `value_or` is the way to read without checking first.
    EXPECT_THROW((void)broken.value(), ProgrammingError);
    EXPECT_EQ(broken.value_or("fallback"), "fallback");
    EXPECT_EQ(parseJson("[1]").value_or("fallback"), nlohmann::json::array({1}));
}

TEST(ParseJson, DuplicateKeysKeepTheLastValue) {
    EXPECT_EQ(parseJson(R"({"a": 1, "a": [2]})").value(), nlohmann::json::parse(R"({"a": [2]})"));
}

TEST(DepthLimitedCopy, CutsWhatLiesDeeperThanTheLimit) {
    nlohmann::json deep = 1;
    // Moving the value into each new array avoids copying the whole nest on every round.
    for (int i = 0; i < 10'000; ++i) deep = nlohmann::json::array({std::move(deep)});
    nlohmann::json cut = depthLimitedCopy(deep, 3);
    // The three outer arrays stay, and everything inside the third is replaced by a single string.
    EXPECT_EQ(cut, nlohmann::json::parse(R"([[["…"]]])"));
    // Shallow values come through whole.
    nlohmann::json shallow = nlohmann::json::parse(R"({"a": [1, {"b": 2}], "c": "d"})");
    // An object in an array in an object makes three levels, exactly the limit, so nothing is cut.
    EXPECT_EQ(depthLimitedCopy(shallow, 3), shallow);
}

}  // namespace
}  // namespace engine
