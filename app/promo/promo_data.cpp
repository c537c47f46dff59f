/*
 * Moves the promo rotation state to and from its JSON file through one table, in which a row holds
 * a key, a default, a checking reader and a writer. Loading applies each row's stored value or its
 * default, and saving walks the same rows, so both directions agree on the keys. init() sets the
 * defaults before load(), because load() can return early without touching the state.
 */
#include "app/promo/promo_data.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/json.h"

namespace app {
namespace {

// One row per field of the file: its key, its default, how a stored value is taken
// into the state (false when it has the wrong type) and how the state writes it.
struct Field {
    const char* key;
    nlohmann::json fallback;
    // Returning false must leave the state untouched; load() then applies the fallback through the
    // same function.
    std::function<bool(PromoRotation&, const nlohmann::json&)> take;
    std::function<nlohmann::json(const PromoRotation&)> give;
};

// Whole numbers are written as integers, so 1.0 is stored as 1 while 1.5 keeps its fraction. The
// 9e15 bound lies below 2^53, where a double still holds whole numbers exactly and the cast cannot
// overflow.
nlohmann::json numberJson(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

const std::vector<Field>& fields() {
    static const std::vector<Field> table{
        {"promoLastGame", 0,
         [](PromoRotation& s, const nlohmann::json& v) {
             // An index far outside any list is as good as none; it must still fit an integer.
             if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 1e15) return false;
             // The cast drops a fraction, so 2.7 becomes 2.
             s.promoLastGame = static_cast<std::int64_t>(v.get<double>());
             return true;
         },
         [](const PromoRotation& s) { return nlohmann::json(s.promoLastGame); }},
        {"promoLastLaunch", 1,
         [](PromoRotation& s, const nlohmann::json& v) {
             // The day parser only tests the value here; it is stored as given, so the text "07"
             // does not turn into 7.
             if (!promoDayNumber(v)) return false;
             s.promoLastLaunch = v;
             return true;
         },
         [](const PromoRotation& s) { return s.promoLastLaunch; }},
        {"promoFrequency", 1,
         [](PromoRotation& s, const nlohmann::json& v) {
             if (!v.is_number() || !std::isfinite(v.get<double>())) return false;
             s.promoFrequency = v.get<double>();
             return true;
         },
         [](const PromoRotation& s) { return numberJson(s.promoFrequency); }},
    };
    return table;
}

}  // namespace

std::optional<double> promoDayNumber(const nlohmann::json& value) {
    if (value.is_number()) {
        double day = value.get<double>();
        if (std::isfinite(day)) return day;
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // Three digits are let through so that "100" reads as well as "07"; a sign, space or point
    // fails the digit test below.
    if (text.empty() || text.size() > 3) return std::nullopt;
    double day = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For "07" the day goes 0, then 0 * 10 + 7 = 7.
        day = day * 10 + (c - '0');
    }
    return day;
}

PromoData::PromoData(const engine::Files& files, const Logger& logger) : files_(files), logger_(logger) {}

void PromoData::init() {
    for (const Field& field : fields()) field.take(rotation_, field.fallback);
    load();
}

void PromoData::load() {
    std::optional<std::string> text = files_.read(engine::Folder::Documents, kFileName);
    if (!text) {
        // The first run ends here: the defaults from init() become the new file.
        save();
        return;
    }
    engine::JsonParse parsed = engine::parseJson(*text);
    if (!parsed) {
        logger_.warning("Promo", std::string(kFileName) + " is " + parsed.failure().describe() + "; keeping the defaults");
        return;
    }
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_object()) {
        logger_.warning("Promo", std::string(kFileName) + " is not a JSON object; keeping the defaults");
        return;
    }
    std::string mistyped;
    for (const Field& field : fields()) {
        auto it = doc.find(field.key);
        if (it == doc.end() || it->is_null()) {
            // A missing or null field gets its default silently; only a wrong type is named in the
            // warning.
            field.take(rotation_, field.fallback);
        } else if (!field.take(rotation_, *it)) {
            field.take(rotation_, field.fallback);
            mistyped += (mistyped.empty() ? "" : ", ") + std::string(field.key);
        }
    }
    if (!mistyped.empty()) {
        logger_.warning("Promo", std::string(kFileName) + ": wrong type for " + mistyped + "; using the default");
    }
}

nlohmann::json PromoData::document() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const Field& field : fields()) doc[field.key] = field.give(rotation_);
    return doc;
}

void PromoData::save() { files_.replace(engine::Folder::Documents, kFileName, document().dump()); }

}  // namespace app
