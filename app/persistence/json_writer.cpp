#include "app/persistence/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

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
    // nlohmann's own float formatting (Grisu2), so that the text is exactly what its
    // dump wrote before this writer existed.
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), end);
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
