#pragma once
// The device service of an off-screen web view: it loads a local page and reports
// the URL requests the page makes. This is what the app sees; each platform
// implements it in engine/platform/ (web_view_stand_in.h: the desktop's stand-in,
// which knows one kind of page). Reports arrive later, never inside load().

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/types.h"
#include "engine/sys/files.h"

namespace engine {

class Timers;

/// One URL request a page made; `errorCode` is non-zero when the request failed.
struct WebViewRequest {
    std::string url;
    int errorCode = 0;
    std::string errorMessage;
};

class WebView {
public:
    using Listener = std::function<void(const WebViewRequest&)>;

    virtual ~WebView() = default;

    /// Loads `page` from `folder` and reports its requests to `listener`.
    virtual void load(Folder folder, std::string_view page, Listener listener) = 0;
    /// Stops the view: no further reports. Safe inside the listener.
    virtual void remove() = 0;
    virtual bool removed() const = 0;
    /// Where the view sits, in content units (off screen for a hidden view).
    virtual const Rect& frame() const = 0;
    virtual const std::string& userAgent() const = 0;
};

/// A web view of the platform at `frame`, whose pages see `userAgent`. `files` and
/// `timers` are borrowed and must outlive the view.
std::unique_ptr<WebView> openWebView(const Files& files, Timers& timers, std::string userAgent, Rect frame);

/// The user agent a phone's web view would give: the model and platform version in
/// the form mobile browsers use.
std::string standInUserAgent(std::string_view model, std::string_view platformVersion);

}  // namespace engine

// Why reports come later: on a phone the page loads after the call returns and its
// requests arrive as later events; every implementation keeps callers on that footing.
//
//     auto view = engine::openWebView(files, timers, engine::standInUserAgent("iPhone", "17.2"), {0, -320, 5, 5});
//     view->load(engine::Folder::Resource, "ua.html", [&](const engine::WebViewRequest& r) { ... });
