/*
 * Tests a request's URL, method and headers as plain text before it is sent. requestProblem runs
 * the small predicates in that order and stops at the first that fails, so its caller gets one
 * reason or an empty string. Nothing here keeps state, and the request is only read.
 */
#include "engine/net/request_checks.h"

#include <cstring>

namespace engine::net {

namespace {

bool hasHttpScheme(std::string_view url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
        if (!allowed || c == '\0') return false;  // strchr finds the terminator too
    }
    return true;
}

bool isUpperWord(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

// A header value with CR, LF or NUL would let text from outside add headers or
// end the request early.
bool isSafeHeaderValue(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == value.npos; }

}  // namespace

// Folds only the ASCII capitals of `text`, so `lowerPrefix` must already be lower case: a capital
// in it could not match.
bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

// Without a '#', find gives npos and substr copies the whole URL.
std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

std::string requestProblem(const RequestDef& def) {
    if (!hasHttpScheme(def.url)) return "only http and https URLs are supported";
    if (!isUpperWord(def.method)) return "invalid HTTP method \"" + def.method + "\"";
    for (const auto& [name, value] : def.headers) {
        // The name is tested before its value because the next message quotes it.
        if (!isToken(name)) return "invalid header name \"" + name + "\"";
        if (!isSafeHeaderValue(value)) return "the value of header " + name + " holds a line break";
    }
    return {};
}

}  // namespace engine::net
