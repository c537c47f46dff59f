#pragma once
// Stands in for the device's store service: the app store that a store link opens
// ("market:" Google Play, "itms-apps:" the App Store, "amzn:" the Amazon Appstore).
// On a phone the operating system hands such a link to its store app. The desktop
// has no store app, so its stand-in logs the link, and the native services' record
// shows tests which store page a child's tap would have opened.

#include <string_view>

#include "engine/sys/native.h"

namespace engine {

/// True for the schemes of a store app's links: market, itms-apps, amzn (any case).
bool isStoreLink(std::string_view link);

class StoreService {
public:
    virtual ~StoreService() = default;
    /// Opens the store app at `link`, a store link (isStoreLink): Done when the store
    /// app opened it, Recorded by a stand-in, Failed when it could not.
    virtual NativeOutcome open(std::string_view link) = 0;
};

/// The desktop's store: logs the link and answers Recorded; NativeServices keeps it
/// among the requests it records.
class StoreStandIn : public StoreService {
public:
    NativeOutcome open(std::string_view link) override;
};

}  // namespace engine

// Why a service of its own: a store link is not a web address. A desktop browser
// cannot open "market://details?id=..." (xdg-open would hand it to whatever claims
// the scheme), while a phone's store app can, so the engine gives store links to the
// store and web links to the browser, and refuses every other scheme. A device build
// fills this seam with one that passes the link to the operating system.
//
//     engine::NativeServices native(mode, errors, std::make_unique<engine::StoreStandIn>());
//     native.openUrl("market://details?id=com.example.app");  // reaches the store
