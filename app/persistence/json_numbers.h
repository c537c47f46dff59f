#pragma once
// Numbers of a JSON text read in place, fast: the drawing records that make up most of
// a big data.json are nearly all numbers, and most repeat.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace app::reading {

class JsonNumberReader {
public:
    /// A number in JSON's grammar, converted as the general reader converts it;
    /// nullopt for what that reader would refuse or treat specially (too large).
    /// `at` moves past the number read.
    std::optional<double> read(const char*& at, const char* end);

private:
    static constexpr unsigned kRecentBits = 9;
    struct RecentNumber {
        std::uint64_t digits = 0;
        std::uint32_t shape = 0;  ///< the count of fraction digits and the sign; 0 for an empty slot
        double value = 0;
    };
    std::array<RecentNumber, std::size_t{1} << kRecentBits> recent_{};
};

}  // namespace app::reading
