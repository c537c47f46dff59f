#pragma once
// The crash reporter: listens for errors that nothing caught, sends a report to the
// maker's error-report address as one GET request, logs it and tells the user with
// a native alert. It reports the error as not handled, so the platform's own
// handling follows.

#include <functional>
#include <string>
#include <string_view>

#include "app/localisation/text_id.h"
#include "engine/core/errors.h"

namespace engine {
class Engine;
}

namespace app {

class Logger;
struct GlobalState;
struct Settings;

/// The facts a report carries; empty ones are sent as their fallbacks.
struct CrashFacts {
    std::string market;
    std::string packageName;
    std::string engine;
    std::string appVersion;
    std::string model;
    std::string platformName;
    std::string platformVersion;
    std::string build;
    std::string architecture;
};

/// Cuts the leading source path of an error message down to the file name.
std::string shortenErrorMessage(std::string_view message);
/// The report encoding of a value (line feeds, backslashes, percent escapes, "+").
std::string encodeReportValue(std::string_view value);
/// "1.2.3" → "123".
std::string versionWithoutDots(std::string_view version);
/// The full report address for an error.
std::string crashReportUrl(std::string_view reportAddress, const CrashFacts& facts, std::string_view message,
                           std::string_view stackTrace);

class CrashReporter {
public:
    /// `getString` gives the alert's texts by number.
    CrashReporter(engine::Engine& engine, GlobalState& state, const Settings& settings, Logger& logger,
                  std::function<std::string(TextId)> getString);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    /// Handles one unhandled error; false: not handled.
    bool report(const engine::UnhandledError& error);

private:
    engine::Engine& engine_;
    GlobalState& state_;
    const Settings& settings_;
    Logger& logger_;
    std::function<std::string(TextId)> getString_;
    engine::UnhandledErrors::ListenerId listener_;
};

}  // namespace app
