#pragma once
// The command line of the app: how a run is set up (window or headless, script,
// folders, screen, clock start) and which device it pretends to be.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

enum class RunMode { Windowed, Headless };
/// The store the build targets; `None` is kept as given (the app maps it).
enum class Market { Google, Amazon, Samsung, Apple, None };
enum class Platform { Android, IOS, Desktop };
/// Whether the run counts as the desktop simulator or as a real device.
enum class RunAs { Simulator, Device };

/// "google", "amazon", "samsung", "apple", "none".
std::string_view name(Market market);
/// "android", "ios", "desktop" (the command-line spelling).
std::string_view name(Platform platform);

struct PixelSize {
    int width = 1136;
    int height = 640;
    friend constexpr bool operator==(PixelSize, PixelSize) = default;
};

/// Safe-area insets in content units.
struct SafeArea {
    float top = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;
    friend constexpr bool operator==(SafeArea, SafeArea) = default;
};

/// Everything the command line can say; absent values fall back to the defaults
/// of the module that uses them (folders, clock, device facts).
struct LaunchOptions {
    RunMode mode = RunMode::Windowed;
    std::optional<std::filesystem::path> script;
    std::optional<std::string> startScene;  ///< the scene the start event enters instead of the app's own
    std::optional<std::filesystem::path> resources;
    std::optional<std::filesystem::path> documents;
    std::optional<std::filesystem::path> cache;
    std::optional<std::filesystem::path> temporary;
    std::optional<std::filesystem::path> settingsFile;
    PixelSize screen;
    std::optional<double> nowEpochSeconds;  ///< seconds since the epoch, fraction allowed
    std::optional<std::string> locale;      ///< e.g. "de_AT"
    Market market = Market::Google;
    Platform platform = Platform::Desktop;
    std::optional<std::string> platformVersion;
    std::optional<std::string> model;
    std::optional<std::string> deviceId;
    std::optional<std::string> architecture;
    std::optional<std::string> build;
    SafeArea safeArea;
    RunAs runAs = RunAs::Simulator;
    bool helpRequested = false;  ///< --help: print launchUsage() and exit 0

    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

/// Parses the arguments after the program name. A failure names the bad option.
/// Both "--name value" and "--name=value" are accepted; a repeated option keeps the last value.
Result<LaunchOptions> parseLaunchOptions(std::span<const std::string_view> arguments);
/// The same for main()'s arguments (argv[0] is skipped).
Result<LaunchOptions> parseLaunchOptions(int argc, const char* const* argv);

/// The --help text: the options and the script commands.
std::string launchUsage(std::string_view programName);

/// True for locale identifiers the app can pass on safely: a 2-3 letter language,
/// then parts of letters and digits joined by "_" or "-" ("de", "de_AT", "zh-Hant-TW").
bool isLocaleIdentifier(std::string_view text);

}  // namespace engine

// Why one plain struct: the options are data that several modules read once at
// start-up (files, clock, device facts, the runner); a struct with defaults keeps
// each default next to its field and makes tests a matter of comparing fields.
// Parsing returns a Result so that main() can print the message and exit with 2:
//
//     auto parsed = engine::parseLaunchOptions(argc, argv);
//     if (!parsed) { std::fprintf(stderr, "my-app: %s\n", parsed.error().c_str()); return 2; }
