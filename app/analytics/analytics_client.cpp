/*
 * Turns app events into form-encoded hits, posts them, and keeps those that did not get through
 * for another try. init() must come first: it fills `defaults_`, and send() drops everything while
 * that is empty. The event methods build a parameter set for send(), which drops it, parks it in
 * `offline_` or posts it; onResult() then finds the hit again by the id in the URL. A success
 * calls drain(), which moves overdue hits to `offline_` and resends the oldest one there, so the
 * queue empties one hit per success, with no timer of its own.
 */
#include "app/analytics/analytics_client.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/errors.h"

namespace app {
namespace {

// Whole floats lose their fraction, so 3.0 becomes "3" while 2.5 stays "2.5"; null and structured
// values end up as their JSON text.
std::string valueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) {
        double number = value.get<double>();
        // The bound keeps the cast to long long in range; NaN, infinities and larger numbers take
        // the "%.14g" path below.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
            return std::to_string(static_cast<long long>(number));
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.14g", number);
        return buffer;
    }
    return value.dump();
}

std::string percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would make `c >> 4` index before the table. A space (0x20)
    // becomes "%20" and "-" becomes "%2D".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string kindOf(const nlohmann::json& value) {
    if (value.is_string()) return "string";
    if (value.is_number()) return "number";
    if (value.is_boolean()) return "boolean";
    if (value.is_structured()) return "table";
    return "nil";
}

// Recurses with one more "|  " per level. The array [true] under the name x gives "x = {", then "|
// [1] = true,", then "},": elements are counted from 1.
void renderInto(std::string& out, const std::string& indent, const std::string& name, const nlohmann::json& value) {
    if (!value.is_structured()) {
        out += indent + name + " = " + (value.is_string() ? "\"" + value.get<std::string>() + "\"" : valueText(value)) +
               ",";
        return;
    }
    if (value.empty()) {
        out += indent + name + " = {}";
        return;
    }
    out += indent + name + " = {";
    std::size_t index = 1;
    for (auto it = value.begin(); it != value.end(); ++it, ++index) {
        out += "\n";
        renderInto(out, indent + "|  ", value.is_array() ? "[" + std::to_string(index) + "]" : it.key(), *it);
    }
    out += "\n" + indent + "},";
}

// The hour, 0 to 23, in the device's time zone; localtime_r writes to our own buffer instead of a
// shared static one.
int localHour(double epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour;
}

// Reverses what send() appends: a URL ending in "#payloadIDpid12" gives 12. Without the marker,
// the "pid" prefix or at least one digit, or with anything but digits after the prefix, there is
// no id.
std::optional<std::uint64_t> payloadOf(const std::string& url) {
    std::size_t at = url.rfind("payloadID");
    if (at == std::string::npos) return std::nullopt;
    std::string id = url.substr(at + 9);
    if (id.size() < 4 || id.compare(0, 3, "pid") != 0) return std::nullopt;
    std::uint64_t number = 0;
    for (std::size_t i = 3; i < id.size(); ++i) {
        // The limit is tested before multiplying, so `number * 10 + 9` can't wrap round to the id
        // of some other hit.
        if (id[i] < '0' || id[i] > '9' || number > (UINT64_MAX - 9) / 10) return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(id[i] - '0');
    }
    return number;
}

std::string payloadName(std::uint64_t payload) { return "pid" + std::to_string(payload); }

}  // namespace

// Every pair ends in "&", which lets send() append a hit's parameters straight to `defaults_`.
// {"el": "", "ev": null, "t": "event"} gives "t=event&"; a number 0 is kept, as "0". Names are
// written as they are, only values are encoded.
std::string encodeParameters(const nlohmann::json& params) {
    std::string out;
    if (!params.is_object()) return out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it->is_null() || (it->is_boolean() && !it->get<bool>())) continue;
        std::string encoded = percentEncode(valueText(*it));
        if (encoded.empty()) continue;
        out += it.key() + "=" + encoded + "&";
    }
    return out;
}

std::string renderDebugValue(const std::string& name, const nlohmann::json& value) {
    std::string out;
    renderInto(out, "", name, value);
    return out;
}

AnalyticsClient::AnalyticsClient(AnalyticsKind kind, AnalyticsPlatform platform)
    : kind_(kind), platform_(std::move(platform)) {}

