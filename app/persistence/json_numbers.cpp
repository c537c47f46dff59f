#include "app/persistence/json_numbers.h"

#include <bit>
#include <cstring>

#include "engine/core/numbers.h"

namespace app::reading {
namespace {

/// Longer whole parts RapidJSON refuses as too big (and the general reader's
/// conversion handles alone).
constexpr std::size_t kMostWholeDigits = 300;
constexpr int kLargestExponent = 308;
/// Digits that always fit a std::uint64_t (and a std::int64_t).
constexpr std::size_t kExactDigits = 18;
constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
constexpr std::array<double, 23> kPowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// Eight bytes read in memory order (little-endian) are all ASCII digits.
bool eightDigits(std::uint64_t bytes) {
    return ((bytes & 0xF0F0F0F0F0F0F0F0) | (((bytes + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
           0x3333333333333333;
}

/// The number eight such digits spell, by pairs, fours, then all eight at once.
std::uint64_t valueOfEightDigits(std::uint64_t bytes) {
    constexpr std::uint64_t kLowBytes = 0x000000FF000000FF;
    constexpr std::uint64_t kHundredAndMillion = 100 + (1'000'000ull << 32);
    constexpr std::uint64_t kOneAndTenThousand = 1 + (10'000ull << 32);
    bytes -= 0x3030303030303030;
    bytes = bytes * 10 + (bytes >> 8);
    return (((bytes & kLowBytes) * kHundredAndMillion) + (((bytes >> 16) & kLowBytes) * kOneAndTenThousand)) >> 32;
}

}  // namespace

std::optional<double> JsonNumberReader::read(const char*& at, const char* end) {
    const char* begin = at;
    const bool negative = at < end && *at == '-';
    if (negative) ++at;
    // The digits before and after the point as one integer, while it is exact.
    std::uint64_t digitValue = 0;
    std::size_t digitCount = 0;
    auto digits = [&] {
        const char* p = at;
        const char* first = p;
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8 && digitCount + 8 <= kExactDigits) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, p, 8);
                if (!eightDigits(eight)) break;
                digitValue = digitValue * 100'000'000 + valueOfEightDigits(eight);
                digitCount += 8;
                p += 8;
            }
        }
        for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
            if (digitCount++ < kExactDigits) digitValue = digitValue * 10 + static_cast<unsigned>(*p - '0');
        }
        at = p;
        return static_cast<std::size_t>(p - first);
    };
    if (at < end && *at == '0') {
        ++at;
        ++digitCount;
    } else if (std::size_t whole = digits(); whole == 0 || whole > kMostWholeDigits) {
        return std::nullopt;
    }
    std::size_t fraction = 0;
    if (at < end && *at == '.') {
        ++at;
        fraction = digits();
        if (fraction == 0) return std::nullopt;
    }
    bool exponentPart = false;
    if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < end && (*at == '+' || *at == '-')) negativeExponent = *at++ == '-';
        const char* first = at;
        while (at < end && static_cast<unsigned char>(*at - '0') < 10) ++at;
        if (at == first) return std::nullopt;
        // RapidJSON refuses positive exponents beyond 308 (plus the fraction's digits).
        int exponent = 0;
        for (const char* d = first; d < at && exponent <= kLargestExponent; ++d) {
            exponent = exponent * 10 + (*d - '0');
        }
        if (!negativeExponent && exponent > kLargestExponent) return std::nullopt;
        exponentPart = true;
    }
    const bool exact = !exponentPart && digitCount <= kExactDigits;
    if (exact && fraction == 0) {
        // What the general reader's conversion through std::int64_t gives ("-0" is 0).
        const auto whole = static_cast<std::int64_t>(digitValue);
        return static_cast<double>(negative ? -whole : whole);
    }
    if (exact && digitValue <= kExactIntegers && fraction < kPowersOfTen.size()) {
        // Both operands exact, so the one rounding of the division is the correctly
        // rounded value engine::readNumber gives.
        const double value = static_cast<double>(digitValue) / kPowersOfTen[fraction];
        return negative ? -value : value;
    }
    // Drawings repeat each point (a dot's centre starts and ends segments).
    RecentNumber* recent = nullptr;
    if (exact) {
        const auto shape = static_cast<std::uint32_t>(fraction << 1 | (negative ? 1 : 0)) + 1;
        recent = &recent_[(digitValue * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
        if (recent->shape == shape && recent->digits == digitValue) return recent->value;
        recent->shape = shape;
        recent->digits = digitValue;
    }
    const engine::NumberRead read = engine::readNumber(std::string_view(begin, static_cast<std::size_t>(at - begin)));
    if (read.problem) {
        if (recent) recent->shape = 0;
        return std::nullopt;
    }
    const double value = read.value;
    if (recent) recent->value = value;
    return value;
}

}  // namespace app::reading
