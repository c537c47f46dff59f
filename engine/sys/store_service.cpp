/*
 * Recognises store links by scheme alone; the desktop's open logs the link without checking it and
 * answers Recorded.
 */
#include "engine/sys/store_service.h"

#include "engine/core/log.h"

namespace engine {

bool isStoreLink(std::string_view link) {
    std::size_t colon = link.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(link.substr(0, colon));
    // Folds ASCII letters only, so the outcome does not depend on the C locale.
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "market" || scheme == "itms-apps" || scheme == "amzn";
}

NativeOutcome StoreStandIn::open(std::string_view link) {
    log::info("sys", "store link '" + std::string(link) + "' (stand-in: no store app on the desktop)");
    return NativeOutcome::Recorded;
}

}  // namespace engine