// With a value, the message serves as its name; without one, the message itself is printed under
// "Value".
void AnalyticsClient::debug(const std::string& message, const std::optional<nlohmann::json>& value) const {
    if (!debug_) return;
    const nlohmann::json& shown = value ? *value : nlohmann::json(message);
    platform_.logger.debug("Analytics", "GA DEBUG: [" + kindOf(shown) + "] " +
                                            renderDebugValue(value ? message : "Value", shown));
}

// The checks all come before the first assignment, so a rejected call leaves the client as it was.
// When a promo client is initialised again, its queues and user agent stay, and waiting hits go
// out with the new defaults, because send() adds those at posting time.
void AnalyticsClient::init(const AnalyticsInit& options) {
    if (kind_ == AnalyticsKind::App && initialised()) {
        throw engine::ProgrammingError("Google Analytics should only be initialized once");
    }
    if (!options.testTrackingID || options.testTrackingID->empty()) {
        throw engine::ProgrammingError("Google Analytics fatal error. Test tracking ID is required.");
    }
    if (!options.isLive) {
        throw engine::ProgrammingError("Google Analytics fatal error. isLive parameter is required. Set to true or false");
    }
    const bool live = *options.isLive;
    if (live && (!options.productionTrackingID || options.productionTrackingID->empty())) {
        throw engine::ProgrammingError("Google Analytics fatal error. Production tracking ID is required when Live.");
    }
    const engine::DeviceInfo& device = platform_.device;
    if (live && device.isSimulator()) platform_.logger.debug("Analytics", "GA is live but simulator uses test tracking ID");
    debug_ = options.debug;

    nlohmann::json defaults = nlohmann::json::object();
    // Live on a simulator still has to name a production ID to pass the check above, yet reports
    // to the test one.
    defaults["tid"] = live && !device.isSimulator() ? *options.productionTrackingID : *options.testTrackingID;
    defaults["v"] = options.protocolVersion.value_or("1");
    defaults["aip"] = 1;
    defaults["cid"] = options.clientID && !options.clientID->empty() ? *options.clientID : kAnonymousClientId;
    defaults["an"] = options.appName.value_or(platform_.appName);
    if (options.appID) defaults["aid"] = *options.appID;
    defaults["aiid"] = options.market.value_or(std::string(engine::name(device.market)));
    defaults["av"] = options.appVersion.value_or(kind_ == AnalyticsKind::App ? platform_.appVersion : "Unknown");
    defaults["ul"] = device.language;
    if (options.additionalDefaultParams.is_object()) {
        for (auto it = options.additionalDefaultParams.begin(); it != options.additionalDefaultParams.end(); ++it) {
            defaults[it.key()] = *it;
        }
    }
    sessionParams_ = options.sessionParams.is_object() ? options.sessionParams : nlohmann::json::object();
    defaults_ = encodeParameters(defaults);
    debug("Default parameters sent with all events", defaults);

    // A prefix test, so "iPhone" and "iPad" models both match. The user agent is fetched only
    // while unknown, which spares a repeated init a second web view.
    apple_ = device.model.rfind("iP", 0) == 0;
    if (apple_ && !userAgent_) startUserAgentFetch();
}

void AnalyticsClient::startUserAgentFetch() {
    if (!platform_.files.read(engine::Folder::Resource, kUserAgentPage)) {
        throw engine::ProgrammingError(std::string("Google Analytics: ERROR. Can't find local User Agent HTML file: ") +
                                       kUserAgentPage);
    }
    const float top = -static_cast<float>(platform_.contentHeight);
    webView_ = engine::openWebView(
        platform_.files, platform_.timers,
        engine::standInUserAgent(platform_.device.model, platform_.device.platformVersion),
        engine::Rect{0, top, 5, top + 5});
    // The page reports by requesting a URL that contains "userAgent="; requests without it are
    // passed over. After an error the user agent stays unknown, so hits keep collecting in
    // `offline_`.
    webView_->load(engine::Folder::Resource, kUserAgentPage, [this](const engine::WebViewRequest& request) {
        if (request.errorCode != 0) {
            platform_.logger.error("Analytics", "GA ERROR. Failed to get user agent!");
            return;
        }
        // The first answer wins; a later request must not replace it or start another drain.
        if (userAgent_) return;
        std::size_t at = request.url.rfind("userAgent=");
        if (at == std::string::npos) return;
        userAgent_ = request.url.substr(at + 10);
        debug("User agent from web view", *userAgent_);
        webView_->remove();
        // Starts off the hits that waited for the user agent: this sends the oldest, and each
        // success sends the next.
        drain();
    });
}

