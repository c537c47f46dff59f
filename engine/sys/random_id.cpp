/*
 * Fills the upper and lower half of a 64-bit number from separate random_device draws and prints
 * it zero-padded.
 */
#include "engine/sys/random_id.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace engine {

std::string randomHexId() {
    std::random_device device;
    std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

}  // namespace engine
