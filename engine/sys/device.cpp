#include "engine/sys/device.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/sys/files.h"
#include "engine/sys/random_id.h"

namespace engine {
namespace {

constexpr const char* kDeviceIdFile = ".device-id";
constexpr const char* kFallbackLocale = "en_US";
constexpr std::size_t kMaxStoredIdLength = 64;

void warn(const std::string& message) { log::warning("sys", message); }

struct HostFacts {
    std::string system = "Desktop";
    std::string release;
    std::string machine;
};

HostFacts hostFacts() {
    HostFacts facts;
    struct utsname host {};
    if (::uname(&host) == 0) {
        facts.system = host.sysname;
        facts.release = host.release;
        facts.machine = host.machine;
    }
    return facts;
}

std::string platformName(Platform platform, const HostFacts& host) {
    switch (platform) {
        case Platform::Android: return "Android";
        case Platform::IOS: return "iOS";
        case Platform::Desktop: return host.system;
    }
    return host.system;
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
        if (isStoredId(id)) return id;
        warn("the stored device identifier is malformed; making a new one");
    }
    std::string id = randomHexId();
    if (!files.replace(Folder::Documents, kDeviceIdFile, id + "\n")) {
        warn("cannot keep the device identifier; it will change at the next start");
    }
    return id;
}

struct AppIdentity {
    std::string name = "Colouring Book";
    std::string version = "1.0.0";
};

/// Only the two names are read; the file also holds secrets, so nothing of its
/// content goes into a log line.
AppIdentity readAppIdentity(const std::filesystem::path& settingsFile) {
    AppIdentity identity;
    auto text = readWholeFile(settingsFile);
    if (!text) {
        warn("no settings file " + settingsFile.string() + "; app name and version are the defaults");
        return identity;
    }
    // A position only, never the text around the fault: the file holds secrets.
    JsonParse parsed = parseJson(*text);
    if (!parsed) {
        warn("the settings file " + settingsFile.string() + " is " + parsed.error->describe() +
             "; app name and version are the defaults");
        return identity;
    }
    const nlohmann::json& settings = parsed.value;
    if (!settings.is_object()) {
        warn("the settings file " + settingsFile.string() + " is not a JSON object; app name and version are the defaults");
        return identity;
    }
    auto take = [&](const char* key, std::string& field) {
        auto found = settings.find(key);
        if (found == settings.end()) return;
        if (found->is_string() && !found->get_ref<const std::string&>().empty()) {
            field = found->get<std::string>();
        } else {
            warn(std::string("the setting \"") + key + "\" is not a non-empty text; using \"" + field + "\"");
        }
    };
    take("appName", identity.name);
    take("appVersion", identity.version);
    return identity;
}

}  // namespace

std::string systemLocale() {
    std::unique_ptr<SDL_Locale, decltype(&SDL_free)> locales(SDL_GetPreferredLocales(), &SDL_free);
    if (locales && locales.get()[0].language) {
        std::string locale = locales.get()[0].language;
        if (locales.get()[0].country) locale += std::string("_") + locales.get()[0].country;
        if (isLocaleIdentifier(locale)) return locale;
        log::debug("sys", "the system locale '" + locale + "' is not usable; using " + kFallbackLocale);
    }
    return kFallbackLocale;
}

std::string languageOf(std::string_view locale) {
    std::string language(locale.substr(0, locale.find_first_of("_-")));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

DeviceInfo readDeviceInfo(const LaunchOptions& options, const Files& files) {
    HostFacts host = hostFacts();
    AppIdentity identity = readAppIdentity(files.settingsFile());

    DeviceInfo device;
    device.platform = options.platform;
    device.platformName = platformName(options.platform, host);
    device.platformVersion =
        options.platformVersion.value_or(options.platform == Platform::Desktop ? host.release : std::string());
    device.model = options.model.value_or(defaultModel(options.platform));
    device.deviceId = options.deviceId ? *options.deviceId : storedDeviceId(files);
    device.architecture = options.architecture.value_or(host.machine);
    device.build = options.build.value_or("");
    device.locale = options.locale ? *options.locale : systemLocale();
    device.language = languageOf(device.locale);
    device.market = options.market;
    device.runAs = options.runAs;
    device.safeArea = options.safeArea;
    device.screen = options.screen;
    device.appName = identity.name;
    device.appVersion = identity.version;
    return device;
}

}  // namespace engine