void AnalyticsClient::send(nlohmann::json params, std::optional<std::uint64_t> payload) {
    if (!initialised()) {
        platform_.logger.debug("Analytics", "Not initialized or disabled. Not sending to Google");
        return;
    }
    // Checked before the queues: a hit kept back must not wait there to leave later.
    if (!platform_.hitsMayLeave) {
        if (!keptLogged_) platform_.logger.debug("Analytics", "Kids-safe build: hits stay on the device");
        keptLogged_ = true;
        return;
    }
    // A resend keeps its id, so its result finds the entry still in `offline_`; new hits count up
    // from 1.
    const std::uint64_t id = payload ? *payload : ++payloadCounter_;
    const double now = platform_.clock.nowMs();
    if (apple_ && !userAgent_) {
        // The time kept here later yields the queue time. No retries are recorded, since nothing
        // has been posted yet.
        offline_[id] = Offline{now, std::move(params), std::nullopt};
        debug("Not sending data because user agent is still missing. Will retry when user agent is available");
        return;
    }
    if (apple_) params["ua"] = *userAgent_;
    // A `cd` given by the caller wins over the current screen. The name goes in before the copy to
    // `pending_`, so a later resend still reports the screen the hit was first sent from.
    if (screenName_ && !params.contains("cd")) params["cd"] = *screenName_;
    // A resend stays in `offline_` alone: a second entry here would put one hit in both queues,
    // and onResult() tells first failures from repeated ones by where the id is found.
    if (!offline_.contains(id)) pending_[id] = Pending{now, params};

    const std::string body = defaults_ + encodeParameters(params);
    const std::string url = platform_.endpoint + "#payloadID" + payloadName(id);
    platform_.http.post(url, {{"Content-Type", "application/x-www-form-urlencoded"}}, body,
                        [this, alive = std::weak_ptr<bool>(alive_)](const engine::net::Event& result) {
                            // A result can arrive after the client is destroyed, so `alive` is
                            // tested before anything touches `this`. Phases before the end carry
                            // no outcome.
                            if (alive.expired() || result.phase != engine::net::Phase::Ended) return;
                            onResult(result);
                        });
    debug("Sending payload: " + payloadName(id) + ": " + platform_.endpoint + "?" + body, params);
}

// A failure only files the hit and returns without draining; resending waits for the next success,
// so a dead connection isn't hammered with retries.
void AnalyticsClient::onResult(const engine::net::Event& result) {
    std::optional<std::uint64_t> id = payloadOf(result.url);
    if (!id) return;
    if (result.isError) {
        debug("ERROR: Payload delivery unsuccessful",
              nlohmann::json{{"url", result.url}, {"isError", true}, {"status", result.status},
                             {"response", result.errorMessage}});
        if (auto it = offline_.find(*id); it != offline_.end()) {
            int retries = it->second.retries.value_or(0);
            // An empty count reads as 0. Three failures in `offline_` raise it to 3, and the
            // fourth discards the hit.
            if (retries > 2) {
                offline_.erase(it);
                debug("ERROR: Retried this payload to many times, discarding", payloadName(*id));
            } else {
                it->second.retries = retries + 1;
                debug("ERROR: Offline payload failing again, will retry later", payloadName(*id));
            }
        } else if (auto pending = pending_.find(*id); pending != pending_.end()) {
            // The first sending time is carried over, so the queue time covers the whole wait and
            // not just the part since the failure.
            offline_[*id] = Offline{pending->second.sentMs, std::move(pending->second.params), std::nullopt};
            pending_.erase(pending);
            debug("ERROR: Failed to send payload, moving to offline where it will be retried once a successful payload "
                  "has been delivered",
                  payloadName(*id));
        }
        return;
    }
    // Both queues are cleared because a hit that timed out into `offline_` can still succeed late;
    // erasing an id that isn't there does nothing.
    pending_.erase(*id);
    offline_.erase(*id);
    debug("Payload sent successfully", payloadName(*id));
    drain();
}

