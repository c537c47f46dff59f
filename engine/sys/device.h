#pragma once
// Facts about the device the app runs on, as a phone platform would report them.
// On the desktop they come from the command line and the host (uname, the system
// locale); the command line can make the run pretend to be a
// particular phone.
//
// Platform names, as the app compares them: "Android" and "iOS" for the two phone
// platforms; on the desktop the host system's name from uname ("Linux").

#include <string>

#include "engine/sys/files.h"
#include "engine/sys/launch_options.h"

namespace engine {

struct DeviceInfo {
    Platform platform = Platform::Desktop;
    std::string platformName;     ///< "Android", "iOS", or the desktop system ("Linux")
    std::string platformVersion;  ///< "10.3", a kernel release on the desktop; empty when unknown
    std::string model;            ///< "Desktop", "iPhone", "Android" unless given
    std::string deviceId;         ///< stable per user: 16 hexadecimal digits unless given
    std::string architecture;     ///< "x86_64", "arm64", ...
    std::string build;            ///< the platform's build number; empty when unknown
    std::string locale = "en_US";  ///< locale identifier, "de_AT"
    std::string language = "en";   ///< its language part in lower case, "de"
    Market market = Market::Google;
    RunAs runAs = RunAs::Simulator;
    SafeArea safeArea;     ///< content units
    PixelSize screen;      ///< pixels, as --screen gives them

    bool isSimulator() const { return runAs == RunAs::Simulator; }
};

/// Gathers the facts; keeps a random device identifier in the documents folder
/// (".device-id") when none is given. The app's own name and version are the app's
/// to know, not the device's.
DeviceInfo readDeviceInfo(const LaunchOptions& options, const Files& files);

/// The locale the system prefers (as SDL reports it), "en_US" when it has none.
std::string systemLocale();

/// The language part of a locale identifier, lower-cased: "de_AT" -> "de".
std::string languageOf(std::string_view locale);

}  // namespace engine

// Why one value filled once at start-up: these facts do not change during a run,
// and the app reads them from many places (crash report, analytics, ads, promo).
// A plain struct copied into the app context keeps them comparable in tests and
// printable in the state dump.
//
//     engine::DeviceInfo device = engine::readDeviceInfo(options, files);
//     if (device.platformName == "Android") ...
