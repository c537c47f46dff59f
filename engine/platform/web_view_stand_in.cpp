/*
 * Finds a page's one navigation by pattern matching, without running its script. load() reads the
 * page's text, builds the request and leaves it to a zero-delay timer, whose callback hands it to
 * the listener through report(). One report at most is pending, and remove() is final: nothing
 * reaches the listener after it.
 */
#include "engine/platform/web_view_stand_in.h"

#include <regex>

namespace engine {

StandInWebView::StandInWebView(const Files& files, Timers& timers, std::string userAgent, Rect frame)
    : files_(files), timers_(timers), userAgent_(std::move(userAgent)), frame_(frame) {}

// The pending timer's callback holds `this`, so it must be cancelled before the view goes.
StandInWebView::~StandInWebView() { remove(); }

void StandInWebView::load(Folder folder, std::string_view page, Listener listener) {
    listener_ = std::move(listener);
    std::optional<std::string> text = files_.read(folder, page);
    WebViewRequest request;
    if (!text) {
        request = {.url = std::string(page), .errorCode = -1100, .errorMessage = "the page could not be loaded"};
    } else {
        // The one navigation the stand-in understands: a literal URL, then the user agent.
        static const std::regex navigation(R"re(location(?:\.href)?\s*=\s*["']([^"']*)["']\s*\+\s*navigator\.userAgent)re");
        std::smatch match;
        // A page without such a navigation reports nothing, not even a failure.
        if (!std::regex_search(*text, match, navigation)) return;
        request.url = match[1].str() + userAgent_;
    }
    if (pending_) timers_.cancel(*pending_);
    pending_ = timers_.after(0, [this, request] {
        // Cleared before the listener runs, which may call load() again and set a new timer.
        pending_.reset();
        report(request);
    });
}

void StandInWebView::report(const WebViewRequest& request) {
    if (removed_ || !listener_) return;
    // A copy, because a load() from inside the listener replaces listener_ while it is running.
    Listener listener = listener_;
    listener(request);
}

void StandInWebView::remove() {
    removed_ = true;
    if (pending_) {
        timers_.cancel(*pending_);
        pending_.reset();
    }
}

std::unique_ptr<WebView> openWebView(const Files& files, Timers& timers, std::string userAgent, Rect frame) {
    return std::make_unique<StandInWebView>(files, timers, std::move(userAgent), frame);
}

std::string standInUserAgent(std::string_view model, std::string_view platformVersion) {
    std::string version(platformVersion.empty() ? "17_0" : platformVersion);
    // "17.2" becomes "17_2".
    for (char& c : version) {
        if (c == '.') c = '_';
    }
    return "Mozilla/5.0 (" + std::string(model.empty() ? "iPhone" : model) + "; CPU OS " + version +
           " like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
}

}  // namespace engine
