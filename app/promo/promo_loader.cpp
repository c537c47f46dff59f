/*
 * Brings the promotion up at start: it loads a document from local storage, copies its core values
 * into the settings and rotation state, steps the rotation, and then decides whether to ask the
 * server for a newer document. If the core values or the rotation list are unusable, init() goes
 * back to the bundled document and marks the last launch so that a fetch follows. The fetch ends
 * in a callback, which checks the answer before it replaces the cached file and the document in
 * memory. Files and fetched bodies pass the same decoding and shape check.
 */
#include "app/promo/promo_loader.h"

#include <cstdio>
#include <ctime>

#include "engine/core/json.h"

namespace app {
namespace {

// Day 7 becomes "07", the text form that promoDayNumber() reads back as 7.
std::string twoDigits(int day) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", day);
    return text;
}

// The format drops trailing zeros, so 1.0 is logged as 1 and 1.5 as 1.5.
std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}

/// The promo document in `text`, or why there is none.
struct DecodedDocument {
    nlohmann::json document;
    std::optional<std::string> problem;
};

// When the shape is wrong the document is still filled in, so callers must test `problem` before
// they use it.
DecodedDocument decodePromoDocument(std::string_view text) {
    engine::JsonParse parsed = engine::parseJson(text);
    if (!parsed) return {.problem = "is " + parsed.failure().describe()};
    // The check has to come before the next line moves the parsed value away.
    std::optional<std::string> problem = promoDocumentProblem(parsed.value());
    return {.document = std::move(parsed).value(), .problem = std::move(problem)};
}

}  // namespace

// Returns the end of a sentence, such as "has no appconfig", which callers put after the
// document's name. Only globalconfig and appconfig must be present; the other sections may be
// absent but not of the wrong type. The values inside are left to readCoreValues().
std::optional<std::string> promoDocumentProblem(const nlohmann::json& document) {
    if (!document.is_object()) return "is not a JSON object";
    for (const char* required : {"globalconfig", "appconfig"}) {
        auto it = document.find(required);
        if (it == document.end()) return std::string("has no ") + required;
    }
    // A server written in PHP sends an empty section as an empty list.
    auto isSection = [](const nlohmann::json& value) {
        // An empty list passes here, but an appconfig in that form still makes readCoreValues()
        // report the document as incomplete.
        return value.is_object() || (value.is_array() && value.empty());
    };
    for (const char* key : {"globalconfig", "appconfig", "mainmenu", "moregames", "gridinterstitial", "thankyou",
                            "adConfig"}) {
        auto it = document.find(key);
        if (it != document.end() && !isSection(*it)) return std::string("has a ") + key + " that is not an object";
    }
    if (auto apps = document.find("apps"); apps != document.end() && !apps->is_array()) {
        return "has an apps that is not a list";
    }
    return std::nullopt;
}

PromoLoader::PromoLoader(GlobalState& state, PromoInfo& info, PromoData& data, PromoConfig config,
                         PromoLoaderPlatform platform)
    : state_(state), info_(info), data_(data), config_(std::move(config)), platform_(std::move(platform)) {}

PromoLoader::~PromoLoader() = default;

