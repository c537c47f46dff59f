#pragma once
// Random identifiers from the operating system's entropy source.

#include <string>

namespace engine {

/// 16 lower-case hexadecimal digits (64 random bits).
std::string randomHexId();

}  // namespace engine
