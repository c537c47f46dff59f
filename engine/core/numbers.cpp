#include "engine/core/numbers.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace engine {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Where the digits of `text` from `at` end.
std::size_t digitsEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

/// The C locale's decimal point, which printf writes in place of '.'.
std::string_view localePoint() {
    const char* point = std::localeconv()->decimal_point;
    return point && *point ? std::string_view(point) : std::string_view(".");
}

}  // namespace

NumberRead readNumber(std::string_view text) {
    const NumberRead notANumber{.value = 0, .problem = NumberProblem::NotANumber};
    // The form is checked here, so that every platform takes and refuses the same texts.
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t wholeEnd = digitsEnd(text, at);
    std::size_t fractionEnd = wholeEnd;
    const std::size_t point = wholeEnd < text.size() && text[wholeEnd] == '.' ? wholeEnd : std::string_view::npos;
    if (point != std::string_view::npos) fractionEnd = digitsEnd(text, point + 1);
    const std::size_t digitCount = (wholeEnd - at) + (point == std::string_view::npos ? 0 : fractionEnd - point - 1);
    if (digitCount == 0) return notANumber;
    at = fractionEnd;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
        const std::size_t exponentEnd = digitsEnd(text, exponent);
        if (exponentEnd == exponent) return notANumber;
        at = exponentEnd;
    }
    if (at != text.size()) return notANumber;

    double value = 0;
    const char* end = text.data() + text.size();
    const fast_float::from_chars_result read = fast_float::from_chars(text.data(), end, value);
    if (read.ec != std::errc() || read.ptr != end) return notANumber;
    if (std::isinf(value)) return {.value = value, .problem = NumberProblem::OutOfRange};
    if (value == 0 && text.substr(0, fractionEnd).find_first_of("123456789") != std::string_view::npos) {
        return {.value = value, .problem = NumberProblem::OutOfRange};
    }
    return {.value = value, .problem = std::nullopt};
}

std::string shortestNumberText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const std::string_view localPoint = localePoint();
    auto printed = [&](const char* format, int precision) {
        std::array<char, 400> buffer{};  // a fixed double needs up to 309 digits before the point
        const int length = std::snprintf(buffer.data(), buffer.size(), format, precision, value);
        std::string text(buffer.data(), length > 0 ? std::min(static_cast<std::size_t>(length), buffer.size() - 1) : 0);
        if (localPoint != ".") {
            if (auto found = text.find(localPoint); found != std::string::npos) text.replace(found, localPoint.size(), ".");
        }
        return text;
    };
    // The fewest significant digits that read back as the value (17 always do).
    int digits = 1;
    std::string scientific;
    for (; digits <= 17; ++digits) {
        scientific = printed("%.*e", digits - 1);
        const NumberRead back = readNumber(scientific);
        if (!back.problem && back.value == value) break;
    }
    digits = std::min(digits, 17);
    // Written out in full while the exponent is within printf's "%g" bounds for its
    // default precision, else in scientific form.
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    if (exponent < -4 || exponent >= 6) return scientific;
    return printed("%.*f", std::max(digits - 1 - exponent, 0));
}

}  // namespace engine
