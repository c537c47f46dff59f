#pragma once

#include <stdexcept>
#include <string>

namespace modelc {

/// A picture that cannot be compiled: unreadable input, a bad sidecar, a drawing whose
/// regions do not match its sidecar, or frames that do not fit the sheet. The message
/// names the picture and says what is wrong; the command line prints it and exits non-zero.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace modelc
