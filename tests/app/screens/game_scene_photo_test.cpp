// The name a picture saved to the photo gallery gets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/screens/game_scene.h"

namespace app {
namespace {

/// Sets TZ for its lifetime; the old value returns afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

struct StemCase {
    const char* name;
    const char* zone;  // POSIX TZ strings, so no time zone database is needed
    int picture;
    std::int64_t epochSeconds;
    const char* stem;
};
void PrintTo(const StemCase& c, std::ostream* out) { *out << c.name; }

class PhotoFileStemTest : public ::testing::TestWithParam<StemCase> {};

TEST_P(PhotoFileStemTest, NamesTheAppThePictureAndTheLocalDate) {
    const StemCase& c = GetParam();
    TimeZone zone(c.zone);
    EXPECT_EQ(photoFileStem("colouring-book", c.picture, c.epochSeconds), c.stem);
}

// 1766000000 is 2025-12-17 19:33:20 UTC.
INSTANTIATE_TEST_SUITE_P(
    Dates, PhotoFileStemTest,
    ::testing::Values(StemCase{"Utc", "UTC0", 2, 1766000000, "colouring-book_picture-2_2025-12-17"},
                      StemCase{"TokyoIsAlreadyOnTheNextDay", "JST-9", 2, 1766000000, "colouring-book_picture-2_2025-12-18"},
                      StemCase{"TwoDigitPictureAndStartOfTheEpoch", "UTC0", 17, 0, "colouring-book_picture-17_1970-01-01"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace app
