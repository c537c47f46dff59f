/*
 * Appends integers, fractions, strings and whole nlohmann values to the writer's single output
 * string. Each path calls separate() once before its own bytes, which adds the comma or uses up
 * the pending key; number() therefore hands whole values to integer() before separating. Fractions
 * pass through a small cache of recent texts.
 */
#include "app/persistence/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace app {

void JsonWriter::integer(std::int64_t value) {
    separate();
    std::array<char, 24> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), end);
}

void JsonWriter::number(double value) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (std::floor(value) == value && std::fabs(value) <= kExactIntegers) {
        integer(static_cast<std::int64_t>(value));
        return;
    }
    separate();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The shifts mix middle and high mantissa bits into the low four that pick one of the 16
    // slots. Two numbers may share a slot, so the stored bits are compared before its text is
    // reused, and the newer number replaces the older.
    RecentNumber& slot = recent_[(bits ^ (bits >> 17) ^ (bits >> 41)) % recent_.size()];
    if (slot.length > 0 && slot.bits == bits) {
        out_.append(slot.text, slot.length);
        return;
    }
    // nlohmann's own float formatting (Grisu2), so that the text is exactly what its
    // dump wrote before this writer existed.
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const auto length = static_cast<std::size_t>(end - buffer.data());
    out_.append(buffer.data(), length);
    if (length <= sizeof slot.text) {
        slot.bits = bits;
        slot.length = static_cast<std::uint8_t>(length);
        std::memcpy(slot.text, buffer.data(), length);
    }
}

void JsonWriter::text(const std::string& value) {
    separate();
    out_ += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::value(const nlohmann::json& value) {
    separate();
    out_ += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace app
