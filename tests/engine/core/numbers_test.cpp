/*
 * Checks that numbers are read from text and written back as the standard library would do it.
 * Fixed tables pin down the accepted forms and the layout of the output, while seeded random
 * values are compared with `std::from_chars` and `std::to_chars`. The comparisons with the library
 * are exact, down to the bits for reading and to the characters for writing, so an error in the
 * last digit fails.
 */
#include "engine/core/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// A row out of range carries both a value and a problem, since such a read still answers infinity
// or zero.
struct ReadCase {
    std::string text;
    std::optional<double> value;  ///< absent: not a number
    std::optional<NumberProblem> problem;
};

TEST(Numbers, ReadsDecimalNumbersWholeAndRefusesEverythingElse) {
    const auto notANumber = NumberProblem::NotANumber;
    const auto outOfRange = NumberProblem::OutOfRange;
    // Digits may be missing on one side of the point but not on both, and a leading minus is
    // accepted where a plus is not. "1e-999" is a nonzero number too small to hold and is
    // reported, while "0e999" is truly zero and is not.
    const ReadCase cases[] = {
        {"0", 0.0, {}},
        {"-0", -0.0, {}},
        {"42", 42.0, {}},
        {"007", 7.0, {}},
        {"2.5", 2.5, {}},
        {".5", 0.5, {}},
        {"5.", 5.0, {}},
        {"-1.25e3", -1250.0, {}},
        {"1E+2", 100.0, {}},
        {"2.5e-3", 0.0025, {}},
        {"0.1", 0.1, {}},
        {"1e999", std::numeric_limits<double>::infinity(), outOfRange},
        {"-1e999", -std::numeric_limits<double>::infinity(), outOfRange},
        {"1e-999", 0.0, outOfRange},
        {"0e999", 0.0, {}},
        {"", std::nullopt, notANumber},
        {"-", std::nullopt, notANumber},
        {".", std::nullopt, notANumber},
        {"+1", std::nullopt, notANumber},
        {" 1", std::nullopt, notANumber},
        {"1 ", std::nullopt, notANumber},
        {"1e", std::nullopt, notANumber},
        {"1e+", std::nullopt, notANumber},
        {"1.2.3", std::nullopt, notANumber},
        {"0x10", std::nullopt, notANumber},
        {"inf", std::nullopt, notANumber},
        {"nan", std::nullopt, notANumber},
        {"1,5", std::nullopt, notANumber},
    };
    for (const ReadCase& c : cases) {
        NumberRead read = readNumber(c.text);
        EXPECT_EQ(read.problem, c.problem) << "'" << c.text << "'";
        if (c.value) {
            EXPECT_EQ(read.value, *c.value) << "'" << c.text << "'";
            // The equality above treats -0.0 and 0.0 as the same, so the sign is compared
            // separately.
            EXPECT_EQ(std::signbit(read.value), std::signbit(*c.value)) << "'" << c.text << "'";
        }
    }
}

TEST(Numbers, ReadTheNearestDoubleAsTheLibraryReaderDoes) {
    // The standard library's own reader, where it has one, is the reference, for
    // short numbers and for those with more digits than a double holds.
    std::mt19937_64 random(20270101);
    // Leading zeros can occur, and a count of 0 gives an empty string, which yields texts such as
    // "5." below.
    auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (int i = 0; i < 50000; ++i) {
        std::string text = (random() % 2 ? "-" : "") + digits(1 + static_cast<int>(random() % 12));
        // Two texts in three get a fraction, of up to 7 digits when i is odd and up to 24 when it
        // is even; the latter go beyond a double's precision.
        if (random() % 3) text += "." + digits(static_cast<int>(random() % (i % 2 ? 8 : 25)));
        // With at most 12 whole digits and exponents from -29 to 29, every text stays well inside
        // the range of a double, so neither reader may report a problem.
        if (random() % 4 == 0) text += "e" + std::string(random() % 2 ? "-" : "") + std::to_string(random() % 30);
        double expected = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(result.ec, std::errc()) << text;
        const NumberRead read = readNumber(text);
        ASSERT_FALSE(read.problem) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read.value), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(Numbers, ReadsOnlyTheGivenTextNotWhatFollowsIt) {
    const std::string text = "12.5e2";
    // The view ends inside a longer string with no terminator there; a reader that ran on to the
    // end of the string would answer 1250.
    EXPECT_EQ(readNumber(std::string_view(text).substr(0, 4)).value, 12.5);  // "12.5", not "12.5e2"
}

TEST(Numbers, WriteTheShortestTextThatReadsBackAsTheLibraryFormatterDoes) {
    // The standard library's own shortest form, where it has one, is the reference.
    std::mt19937_64 random(20261231);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::vector<double> values = {0.1, 1.0 / 3, 1e20, 1e21, 123456789012345680.0, 1e-5, 0.0001, 5e-324,
                                  std::numeric_limits<double>::max(), -2.5e-7, 100, 0, -0.0, 1e15, 1e16};
    for (int i = 0; i < 20000; ++i) {
        double value = std::bit_cast<double>(bits(random));
        // Random bit patterns reach all signs and exponents but also hit infinities and NaNs,
        // which are checked by name at the end.
        if (std::isfinite(value)) values.push_back(value);
    }
    // Random bits seldom give everyday magnitudes, so these add sevenths scaled by powers of two
    // from -40 to 39.
    for (int i = 0; i < 2000; ++i) values.push_back(std::ldexp(static_cast<double>(i % 977) / 7, i % 80 - 40));
    for (double value : values) {
        char buffer[64];
        // The general format matters: without it the library picks the shorter of the two
        // notations and would write 1234567 in plain digits. `to_chars` adds no terminator, so the
        // text ends at `result.ptr`.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
        ASSERT_EQ(shortestNumberText(value), std::string(buffer, result.ptr)) << value;
    }
    const std::pair<double, const char*> examples[] = {
        {100, "100"}, {123456, "123456"}, {1234567, "1.234567e+06"}, {0.0001, "0.0001"}, {1.5e-5, "1.5e-05"},
        {0.1, "0.1"}, {-0.0, "-0"}, {1e100, "1e+100"}};
    for (auto [value, text] : examples) EXPECT_EQ(shortestNumberText(value), text) << value;
    EXPECT_EQ(shortestNumberText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(shortestNumberText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(shortestNumberText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace engine
