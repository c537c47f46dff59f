#pragma once
// Stands in for the device's off-screen web view where there is no browser engine
// to run the page's script (the desktop). It knows one kind of page: a script that
// navigates to a literal URL followed by the browser's user agent,
//     window.location.href = "report://page?userAgent=" + navigator.userAgent;
// and reports that request with the user agent it was given. A page it cannot find
// is reported as a failed request. Reports arrive from a timer, never inside load().

#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/timers.h"
#include "engine/sys/web_view.h"

namespace engine {

class StandInWebView final : public WebView {
public:
    /// `files` and `timers` are borrowed and must outlive the view.
    StandInWebView(const Files& files, Timers& timers, std::string userAgent, Rect frame);
    ~StandInWebView() override;
    StandInWebView(const StandInWebView&) = delete;
    StandInWebView& operator=(const StandInWebView&) = delete;

    void load(Folder folder, std::string_view page, Listener listener) override;
    void remove() override;
    bool removed() const override { return removed_; }
    const Rect& frame() const override { return frame_; }
    const std::string& userAgent() const override { return userAgent_; }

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

}  // namespace engine

// Why a timer: on a phone the page loads after the call returns and its requests
// arrive as later events; the stand-in keeps callers on that footing.
//
//     engine::StandInWebView view(files, timers, engine::standInUserAgent("iPhone", "17.2"), {0, -320, 5, 5});
//     view.load(engine::Folder::Resource, "ua.html", [&](const engine::WebViewRequest& r) { ... });
