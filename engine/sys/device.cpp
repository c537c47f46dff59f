/*
 * Gathers the device facts once into a DeviceInfo. Launch options take precedence; gaps are filled
 * from the host system, SDL's locale list, fixed defaults or the identifier file in the documents
 * folder. Filling that last gap can write to disk, so the Files passed in must already have a
 * usable documents folder for the identifier to last beyond this run.
 */
#include "engine/sys/device.h"

#include <SDL.h>

#include <cctype>
#include <memory>
#include <random>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/sys/files.h"
#include "engine/platform/platform.h"
#include "engine/sys/random_id.h"

namespace engine {
namespace {

constexpr const char* kDeviceIdFile = ".device-id";
constexpr const char* kFallbackLocale = "en_US";
constexpr std::size_t kMaxStoredIdLength = 64;

void warn(const std::string& message) { log::warning("sys", message); }

using HostFacts = platform::HostSystem;

std::string platformName(Platform platform, const HostFacts& host) {
    switch (platform) {
        case Platform::Android: return "Android";
        case Platform::IOS: return "iOS";
        case Platform::Desktop: return host.name;
    }
    return host.name;
}

std::string defaultModel(Platform platform) {
    switch (platform) {
        case Platform::Android: return "Android";
        // The app tells Apple devices by a model name starting with "iP".
        case Platform::IOS: return "iPhone";
        case Platform::Desktop: return "Desktop";
    }
    return "Desktop";
}

// Accepts 1 to 64 lower-case hexadecimal digits; "AB12" is refused for its capitals.
bool isStoredId(std::string_view text) {
    return !text.empty() && text.size() <= kMaxStoredIdLength &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

/// The identifier kept in the documents folder: like a phone's per-app identifier it
/// stays while the app's data stays.
std::string storedDeviceId(const Files& files) {
    if (auto stored = files.read(Folder::Documents, kDeviceIdFile)) {
        std::string id = *stored;
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
        // The file is written with a closing newline, which isStoredId() would refuse, so the
        // trailing whitespace has to go before this check.
        if (isStoredId(id)) return id;
        warn("the stored device identifier is malformed; making a new one");
    }
    std::string id = randomHexId();
    // If the write fails, the new identifier is still returned and serves for this run.
    if (!files.replace(Folder::Documents, kDeviceIdFile, id + "\n")) {
        warn("cannot keep the device identifier; it will change at the next start");
    }
    return id;
}

}  // namespace

std::string systemLocale() {
    std::unique_ptr<SDL_Locale, decltype(&SDL_free)> locales(SDL_GetPreferredLocales(), &SDL_free);
    // SDL ends its list with an entry whose language is null, so this test also covers an empty
    // list. Only the first, most preferred entry is tried.
    if (locales && locales.get()[0].language) {
        std::string locale = locales.get()[0].language;
        // "de" with "AT" becomes "de_AT"; without a country it stays "de".
        if (locales.get()[0].country) locale += std::string("_") + locales.get()[0].country;
        if (isLocaleIdentifier(locale)) return locale;
        log::debug("sys", "the system locale '" + locale + "' is not usable; using " + kFallbackLocale);
    }
    return kFallbackLocale;
}

std::string languageOf(std::string_view locale) {
    // Without a separator find_first_of gives npos and substr keeps the whole text. "pt-BR" gives
    // "pt".
    std::string language(locale.substr(0, locale.find_first_of("_-")));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

DeviceInfo readDeviceInfo(const LaunchOptions& options, const Files& files) {
    HostFacts host = platform::hostSystem();

    DeviceInfo device;
    device.platform = options.platform;
    device.platformName = platformName(options.platform, host);
    // The host's release is used only for a desktop run; a run posing as a phone leaves the
    // version empty unless one is given.
    device.platformVersion =
        options.platformVersion.value_or(options.platform == Platform::Desktop ? host.release : std::string());
    device.model = options.model.value_or(defaultModel(options.platform));
    // Not value_or, which would evaluate its argument even when an identifier is given, and so
    // read or create the stored one for nothing.
    device.deviceId = options.deviceId ? *options.deviceId : storedDeviceId(files);
    device.architecture = options.architecture.value_or(host.machine);
    device.build = options.build.value_or("");
    device.locale = options.locale ? *options.locale : systemLocale();
    // Derived from the locale chosen just above, so it has to come after it.
    device.language = languageOf(device.locale);
    device.market = options.market;
    device.runAs = options.runAs;
    device.safeArea = options.safeArea;
    device.screen = options.screen;
    return device;
}

}  // namespace engine