void AnalyticsClient::drain() {
    const double now = platform_.clock.nowMs();
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A hit exactly 10000 ms old still waits. Moving it doesn't cancel its request, so a late
        // failure then counts as a retry.
        if (now - it->second.sentMs > kTimeoutMs) {
            offline_[it->first] = Offline{it->second.sentMs, std::move(it->second.params), std::nullopt};
            debug("Timed out, will be sent as offline payload", payloadName(it->first));
            // erase() returns the next entry, which keeps the loop valid after a removal.
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    if (offline_.empty()) return;
    debug("Found waiting offline event to be sent");
    // The map is ordered by id, so the first entry is the oldest hit. Only this one is sent; its
    // success comes back here for the next.
    auto& [id, hit] = *offline_.begin();
    // Worked out afresh for each try: first sent at 1000 ms and resent at 61000.5 ms gives 60000.
    hit.params["qt"] = static_cast<std::int64_t>(std::floor(now - hit.firstMs));
    // Passes a copy of the parameters, so the entry remains until a result removes it.
    send(hit.params, id);
}

void AnalyticsClient::event(std::string_view category, std::string_view action, std::string_view label,
                            const nlohmann::json& value, const nlohmann::json& extra) {
    nlohmann::json params = {{"t", "event"}, {"ec", category}, {"ea", action}, {"el", label}, {"ev", value}};
    // Merged last, so `extra` can replace any of the parameters above; sessions add their `sc`
    // this way.
    if (extra.is_object()) params.update(extra);
    send(std::move(params));
}

void AnalyticsClient::error(std::string_view description, const nlohmann::json& fatal, const nlohmann::json& extra) {
    // The type is checked first because get<bool>() throws on a value that isn't boolean. The
    // number 1.0 counts as 1; 2 or the text "true" does not.
    const bool isFatal = (fatal.is_boolean() && fatal.get<bool>()) || (fatal.is_number() && fatal == 1);
    nlohmann::json params = {{"t", "exception"}, {"exd", description}, {"exf", isFatal ? 1 : 0}};
    if (extra.is_object()) params.update(extra);
    send(std::move(params));
}

void AnalyticsClient::enterScene(const nlohmann::json& screenName, const nlohmann::json& extra) {
    // Set before sending, so this very screen view carries the new name. A `cd` in `extra` applies
    // to this hit alone.
    screenName_ = screenName;
    nlohmann::json params = {{"t", "screenview"}};
    if (extra.is_object()) params.update(extra);
    send(std::move(params));
}

void AnalyticsClient::resetSceneName() {
    if (kind_ != AnalyticsKind::Promo) throw engine::ProgrammingError("resetSceneName is offered by the promo client only");
    screenName_.reset();
}

void AnalyticsClient::customSessionControlEvent(std::string_view phase) {
    if (kind_ != AnalyticsKind::Promo) {
        throw engine::ProgrammingError("customSessionControlEvent is offered by the promo client only");
    }
    if (phase == "enter") {
        sessionStart();
    } else if (phase == "exit") {
        sessionEnd();
    } else {
        throw engine::ProgrammingError("customSessionControlEvent takes \"enter\" or \"exit\"");
    }
}

void AnalyticsClient::setIgnore(bool ignore) {
    if (kind_ != AnalyticsKind::App) throw engine::ProgrammingError("setIgnore is offered by the app client only");
    ignore_ = ignore;
}

void AnalyticsClient::applicationEvent(engine::SystemEvent event) {
    // While ignored, a suspend is skipped as well, so a session begun earlier gets no end hit from
    // it.
    if (kind_ != AnalyticsKind::App || ignore_) return;
    switch (event) {
        case engine::SystemEvent::Start:
        case engine::SystemEvent::Resume:
            sessionStart();
            break;
        case engine::SystemEvent::Suspend:
            sessionEnd();
            break;
        case engine::SystemEvent::Exit:
            break;
    }
}

// Resume comes here too, so the start time is overwritten and the length counts from the latest
// start. The hour is sent as text to keep its leading zero, as in "09".
void AnalyticsClient::sessionStart() {
    sessionStartMs_ = platform_.clock.nowMs();
    char hour[8];
    std::snprintf(hour, sizeof hour, "%02d", localHour(platform_.clock.epochSeconds()));
    nlohmann::json extra = sessionParams_;
    // Written after the session parameters are copied, so an `sc` among them can't replace
    // "start".
    extra["sc"] = "start";
    event("Sessions", "Session control", "start", hour, extra);
}

void AnalyticsClient::sessionEnd() {
    // An end without any earlier start has no length to report and sends nothing.
    if (!sessionStartMs_) return;
    // Whole seconds, rounded down: 61900 ms is sent as 61.
    const auto seconds = static_cast<std::int64_t>(std::floor((platform_.clock.nowMs() - *sessionStartMs_) / 1000.0));
    event("Sessions", "Session control", "end", seconds, {{"sc", "end"}});
}

}  // namespace app
