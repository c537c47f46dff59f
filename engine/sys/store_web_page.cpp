/*
 * Builds https addresses of the stores' web pages, either from a store link or from an app id and
 * a store. Each address starts with a fixed scheme and host, and only the tail comes from the
 * input. The two paths treat odd characters differently: storeLinkWebPage refuses the link,
 * storePageAddress percent-encodes them.
 */
#include "engine/sys/store_web_page.h"

namespace engine {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// What may stand in an address as it is: printable ASCII without the characters that
// would need encoding or end the address early.
bool addressSafe(std::string_view text) {
    // Unsigned, so that bytes from 0x80 up compare as large values and are refused. A '%' passes,
    // which keeps sequences the link has already encoded.
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f) return false;
        if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    return true;
}

// substr stops at the end of `text`, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string> storeLinkWebPage(std::string_view link) {
    const std::size_t colon = link.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string scheme = lowerCase(link.substr(0, colon));
    std::string_view rest = link.substr(colon + 1);
    if (!startsWith(rest, "//")) return std::nullopt;
    rest.remove_prefix(2);
    // Tested before the scheme is looked at, so each branch below may copy `rest` unchanged.
    if (rest.empty() || !addressSafe(rest)) return std::nullopt;

    if (scheme == "market") {
        // Google Play's own words for its parts: an app, a search, a developer.
        for (auto [part, page] : {std::pair{"details?", "https://play.google.com/store/apps/details?"},
                                  std::pair{"search?", "https://play.google.com/store/search?"},
                                  std::pair{"dev?", "https://play.google.com/store/apps/dev?"}}) {
            std::string_view key(part);
            // Something must follow the key: "details?id=X" becomes the details page with "id=X",
            // while a bare "details?" gives nothing.
            if (startsWith(rest, key) && rest.size() > key.size()) return page + std::string(rest.substr(key.size()));
        }
        return std::nullopt;
    }
    if (scheme == "itms-apps") {
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos || slash + 1 >= rest.size()) return std::nullopt;
        return "https://apps.apple.com/" + std::string(rest.substr(slash + 1));
    }
    if (scheme == "amzn") {
        constexpr std::string_view kApp = "apps/android?";
        if (!startsWith(rest, kApp) || rest.size() == kApp.size()) return std::nullopt;
        return "https://www.amazon.com/gp/mas/dl/android?" + std::string(rest.substr(kApp.size()));
    }
    return std::nullopt;
}

std::optional<std::string> storePageAddress(std::string_view appId, Market store) {
    std::string id;
    for (unsigned char c : appId) {
        // Spelled out as ASCII ranges, so the locale has no say in what stays unencoded.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (plain) {
            id += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            id += '%';
            // High half of the byte first, then the low: '&' is 0x26 and becomes "%26", so it
            // cannot start another query parameter.
            id += hex[c >> 4];
            id += hex[c & 15];
        }
    }
    switch (store) {
        case Market::Google: return "https://play.google.com/store/apps/details?id=" + id;
        case Market::Amazon: return "https://www.amazon.com/gp/mas/dl/android?p=" + id;
        case Market::Samsung: return "https://galaxystore.samsung.com/detail/" + id;
        case Market::Apple: return "https://apps.apple.com/app/id" + id;
        case Market::None: return std::nullopt;
    }
    // Reached only by a value outside the enumerators.
    return std::nullopt;
}

}  // namespace engine
