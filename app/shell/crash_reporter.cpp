/*
 * Turns an unhandled error into a query string, sends it and shows an alert. The reporter
 * registers itself with the engine's error list on construction and leaves it on destruction; in
 * between, each error passes through report(), which shortens the message, gathers the device and
 * app facts, builds the address and starts the request. The text helpers are free functions
 * without state, so their results depend on their arguments alone.
 */
#include "app/shell/crash_reporter.h"

#include <cctype>

#include "app/shell/global_state.h"
#include "app/shell/logger.h"
#include "app/shell/settings.h"
#include "engine/runtime/engine.h"
#include "engine/net/http.h"
#include "engine/sys/device.h"
#include "engine/sys/native.h"

namespace app {
namespace {

// The file name of the source path that starts the message ("/a/b/x.cpp:12: ...").
std::string sourceFileName(std::string_view message) {
    // The path ends at the first colon followed by a digit. In "C:\a\x.cpp:12: bad" the drive
    // colon is passed over because a backslash follows it, and the result is "x.cpp". Without such
    // a colon the result is empty.
    std::size_t lineMark = std::string_view::npos;
    for (std::size_t i = 0; i + 1 < message.size(); ++i) {
        if (message[i] == ':' && std::isdigit(static_cast<unsigned char>(message[i + 1]))) {
            lineMark = i;
            break;
        }
    }
    if (lineMark == std::string_view::npos) return {};
    std::string_view path = message.substr(0, lineMark);
    std::size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string orFallback(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

// Finds the file name first, then cuts behind the last separator that still has that name after
// it: "/a/b/x.cpp:12: bad" becomes "x.cpp:12: bad". Slashes later in the text don't move the cut
// unless the file name follows them too. A message without a path and line number comes back
// unchanged.
std::string shortenErrorMessage(std::string_view message) {
    std::string file = sourceFileName(message);
    if (file.empty()) return std::string(message);
    for (char separator : {'\\', '/'}) {
        // The last separator that the file name still follows.
        std::size_t cut = std::string_view::npos;
        for (std::size_t p = message.find(separator); p != std::string_view::npos; p = message.find(separator, p + 1)) {
            if (message.find(file, p + 1) != std::string_view::npos) cut = p;
        }
        if (cut != std::string_view::npos) return std::string(message.substr(cut + 1));
    }
    return std::string(message);
}

// Works in two passes: the replacements for line feeds and backslashes are made first, so they get
// escaped as well. "a b\n" ends as "a+b%0D%0A", and a backslash as "%2D".
std::string encodeReportValue(std::string_view value) {
    std::string lines;
    for (char c : value) {
        if (c == '\n') lines += "\r\n";
        else if (c == '\\') lines += '-';
        else lines += c;
    }
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : lines) {
        auto byte = static_cast<unsigned char>(c);
        // The limit of 0x80 keeps locale-dependent letters out, so each byte of a multi-byte UTF-8
        // character is escaped by itself.
        if (std::isalnum(byte) && byte < 0x80) out += c;
        else if (c == ' ') out += '+';
        else if (c == '.') out += '.';
        else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string versionWithoutDots(std::string_view version) {
    std::string out;
    for (char c : version) {
        if (c != '.') out += c;
    }
    return out;
}

// Market, package name, engine and version are appended as they stand; the values from the message
// onwards go through encodeReportValue. Fallbacks are put in before encoding, so a missing model
// is sent as "N%2FA".
std::string crashReportUrl(std::string_view reportAddress, const CrashFacts& facts, std::string_view message,
                           std::string_view stackTrace) {
    std::string url(reportAddress);
    url += "?m=" + facts.market;
    url += "&pn=" + facts.packageName;
    url += "&en=" + orFallback(facts.engine, "unknown");
    url += "&v=" + versionWithoutDots(facts.appVersion);
    url += "&e=" + encodeReportValue(message);
    url += "&s=" + encodeReportValue(stackTrace);
    url += "&md=" + encodeReportValue(orFallback(facts.model, "N/A"));
    url += "&pln=" + encodeReportValue(orFallback(facts.platformName, "N/A"));
    url += "&plv=" + encodeReportValue(orFallback(facts.platformVersion, "0"));
    url += "&cv=" + encodeReportValue(orFallback(facts.build, "0"));
    url += "&a=" + encodeReportValue(orFallback(facts.architecture, "N/A"));
    return url;
}

CrashReporter::CrashReporter(engine::Engine& engine, GlobalState& state, const Settings& settings, Logger& logger,
                             std::function<std::string(TextId)> getString)
    : engine_(engine), state_(state), settings_(settings), logger_(logger), getString_(std::move(getString)) {
    // The listener holds this object's address, which is why the destructor must remove it and the
    // class can't be copied.
    listener_ = engine_.errors().addListener([this](const engine::UnhandledError& e) { return report(e); });
}

CrashReporter::~CrashReporter() { engine_.errors().removeListener(listener_); }

bool CrashReporter::report(const engine::UnhandledError& error) {
    std::string message = shortenErrorMessage(error.message);
    const engine::DeviceInfo& device = engine_.device();
    // Filled by position: the order must follow the fields of CrashFacts, and since all are
    // strings the compiler won't notice a swap.
    CrashFacts facts{std::string(engine::name(state_.Market)),     state_.packageName,    state_.engine,       settings_.appVersion,
                     device.model,      device.platformName,   device.platformVersion, device.build,
                     device.architecture};
    std::string url = crashReportUrl(settings_.errorReportUrl, facts, message, error.stackTrace);

    logger_.debug("System", "Reporting error to URL: " + url);
    engine_.http().get(url, [this](const engine::net::Event& event) {
        // Earlier phases of the request are ignored, so the outcome is logged at its end.
        if (event.phase != engine::net::Phase::Ended) return;
        // A finished request can still carry a refusal, so a status of 400 or above counts as
        // failed alongside transport errors.
        if (event.isError || event.status >= 400) {
            logger_.warning("System", "Error reporting failed", "status " + std::to_string(event.status) + (event.isError ? ": " + event.errorMessage : std::string()));
        } else {
            logger_.debug("System", "Error reporting done");
        }
    });
    // Logged and shown to the user whatever becomes of the request.
    logger_.error("Analytics", "Logged error: " + message);
    engine_.native().showAlert(getString_(TextId::ErrorHeader), getString_(TextId::ErrorBody), {getString_(TextId::ErrorButton)}, [](int) {});
    return false;
}

}  // namespace app
