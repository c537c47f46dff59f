#pragma once
// The checks every HTTP implementation makes before a request leaves: the scheme,
// the method and the headers, so text from outside can never add a header, end a
// request early or reach another protocol.

#include <string>
#include <string_view>

#include "engine/net/http.h"

namespace engine::net {

/// Why `def` may not be sent ("only http and https URLs are supported", ...), or
/// empty text when it may.
std::string requestProblem(const RequestDef& def);

/// The URL as sent: without its "#fragment".
std::string withoutFragment(const std::string& url);

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix);

}  // namespace engine::net
