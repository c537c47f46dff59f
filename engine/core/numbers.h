#pragma once
// Decimal numbers to and from text, the same on every platform the engine builds
// for: not every C++ library there has the floating-point std::from_chars and
// std::to_chars, and one helper everywhere means one behaviour to test.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class NumberProblem {
    NotANumber,  ///< the text is not a decimal number
    OutOfRange,  ///< a number beyond a double: too large (±infinity) or so small it became ±0
};

struct NumberRead {
    double value = 0;  ///< the nearest double; for OutOfRange ±infinity or ±0, as strtod gives them
    std::optional<NumberProblem> problem;
};

/// Reads the whole of `text` as a decimal number: an optional '-', digits with an
/// optional '.' and fraction, an optional exponent ("e-7", "E+20"). No '+' in front,
/// no spaces, no hexadecimal, no "inf" or "nan". Correctly rounded; the decimal
/// point is '.' whatever the C locale says.
NumberRead readNumber(std::string_view text);

/// The fewest significant digits that read back as exactly `value`: written out in
/// full for decimal exponents -4 to 5 ("0.0001", "100", "123456", "0.1"), else in
/// scientific form ("1.234567e+06", "-2.5e-07"); "inf", "-inf", "nan", "-nan" for
/// those. The decimal point is '.' whatever the C locale says.
std::string shortestNumberText(double value);

}  // namespace engine

// Why these underneath: fast_float (the algorithm behind libstdc++'s own from_chars)
// reads correctly rounded and fast, without the C locale; snprintf writes correctly
// rounded digits in every C library the engine meets. Checking the text's form here
// first gives every platform the same answer for the same text.
//
//     engine::NumberRead read = engine::readNumber("2.5e-3");
//     if (!read.problem) use(read.value);
//     log("scale " + engine::shortestNumberText(0.1));  // "0.1"
