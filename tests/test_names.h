#pragma once
// Readable, stable names for parameterised tests, so that ctest lists
// "Lines/ValidLine.ParsesToItsCommand/wait_250" rather than a parameter's bytes,
// and `ctest -R` can pick a case.

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace test_names {

/// The letters and digits of `text`; every run of anything else becomes one "_".
/// Empty text gives "empty".
inline std::string readable(std::string_view text) {
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            name += static_cast<char>(c);
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

/// For tables whose texts may read alike once cleaned: the case's position first.
inline std::string numbered(std::size_t index, std::string_view text) {
    return std::to_string(index) + "_" + readable(text);
}

}  // namespace test_names
