#pragma once
// The stores' own web pages, for a platform without store apps (the browser): a store
// link ("market:", "itms-apps:", "amzn:") and a store page of an app become the https
// address where the same store shows the same page.

#include <optional>
#include <string>
#include <string_view>

#include "engine/sys/launch_options.h"

namespace engine {

/// The web page of store link `link` (isStoreLink): "market://details?id=X" is Google
/// Play's page of X, "itms-apps://HOST/PATH" the App Store's https://apps.apple.com/PATH,
/// "amzn://apps/android?p=X" the Amazon Appstore's page of X. Nothing for another
/// link, a part of Google Play without a web page, or characters an address cannot hold.
std::optional<std::string> storeLinkWebPage(std::string_view link);

/// The web page of app `appId` (package name or Apple id, percent-encoded as needed)
/// in `store`; nothing for Market::None.
std::optional<std::string> storePageAddress(std::string_view appId, Market store);

}  // namespace engine

// Why the page keeps the link's path and query: a store link says which app and often
// how it was reached (a campaign in the query); the web page takes the same words, so
// only the scheme and the host change, and those are fixed here, never taken from the
// link, so a link from a promo document cannot send a child anywhere but the store.
//
//     storeLinkWebPage("market://details?id=com.example.app");
//     // "https://play.google.com/store/apps/details?id=com.example.app"
