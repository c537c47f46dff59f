#pragma once
// The Measurement Protocol client (version 1): each hit is one form-encoded POST to
// the collection endpoint, carrying the default parameters built by init(). Failed
// and timed-out hits wait in memory and are sent again, with their queue time, after
// some other hit got through. On Apple devices hits wait until a web view has told
// the browser's user agent. Two instances run side by side: the app's (`ga`) and the
// cross-promotion's (`PromoAnalytics`); they differ only as AnalyticsKind says.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/logger.h"
#include "engine/anim/timers.h"
#include "engine/core/clock.h"
#include "engine/net/http.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "engine/sys/system_events.h"
#include "engine/sys/web_view.h"

namespace app {

/// App: a second init is misuse, sessions follow the application events (muted by
/// setIgnore). Promo: init may be repeated, sessions only by customSessionControlEvent,
/// and the screen name can be forgotten.
enum class AnalyticsKind { App, Promo };

/// The platform services a client uses; all borrowed, they must outlive the client.
struct AnalyticsPlatform {
    engine::net::Http& http;
    const engine::Clock& clock;
    engine::Timers& timers;
    const engine::Files& files;
    const engine::DeviceInfo& device;
    const Logger& logger;
    std::string endpoint;        ///< the collection endpoint (a setting)
    std::string appName;         ///< the app's display name and version, from the settings
    std::string appVersion;
    double contentHeight = 320;  ///< the user-agent web view sits one screen above the top
    /// False: every hit is dropped before it is sent or queued (the kids-safe build
    /// whose endpoint is not the maker's own collector).
    bool hitsMayLeave = true;
};

struct AnalyticsInit {
    std::optional<std::string> testTrackingID;        ///< required
    std::optional<std::string> productionTrackingID;  ///< required when live
    std::optional<bool> isLive;                       ///< required
    bool debug = false;
    std::optional<std::string> clientID;
    std::optional<std::string> appName;
    std::optional<std::string> appID;
    std::optional<std::string> market;
    std::optional<std::string> appVersion;
    std::optional<std::string> protocolVersion;
    nlohmann::json additionalDefaultParams = nlohmann::json::object();  ///< replace equal names
    nlohmann::json sessionParams = nlohmann::json::object();            ///< added to session starts
};

class AnalyticsClient {
public:
    static constexpr double kTimeoutMs = 10000;
    static constexpr const char* kUserAgentPage = "Libs/GoogleAnalytics/ua.html";
    static constexpr const char* kAnonymousClientId = "00000000-0000-0000-0000-000000000000";

    AnalyticsClient(AnalyticsKind kind, AnalyticsPlatform platform);
    /// Hits still in flight are lost; their results go unheard.
    ~AnalyticsClient() = default;
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    /// Validates `options` (misuse throws engine::ProgrammingError), builds the default
    /// parameters and, on Apple devices, starts asking the web view for the user agent.
    void init(const AnalyticsInit& options);

    /// An event hit; an empty label and a null value are left out.
    void event(std::string_view category, std::string_view action, std::string_view label = {},
               const nlohmann::json& value = nullptr, const nlohmann::json& extra = nlohmann::json::object());
    /// An exception hit; `fatal` true or 1 sends exf 1, anything else 0.
    void error(std::string_view description, const nlohmann::json& fatal = nullptr,
               const nlohmann::json& extra = nlohmann::json::object());
    /// Makes `screenName` the current screen (sent as `cd` from now on) and sends a screen view.
    void enterScene(const nlohmann::json& screenName, const nlohmann::json& extra = nlohmann::json::object());
    /// Promo client only: forgets the current screen name.
    void resetSceneName();
    /// Promo client only: "enter" starts a session, "exit" ends it.
    void customSessionControlEvent(std::string_view phase);
    /// App client only: while on, application events start and end no session.
    void setIgnore(bool ignore);
    /// The application's life: start and resume start a session, suspend ends it (app client).
    void applicationEvent(engine::SystemEvent event);

    bool initialised() const { return !defaults_.empty(); }
    std::size_t pendingCount() const { return pending_.size(); }
    std::size_t offlineCount() const { return offline_.size(); }
    const std::optional<std::string>& userAgent() const { return userAgent_; }

private:
    struct Pending {
        double sentMs;
        nlohmann::json params;
    };
    struct Offline {
        double firstMs;
        nlohmann::json params;
        std::optional<int> retries;
    };

    void send(nlohmann::json params, std::optional<std::uint64_t> payload = std::nullopt);
    void onResult(const engine::net::Event& result);
    void drain();
    void sessionStart();
    void sessionEnd();
    void startUserAgentFetch();
    void debug(const std::string& message, const std::optional<nlohmann::json>& value = std::nullopt) const;

    AnalyticsKind kind_;
    AnalyticsPlatform platform_;
    std::string defaults_;
    nlohmann::json sessionParams_ = nlohmann::json::object();
    std::optional<nlohmann::json> screenName_;
    std::map<std::uint64_t, Pending> pending_;
    std::map<std::uint64_t, Offline> offline_;
    std::uint64_t payloadCounter_ = 0;
    bool apple_ = false;
    std::optional<std::string> userAgent_;
    std::unique_ptr<engine::WebView> webView_;
    std::optional<double> sessionStartMs_;
    bool debug_ = false;
    bool ignore_ = false;
    bool keptLogged_ = false;  ///< the kept-on-device line is written once per client
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  ///< result listeners hold it weakly
};

/// A parameter set as the body carries it: "name=value&" for every value present,
/// not false and not empty once encoded; bytes other than ASCII letters, digits and
/// "_" become "%XX".
std::string encodeParameters(const nlohmann::json& params);
/// The debug printer's rendering of `value` under `name` ("name = {", "|  " indents, "},").
std::string renderDebugValue(const std::string& name, const nlohmann::json& value);

}  // namespace app

// Why the payload id travels in the URL fragment: several hits are in flight at once
// and their results come back as separate events; the fragment is never sent, but
// the result event gives the requested URL back, so each result finds its hit.
// Neither queue is stored: hits still waiting when the process ends are lost.
//
//     AnalyticsClient ga(AnalyticsKind::App, {.http = engine.http(), .clock = engine.clock(),
//                        .timers = engine.timers(), .files = engine.files(), .device = engine.device(),
//                        .logger = logger, .endpoint = settings.analyticsEndpoint});
//     ga.init({.testTrackingID = "UA-1-2", .productionTrackingID = "UA-1-1", .isLive = true,
//              .clientID = state.UUID, .appID = state.packageName});
//     ga.enterScene(12);
//     ga.event("Rating", "Yes", "", 1);