int PromoLoader::today() const {
    // A day function supplied by the platform takes precedence over the clock; otherwise the day
    // follows the device's local time zone.
    if (platform_.dayOfMonth) return platform_.dayOfMonth();
    std::time_t now = static_cast<std::time_t>(platform_.analytics.clock.epochSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

void PromoLoader::init() {
    const Logger& logger = platform_.analytics.logger;
    const engine::Files& files = platform_.analytics.files;
    // Taken before any work, so the latency reported after a fetch covers the whole start, not
    // just the request.
    startMs_ = platform_.analytics.clock.nowMs();
    info_.init(config_);

    logger.debug("Promo", "Google Analytics enabled: " + platform_.promoTrackingID);
    // With either ID empty, analytics_ stays null, which is why each later use tests it.
    if (state_.googleAnalyticsTestID.empty() || platform_.promoTrackingID.empty()) {
        logger.warning("Promo", "no tracking IDs for the promo analytics in the settings; promo analytics off");
    } else {
        analytics_ = std::make_unique<AnalyticsClient>(AnalyticsKind::Promo, platform_.analytics);
        analytics_->init({.testTrackingID = state_.googleAnalyticsTestID,
                          .productionTrackingID = platform_.promoTrackingID,
                          .isLive = true,
                          .debug = false,
                          .clientID = state_.UUID,
                          .appID = state_.packageName,
                          .appVersion = info_.settings().promoversion});
    }
    // Comes after the analytics client, whose pointer it borrows, and before setupPromo(), which
    // uses the cache at once.
    images_ = std::make_unique<ImageCache>(state_, info_, platform_.analytics.http, files, logger, analytics_.get(),
                                           config_.imageMaxBytes);

    if (checkCachedfile()) {
        logger.debug("Promo", "Loaded JSON from CACHE");
    } else {
        // The result is not tested here: a failed load leaves the document as it was, and
        // readCoreValues() then finds what is missing.
        load(kBundleFile, engine::Folder::Resource);
        logger.debug("Promo", "Loaded JSON from BUNDLE");
    }
    // The order matters: the saved state is read first so that the document's frequency can
    // replace the stored one, and readCoreValues() sets showMoreGamesScene, which decides how
    // selectNextPromoGame() steps.
    data_.init();
    const bool complete = readCoreValues();
    const bool stepped = info_.selectNextPromoGame(false);
    if (!stepped || !complete) {
        if (analytics_) analytics_->error("Core vars missing in remote config, using bundle", false);
        logger.error("Promo", "Error extracting core vars, reloading JSON from BUNDLE");
        load(kBundleFile, engine::Folder::Resource);
        // No day of the month reaches 100, so the elapsed days come out negative (31 - 100 = -69)
        // and setupPromo() fetches. It is set before the next call because that call saves the
        // state.
        data_.rotation().promoLastLaunch = 100;
        info_.selectNextPromoGame(false);
        readCoreValues();
    }
    setupPromo();
    if (info_.settings().promoLocalMode && platform_.showWarning) platform_.showWarning("WARNING: PROMO LOADER IN LOCAL MODE!");
}

// Goes through all values even after one is missing, so usable ones take effect and the result
// only tells whether the set was complete.
bool PromoLoader::readCoreValues() {
    bool complete = true;
    const nlohmann::json& doc = info_.getInfo();
    auto appconfig = doc.find("appconfig");
    if (appconfig == doc.end() || !appconfig->is_object()) {
        complete = false;
    } else {
        info_.settings().showMoreGamesScene = info_.getAppConfig("moregamesscene").value_or(false);
    }
    auto text = [&](const char* key, std::string& into) {
        std::optional<nlohmann::json> value = info_.getGlobalConfig(key);
        if (value && value->is_string()) {
            // A missing or mistyped text leaves the setting at its previous value.
            into = value->get<std::string>();
        } else {
            complete = false;
        }
    };
    text("urlBase", info_.settings().urlBase);
    text("dlcUrlBase", info_.settings().dlcUrlBase);
    text("configname", info_.settings().configName);
    text("icons", info_.settings().iconsFolder);
    text("backgrounds", info_.settings().backgroundsFolder);
    std::optional<nlohmann::json> frequency = info_.getGlobalConfig("frequency");
    if (frequency && frequency->is_number()) {
        data_.rotation().promoFrequency = frequency->get<double>();
    } else {
        complete = false;
    }
    return complete;
}

// The document in memory is replaced only after the text has passed the checks; on each false
// return the earlier one stays in use.
bool PromoLoader::load(std::string_view fileName, engine::Folder folder) {
    std::optional<std::string> text = platform_.analytics.files.read(folder, fileName);
    if (!text || text->empty()) return false;
    DecodedDocument decoded = decodePromoDocument(*text);
    if (decoded.problem) {
        const std::string why = std::string(fileName) + " " + *decoded.problem;
        platform_.analytics.logger.error("Promo", "Error parsing JSON: " + why);
        return false;
    }
    info_.setConfig(std::move(decoded.document));
    return true;
}

// Chooses between fetching and using the document at hand by counting days within the month. On
// day 15 with last launch "14" and frequency 1, elapsed is 1 and a fetch starts; with frequency 3
// the document is still current.
void PromoLoader::setupPromo() {
    const Logger& logger = platform_.analytics.logger;
    const int day = today();
    const double last = promoDayNumber(data_.rotation().promoLastLaunch).value_or(1);
    const double frequency = data_.rotation().promoFrequency;
    logger.dump("Promo", "Setting up promo system");
    logger.debug("Promo", "Today: " + twoDigits(day) + ", lastLaunch: " + numberText(last) +
                              ", frequency: " + numberText(frequency));
    if (info_.settings().livePromoConfig) logger.debug("Promo", "DEBUG ONLY: Forcing re-request of LIVE promo config");
    const double elapsed = day - last;
    // A negative difference means the month has turned: day 2 after day 28 gives -26. The true gap
    // is then unknown from the day alone, so a fetch is made.
    if (info_.settings().livePromoConfig || elapsed >= frequency || elapsed < 0) {
        logger.debug("Promo", "Promo config out of date, fetching remote JSON");
        fetchConfigFile();
    } else {
        logger.debug("Promo", "Promo config up to date");
        images_->fetchImages();
    }
}

void PromoLoader::fetchConfigFile() {
    fetching_ = true;
    // Into memory, not into the cached file: the last good copy is replaced only by a
    // document that turned out to be one.
    platform_.analytics.http.request(
        {.url = info_.getConfigURL(), .reportProgress = true, .maxBodyBytes = config_.documentMaxBytes},
        [this, alive = std::weak_ptr<bool>(alive_)](const engine::net::Event& result) {
            // The weak pointer is tested before any member is touched, since the loader may be
            // gone when the answer arrives. Progress events also come through here and are passed
            // over until the request has ended.
            if (alive.expired() || result.phase != engine::net::Phase::Ended) return;
            fetching_ = false;
            fetched(result);
        });
}

void PromoLoader::fetched(const engine::net::Event& result) {
    const Logger& logger = platform_.analytics.logger;
    // Only a complete 2xx answer replaced the cached file; anything else is no fetch.
    if (result.isError || result.status < 200 || result.status >= 300) {
        logger.error("Promo", "Network error - download failed");
        // A transport failure has its own message; an answer with a status such as 404 is reported
        // as "HTTP 404".
        std::string response = result.isError ? result.errorMessage : "HTTP " + std::to_string(result.status);
        if (analytics_) analytics_->error("Failed to get remote config: " + response, false);
        return;
    }
    logger.debug("Promo", "Config file downloaded");
    // The day is stamped before decoding, so a 2xx answer counts as today's fetch even when its
    // body is no usable document.
    data_.rotation().promoLastLaunch = twoDigits(today());
    DecodedDocument decoded = decodePromoDocument(result.body);
    if (decoded.problem) {
        // A captive portal's page, a cut-off body, a document of another shape.
        logger.warning("Promo", "Error parsing JSON: the fetched promo document " + *decoded.problem +
                                    "; keeping the last good copy");
    } else {
        // The body is stored as received, not written out again from the parsed form.
        platform_.analytics.files.replace(engine::Folder::Cache, kCachedFile, result.body);
        info_.setConfig(std::move(decoded.document));
    }
    // Runs after either outcome: with the new document in place, or with the earlier one when the
    // body was refused.
    images_->fetchImages();
    const double latency = platform_.analytics.clock.nowMs() - startMs_;
    if (analytics_) analytics_->event("Statistics", "ConfigLatency", "", latency);
    logger.debug("Promo", "Config file fetch took " + numberText(latency) + " ms");
}

}  // namespace app
