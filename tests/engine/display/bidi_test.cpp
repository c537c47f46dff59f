// Left-to-right runs inside right-to-left text are reversed before the renderer
// lays the whole line out backwards, so Latin names and numbers read forwards.

#include <gtest/gtest.h>

#include "engine/display/text.h"

namespace engine {
namespace {

struct RunCase {
    const char* name;
    std::string text;
    std::string expected;
};

class LeftToRightRuns : public testing::TestWithParam<RunCase> {};

TEST_P(LeftToRightRuns, AreReversedWholeAndNothingElseMoves) {
    EXPECT_EQ(reverseLeftToRightRuns(GetParam().text), GetParam().expected);
}

// "\xD9\x81\xD9\x8A" is Arabic "fi" (in), two right-to-left letters.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeftToRightRuns,
    testing::Values(RunCase{"ArabicOnly", "\xD9\x81\xD9\x8A", "\xD9\x81\xD9\x8A"},
                    RunCase{"NameWithASpaceInside", "\xD9\x81\xD9\x8A Google Play", "\xD9\x81\xD9\x8A yalP elgooG"},
                    RunCase{"TrailingNeutralsStayOutside", "\xD9\x81\xD9\x8A Play! \xD9\x81",
                            "\xD9\x81\xD9\x8A yalP! \xD9\x81"},
                    RunCase{"Digits", "\xD9\x81\xD9\x8A 2026", "\xD9\x81\xD9\x8A 6202"},
                    RunCase{"RunsStopAtLineBreaks", "ab\ncd", "ba\ndc"},
                    RunCase{"LatinWithAccents", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                    RunCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<RunCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine
