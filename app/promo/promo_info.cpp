/*
 * Answers questions about the promo document held in memory and steps the rotation through its app
 * lists. A caller first passes the starting settings to init() and a document to setConfig();
 * selectNextPromoGame() then moves and saves the index, getCurrentPromoGameId() turns it into an
 * id, and getAppInfo() turns the id into a record. List lookups go through getValue() and its
 * memo, while app records and configuration sections are read from the current document directly.
 * Experiment choices are kept in the global state under the app's package name.
 */
#include "app/promo/promo_info.h"

#include <cmath>

namespace app {
namespace {

const char* kAppsMissing = "'apps' section not found or is empty in promo config file";
const char* kRotationMissing = "'mainmenu' section not found or is empty in promo config file";

bool isUsableList(const nlohmann::json* value) { return value && value->is_array() && !value->empty(); }

}  // namespace

// JSON would print a whole floating-point number as 8.0; this gives 8, so the log shows the same
// id however the document wrote it.
std::string idText(const nlohmann::json& id) {
    if (id.is_string()) return id.dump();
    if (id.is_number_float()) {
        double v = id.get<double>();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) {
            return std::to_string(static_cast<std::int64_t>(v));
        }
    }
    return id.dump();
}

PromoInfo::PromoInfo(GlobalState& state, const Logger& logger, PromoData& data, std::mt19937& random,
                     PromoDevice device)
    : state_(state), logger_(logger), data_(data), random_(random), device_(std::move(device)) {}

void PromoInfo::init(const PromoConfig& config) {
    // The loader overwrites settings_ with values from the document later, and a second copy of
    // the starting values would undo that.
    if (initialised_) return;
    initialised_ = true;
    logger_.dump("Promo", "Initializing global config variables");
    settings_ = config;
}

void PromoInfo::setConfig(nlohmann::json document) { document_ = std::move(document); }

std::string PromoInfo::getIconsURL(bool isExperiment) const {
    return settings_.urlBase + (isExperiment ? settings_.experimentIconsFolder : settings_.iconsFolder) + "/";
}

std::string PromoInfo::getConfigURL() const {
    // The address and file name come from the settings in force, so once the loader has read a
    // document the request goes to the server that document names.
    std::string url = (settings_.promoLocalMode ? settings_.localUrlBase : settings_.urlBase) + settings_.configName +
                      "?m=" + std::string(engine::name(state_.Market)) + "&p=1&pn=" + state_.packageName + "&l=" + device_.language +
                      "&ll=" + device_.locale;
    if (settings_.livePromoConfig) url += "&c=1";
    logger_.debug("Promo", "URL " + url);
    return url;
}

// Walks the path one segment at a time. For "moregames.apps" the first dot is at 9, so "moregames"
// is looked up, then "apps" from position 10, and start = 15 ends the loop. Empty segments are
// skipped, so an empty path gives the whole document.
nlohmann::json PromoInfo::getValue(const std::string& path, const nlohmann::json& fallback) {
    if (auto it = memo_.find(path); it != memo_.end()) return it->second;
    const nlohmann::json* at = &document_;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.size();
        if (dot > start) {
            if (!at->is_object()) return fallback;
            auto it = at->find(path.substr(start, dot - start));
            // Misses return before the memo is written, so a path absent now can still be found
            // after setConfig() brings a document that has it.
            if (it == at->end() || it->is_null()) return fallback;
            at = &*it;
        }
        start = dot + 1;
    }
    memo_.emplace(path, *at);
    return *at;
}

// Returns a copy of the record, which stays valid when setConfig() replaces the document. Entries
// that are not objects are passed over, and numbers compare by value, so 8.0 finds 8.
std::optional<nlohmann::json> PromoInfo::getAppInfo(const nlohmann::json& id) const {
    auto apps = document_.find("apps");
    if (apps == document_.end() || !apps->is_array()) {
        logger_.error("Promo", kAppsMissing);
        return std::nullopt;
    }
    for (const nlohmann::json& record : *apps) {
        if (!record.is_object()) continue;
        auto recordId = record.find("id");
        // Same type and value: the text "8" is not the number 8.
        if (recordId != record.end() && recordId->is_number() == id.is_number() && *recordId == id) return record;
    }
    logger_.error("Promo", "App ID " + idText(id) + " not found or is empty in promo config file");
    return std::nullopt;
}

// Keeps a user on one icon for as long as the experiment's name stays the same, and draws again
// when the name changes. The assignment goes into the global state; the return value is the whole
// experiment object, not the chosen file name.
std::optional<nlohmann::json> PromoInfo::getExperimentData(const nlohmann::json& id) {
    std::optional<nlohmann::json> record = getAppInfo(id);
    if (!record) {
        logger_.error("Promo", kAppsMissing);
        return std::nullopt;
    }
    auto experiment = record->find("experiment");
    // Having no experiment is the normal case, so nothing is logged.
    if (experiment == record->end() || experiment->is_null()) return std::nullopt;
    auto name = experiment->is_object() ? experiment->find("name") : experiment->end();
    auto package = record->find("package");
    if (!experiment->is_object() || name == experiment->end() || !name->is_string() || package == record->end() ||
        !package->is_string()) {
        logger_.warning("Promo", "App ID " + idText(id) + ": experiment without a name or package, ignored");
        return std::nullopt;
    }
    const std::string& packageName = package->get_ref<const std::string&>();
    const std::string& experimentName = name->get_ref<const std::string&>();
    // The lookup and the assignment below need an object; indexing by a text key throws on a JSON
    // list or plain value.
    if (!state_.abExperiments.is_object()) state_.abExperiments = nlohmann::json::object();
    auto assigned = state_.abExperiments.find(packageName);
    if (assigned != state_.abExperiments.end() && assigned->is_object() &&
        assigned->value("experimentName", nlohmann::json()) == experimentName) {
        logger_.debug("Promo", "A/B test: Continuing experiment: '" + experimentName + "'");
        return *experiment;
    }
    // The app's regular icon takes part as one more variant. With icon, icon1 and icon2 there are
    // three candidates, each drawn with a chance of one in three.
    std::vector<std::string> candidates;
    if (auto icon = record->find("icon"); icon != record->end() && icon->is_string()) {
        candidates.push_back(icon->get<std::string>());
    }
    for (int n = 1;; ++n) {
        auto variant = experiment->find("icon" + std::to_string(n));
        // The numbering must have no gaps: with icon1 and icon3 but no icon2, the search stops at
        // 2 and icon3 is never a candidate.
        if (variant == experiment->end() || !variant->is_string()) break;
        candidates.push_back(variant->get<std::string>());
    }
    // An empty list has to leave here, because size() - 1 below would wrap round to a huge upper
    // bound.
    if (candidates.empty()) {
        logger_.warning("Promo", "App ID " + idText(id) + ": experiment without any icon, ignored");
        return std::nullopt;
    }
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    state_.abExperiments[packageName] = {{"experimentName", experimentName}, {"filename", candidates[pick(random_)]}};
    logger_.debug("Promo", "A/B test: New experiment: " + experimentName);
    return *experiment;
}

std::optional<nlohmann::json> PromoInfo::getGlobalConfig(std::string_view key) const {
    auto section = document_.find("globalconfig");
    if (section != document_.end() && section->is_object()) {
        auto it = section->find(key);
        if (it != section->end() && !it->is_null()) return *it;
    }
    logger_.error("Promo", "'globalconfig' section has no entry for value: " + std::string(key));
    return std::nullopt;
}

// Callers can tell three cases apart: no section gives nothing, a section without the key gives
// false, and the number 1 gives true. A JSON true is not a number and so gives false.
std::optional<bool> PromoInfo::getAppConfig(std::string_view key) const {
    auto section = document_.find("appconfig");
    if (section == document_.end() || !section->is_object()) {
        logger_.warning("Promo", "'appconfig' section has no entry for value: " + std::string(key));
        return std::nullopt;
    }
    auto it = section->find(key);
    return it != section->end() && it->is_number() && *it == 1;
}

const nlohmann::json* PromoInfo::rotationList(bool useInterstitialConfig) {
    // getValue() returns by value, so the copy is kept in a member for the returned pointer to
    // refer to. The next call overwrites it; use the list before asking for another.
    rotationValue_ = getValue(useInterstitialConfig ? "gridinterstitial.apps" : "mainmenu.apps");
    if (!isUsableList(&rotationValue_)) {
        logger_.error("Promo", kRotationMissing);
        return nullptr;
    }
    return &rotationValue_;
}

// With the more-games screen on, the index advances and wraps: in a list of three, 0 becomes 1 and
// 3 becomes 4, then 1. With it off, the first app is always chosen. The setting must therefore be
// read from the document before this call.
bool PromoInfo::selectNextPromoGame(bool useInterstitialConfig) {
    if (settings_.showMoreGamesScene) {
        data_.rotation().promoLastGame += 1;
    } else {
        data_.rotation().promoLastGame = 1;
    }
    const nlohmann::json* list = rotationList(useInterstitialConfig);
    if (!list) return false;
    if (data_.rotation().promoLastGame > static_cast<std::int64_t>(list->size()) || data_.rotation().promoLastGame < 1) {
        data_.rotation().promoLastGame = 1;
    }
    // This writes the whole rotation state, including a fetch day or frequency the loader changed
    // beforehand.
    data_.save();
    return true;
}

std::optional<nlohmann::json> PromoInfo::getCurrentPromoGameId(bool useInterstitialConfig) {
    const nlohmann::json* list = rotationList(useInterstitialConfig);
    if (!list) return std::nullopt;
    // The index may have been stepped against the other list, which can be shorter, so the range
    // is checked again before the 1-based index becomes a 0-based one.
    if (data_.rotation().promoLastGame < 1 || data_.rotation().promoLastGame > static_cast<std::int64_t>(list->size())) {
        return std::nullopt;
    }
    return (*list)[static_cast<std::size_t>(data_.rotation().promoLastGame - 1)];
}

}  // namespace app
