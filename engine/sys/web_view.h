#pragma once
// Stands in for the device service of an off-screen web view: it loads a local page
// and reports the URL requests the page makes. A phone runs the page's script in a
// real browser engine; this build has none, so the stand-in knows one kind of page:
// a script that navigates to a literal URL followed by the browser's user agent,
//     window.location.href = "report://page?userAgent=" + navigator.userAgent;
// and reports that request with the user agent it was given. A page it cannot find
// is reported as a failed request. Reports arrive from a timer, never inside load().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/timers.h"
#include "engine/core/types.h"
#include "engine/sys/files.h"

namespace engine {

/// One URL request a page made; `errorCode` is non-zero when the request failed.
struct WebViewRequest {
    std::string url;
    int errorCode = 0;
    std::string errorMessage;
};

class WebView {
public:
    using Listener = std::function<void(const WebViewRequest&)>;

    /// `files` and `timers` are borrowed and must outlive the view. `frame` is where
    /// the view sits, in content units (off screen for a hidden view).
    WebView(const Files& files, Timers& timers, std::string userAgent, Rect frame);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    /// Loads `page` from `folder` and reports its requests to `listener`.
    void load(Folder folder, std::string_view page, Listener listener);
    /// Stops the view: no further reports. Safe inside the listener.
    void remove();
    bool removed() const { return removed_; }
    const Rect& frame() const { return frame_; }
    const std::string& userAgent() const { return userAgent_; }

private:
    void report(const WebViewRequest& request);

    const Files& files_;
    Timers& timers_;
    std::string userAgent_;
    Rect frame_;
    Listener listener_;
    std::optional<TimerId> pending_;
    bool removed_ = false;
};

/// The user agent a phone's web view would give: the model and platform version in
/// the form mobile browsers use.
std::string standInUserAgent(std::string_view model, std::string_view platformVersion);

}  // namespace engine

// Why a timer: on a phone the page loads after the call returns and its requests
// arrive as later events; the stand-in keeps callers on that footing.
//
//     engine::WebView view(files, timers, engine::standInUserAgent("iPhone", "17.2"), {0, -320, 5, 5});
//     view.load(engine::Folder::Resource, "ua.html", [&](const engine::WebViewRequest& r) { ... });
