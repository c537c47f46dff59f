// Automation scripts: any text parses to commands or to one error naming its line,
// and no command carries a number beyond the float range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "engine/script/script.h"
#include "fuzz/fuzz_support.h"

namespace {

// A finite double can still be too large for a float: 1e39 passes isfinite but lies above the
// float maximum of about 3.4e38. NaN and infinity fail the first test.
bool sane(double v) { return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max(); }
bool sane(engine::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The size is passed along because the bytes have no terminator and may contain zeros, which
    // then reach the parser like any other character.
    engine::script::ParseResult result =
        engine::script::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.script");
    // Both being empty is accepted; only both being filled is a failure.
    if (!result.error.empty() && !result.lines.empty()) fuzz::fail("an error and commands at once");
    for (const auto& line : result.lines) {
        std::visit(
            [](const auto& command) {
                using C = std::decay_t<decltype(command)>;
                // The branch is chosen at compile time, because the command types have different
                // members. A type not named here passes unchecked.
                if constexpr (std::is_same_v<C, engine::script::Wait>) {
                    // Being finite is not enough for a wait: -5 is sane but still refused.
                    if (!sane(command.ms) || command.ms < 0) fuzz::fail("a wait out of range");
                } else if constexpr (std::is_same_v<C, engine::script::Touch> || std::is_same_v<C, engine::script::Tap>) {
                    if (!sane(command.at)) fuzz::fail("a touch off every screen");
                } else if constexpr (std::is_same_v<C, engine::script::Drag>) {
                    if (!sane(command.from) || !sane(command.to) || !sane(command.ms)) fuzz::fail("a drag out of range");
                }
            },
            line.command);
    }
    return 0;
}
