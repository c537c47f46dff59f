#include "app/persistence/user_data.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace app {
namespace {

using nlohmann::json;

constexpr const char* kFileName = "data.json";
// A file broken in many places would otherwise give a warning line of any length.
constexpr std::size_t kMostNamesInAWarning = 10;
// Keys quoted in a warning come from the file; long ones are cut.
constexpr std::size_t kMostKeyCharacters = 32;
// A frame without a stored fill shows white, so a fill that cannot be read does too.
constexpr Colour kUncoloured{1, 1, 1};

/// The names of values of the wrong kind met during one load, for its one warning.
class Problems {
public:
    void note(std::string name) { names_.push_back(std::move(name)); }

    /// "data.json: wrong types for sessions, fillData[3][2]; using fallbacks", or empty.
    std::string warning() const {
        if (names_.empty()) return {};
        std::string line = std::string(kFileName) + ": wrong types for ";
        for (std::size_t i = 0; i < names_.size() && i < kMostNamesInAWarning; ++i) {
            if (i > 0) line += ", ";
            line += names_[i];
        }
        if (names_.size() > kMostNamesInAWarning) {
            line += " and " + std::to_string(names_.size() - kMostNamesInAWarning) + " more";
        }
        return line + "; using fallbacks";
    }

private:
    std::vector<std::string> names_;
};

std::string quotedKey(const std::string& key) {
    std::string shown = key.size() > kMostKeyCharacters ? key.substr(0, kMostKeyCharacters) + "..." : key;
    return "[\"" + shown + "\"]";
}

std::string indexed(const std::string& name, std::size_t index) { return name + "[" + std::to_string(index) + "]"; }

// ---- decoding single values: absent when the value is of the wrong kind ------------

std::optional<bool> asBoolean(const json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<double> asNumber(const json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

/// Whole numbers only; older writers may have stored them as 3.0.
std::optional<std::int64_t> asWholeNumber(const json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^63 is exact as a double; the range is half-open because INT64_MAX is not.
        constexpr double kLimit = 9223372036854775808.0;
        if (std::floor(number) != number || number < -kLimit || number >= kLimit) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<int> asInt(const json& value) {
    auto number = asWholeNumber(value);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<std::string> asText(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// Older writers could not tell an empty map from an empty list, so an empty [] or {}
// stands for either.
std::optional<json> asMap(const json& value) {
    if (value.is_object()) return value;
    if (value.is_array() && value.empty()) return json::object();
    return std::nullopt;
}

std::optional<json> asList(const json& value) {
    if (value.is_array()) return value;
    if (value.is_object() && value.empty()) return json::array();
    return std::nullopt;
}

std::optional<Colour> asColour(const json& value) {
    if (!value.is_array() || value.size() != 3) return std::nullopt;
    Colour colour{};
    for (std::size_t i = 0; i < colour.size(); ++i) {
        auto component = asNumber(value[i]);
        if (!component || !(*component >= 0 && *component <= 1)) return std::nullopt;
        colour[i] = *component;
    }
    return colour;
}

std::optional<CatalogueEntry> asCatalogueEntry(const json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = value.contains("id") ? asInt(value["id"]) : std::nullopt;
    auto nocolor = value.contains("nocolor") ? asText(value["nocolor"]) : std::nullopt;
    if (!id || !nocolor) return std::nullopt;
    return CatalogueEntry{.id = *id, .nocolor = *nocolor};
}

/// The numbers under `keys` of `record`, in order; absent when any is missing or not a number.
template <std::size_t N>
std::optional<std::array<double, N>> numbersOf(const json& record, const std::array<const char*, N>& keys) {
    std::array<double, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        auto found = record.find(keys[i]);
        if (found == record.end()) return std::nullopt;
        auto number = asNumber(*found);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

struct DecodedRecord {
    enum class Outcome { Drawn, OtherType, Wrong } outcome = Outcome::Wrong;
    DrawingRecord record;
};

DecodedRecord decodeRecord(const json& value) {
    using Outcome = DecodedRecord::Outcome;
    if (!value.is_object()) return {};
    auto type = value.contains("type") ? asText(value["type"]) : std::nullopt;
    if (!type) return {};
    if (*type != "circle" && *type != "line") return {.outcome = Outcome::OtherType};
    auto fill = value.contains("fill") ? asColour(value["fill"]) : std::nullopt;
    if (!fill) return {};
    DrawingRecord record;
    record.fill = *fill;
    if (*type == "circle") {
        auto numbers = numbersOf<3>(value, {"x", "y", "radius"});
        if (!numbers) return {};
        record.type = DrawingRecord::Type::Circle;
        record.x = (*numbers)[0];
        record.y = (*numbers)[1];
        record.radius = (*numbers)[2];
    } else {
        auto numbers = numbersOf<5>(value, {"startX", "startY", "endX", "endY", "strokeWidth"});
        if (!numbers) return {};
        record.type = DrawingRecord::Type::Line;
        record.startX = (*numbers)[0];
        record.startY = (*numbers)[1];
        record.endX = (*numbers)[2];
        record.endY = (*numbers)[3];
        record.strokeWidth = (*numbers)[4];
    }
    return {.outcome = Outcome::Drawn, .record = record};
}

std::optional<int> pictureIdFromKey(const std::string& key) {
    int id = 0;
    const char* end = key.data() + key.size();
    auto [stop, error] = std::from_chars(key.data(), end, id);
    if (key.empty() || error != std::errc() || stop != end) return std::nullopt;
    return id;
}

// ---- the file's fields -------------------------------------------------------------

/// Reads the fields of one decoded file, noting every value of the wrong kind.
class FieldReader {
public:
    explicit FieldReader(const json& file) : file_(file) {}

    /// The value under `key` decoded by `decode`; absent when the key is missing or
    /// null (silently) or the value is of the wrong kind (noted).
    template <typename Decode>
    auto field(const char* key, Decode decode) -> decltype(decode(std::declval<const json&>())) {
        const json* value = present(key);
        if (!value) return std::nullopt;
        auto decoded = decode(*value);
        if (!decoded) problems_.note(key);
        return decoded;
    }

    /// A map keyed by picture id in either shape (see the header); `entry(id, value, name)`
    /// is called for each picture that has one, `name` naming it for warnings.
    template <typename Entry>
    void forEachPicture(const char* key, Entry entry) {
        const json* map = present(key);
        if (!map) return;
        if (map->is_object()) {
            for (const auto& [text, value] : map->items()) {
                auto id = pictureIdFromKey(text);
                if (!id) {
                    problems_.note(key + quotedKey(text));
                } else if (!value.is_null()) {
                    entry(*id, value, indexed(key, static_cast<std::size_t>(*id)));
                }
            }
        } else if (map->is_array()) {
            // Element 0 is picture 1: the older writers counted from 1.
            for (std::size_t index = 0; index < map->size(); ++index) {
                const json& value = (*map)[index];
                if (!value.is_null()) entry(static_cast<int>(index + 1), value, indexed(key, index + 1));
            }
        } else {
            problems_.note(key);
        }
    }

    std::optional<std::vector<CatalogueEntry>> levels() {
        const json* list = present("levels");
        if (!list) return std::nullopt;
        if (!list->is_array()) {
            problems_.note("levels");
            return std::nullopt;
        }
        // Positions are ids, so one bad entry makes the whole list unusable.
        std::vector<CatalogueEntry> levels;
        for (std::size_t index = 0; index < list->size(); ++index) {
            auto entry = asCatalogueEntry((*list)[index]);
            if (!entry) {
                problems_.note(indexed("levels", index));
                return std::nullopt;
            }
            levels.push_back(*entry);
        }
        return levels;
    }

    std::map<int, std::vector<Colour>> fillData() {
        std::map<int, std::vector<Colour>> fills;
        forEachPicture("fillData", [&](int id, const json& list, const std::string& name) {
            if (!list.is_array()) {
                problems_.note(name);
                return;
            }
            std::vector<Colour>& colours = fills[id];
            colours.reserve(list.size());
            for (std::size_t index = 0; index < list.size(); ++index) {
                // A hole (null) is a frame never coloured; a bad colour keeps its place too,
                // so that the fills after it still reach their own frames.
                auto colour = asColour(list[index]);
                if (!colour && !list[index].is_null()) problems_.note(indexed(name, index));
                colours.push_back(colour.value_or(kUncoloured));
            }
        });
        return fills;
    }

    std::map<int, std::vector<DrawingRecord>> drawData() {
        std::map<int, std::vector<DrawingRecord>> drawings;
        forEachPicture("drawData", [&](int id, const json& list, const std::string& name) {
            if (!list.is_array()) {
                problems_.note(name);
                return;
            }
            std::vector<DrawingRecord>& records = drawings[id];
            for (std::size_t index = 0; index < list.size(); ++index) {
                if (list[index].is_null()) continue;
                DecodedRecord decoded = decodeRecord(list[index]);
                if (decoded.outcome == DecodedRecord::Outcome::Drawn) records.push_back(decoded.record);
                if (decoded.outcome == DecodedRecord::Outcome::Wrong) problems_.note(indexed(name, index));
            }
        });
        return drawings;
    }

    /// Package name → {"experimentName": text, "filename": text}; bad entries are dropped.
    std::optional<json> abExperiments() {
        auto experiments = field("abExperiments", asMap);
        if (!experiments) return std::nullopt;
        json kept = json::object();
        for (const auto& [package, assignment] : experiments->items()) {
            bool sound = assignment.is_object() && assignment.contains("experimentName") &&
                         assignment["experimentName"].is_string() && assignment.contains("filename") &&
                         assignment["filename"].is_string();
            if (sound) {
                kept[package] = assignment;
            } else {
                problems_.note("abExperiments" + quotedKey(package));
            }
        }
        return kept;
    }

    const Problems& problems() const { return problems_; }

private:
    const json* present(const char* key) const {
        auto found = file_.find(key);
        if (found == file_.end() || found->is_null()) return nullptr;
        return &*found;
    }

    const json& file_;
    Problems problems_;
};

// ---- writing ---------------------------------------------------------------------

/// Whole values as JSON integers ("2", not "2.0"), the rest as they are.
json number(double value) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (std::floor(value) == value && std::fabs(value) <= kExactIntegers) return static_cast<std::int64_t>(value);
    return value;
}

json colourJson(const Colour& colour) { return json::array({number(colour[0]), number(colour[1]), number(colour[2])}); }

json recordJson(const DrawingRecord& record) {
    if (record.type == DrawingRecord::Type::Circle) {
        return {{"type", "circle"},
                {"x", number(record.x)},
                {"y", number(record.y)},
                {"radius", number(record.radius)},
                {"fill", colourJson(record.fill)}};
    }
    return {{"type", "line"},
            {"startX", number(record.startX)},
            {"startY", number(record.startY)},
            {"endX", number(record.endX)},
            {"endY", number(record.endY)},
            {"strokeWidth", number(record.strokeWidth)},
            {"fill", colourJson(record.fill)}};
}

template <typename T, typename Encode>
json byPictureId(const std::map<int, std::vector<T>>& map, Encode encode) {
    json object = json::object();
    for (const auto& [id, entries] : map) {
        json list = json::array();
        for (const T& entry : entries) list.push_back(encode(entry));
        object[std::to_string(id)] = std::move(list);
    }
    return object;
}

void putNumber(json& file, const char* key, const std::optional<double>& value) {
    if (value) file[key] = number(*value);
}

template <typename T>
void putValue(json& file, const char* key, const std::optional<T>& value) {
    if (value) file[key] = *value;
}

std::string describeUndecodable(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the file is empty";
    try {
        json decoded = json::parse(text);
        return std::string("it holds a JSON ") + decoded.type_name() + ", not an object";
    } catch (const json::parse_error& error) {
        return "it is not valid JSON (error at byte " + std::to_string(error.byte) + ")";
    } catch (const json::exception&) {
        return "it is not valid JSON";
    }
}

}  // namespace

UserData::UserData(GlobalState& state, const engine::Files& files, const engine::Clock& clock,
                   std::vector<CatalogueEntry> configuredLevels, std::function<void(const std::string&)> warn)
    : state_(state),
      files_(files),
      clock_(clock),
      configuredLevels_(std::move(configuredLevels)),
      warn_(std::move(warn)),
      identifiers_(static_cast<std::uint64_t>(std::llround(clock.epochSeconds() * 10000.0))) {}

void UserData::init() {
    GlobalState& s = state_;
    s.levels = configuredLevels_;
    s.fillData.clear();
    s.drawData.clear();
    s.musicSetting = true;
    s.soundSetting = true;
    s.rewardSetting = true;
    s.cviSetting = false;
    s.sizeSetting = 0.4;
    s.speedSetting = 0;
    s.cardFlipDelaySetting = 2;
    s.audioLocale.reset();
    s.numberOfLaunches = 0;
    s.sessions = 1;
    s.cumulativeSecondsPlayed = 0;
    s.noRatingSecondsPlayed = 0;
    s.rateApp = false;
    s.adsDisabledByLocale = false;
    s.abExperiments = json::object();
    s.UUID = newIdentifier();

    s.userConsent = false;
    s.gameMode = 6;
    // `difficulty` has no default: the first file goes out without it.
    s.levelToggle = 1;
    s.didEnterGameScene = false;
    s.appLaunchTimeStamp = clock_.epochWholeSeconds();
    s.completionPercentages = json::object();
    s.highestPieces = json::object();
    s.downloadedAppIDs = json::array();
    s.didShowVideoPrompt = false;
    s.dinosCollected = json::array();
    s.cardsCollected = json::object();
    s.lastDino = 0;
    s.lastDrop1 = 0;
    s.lastDrop2 = 0;
    s.dinoTrophies = json::array();
    s.dropTrophies = json::array();
    s.puzzlesCompleted = 0;
    s.playedLevels.assign(configuredLevels_.size(), 0);

    s.scrollPositionX = 0;
    s.scrollPositionY = 0;
    load();
}

void UserData::load() {
    std::optional<std::string> text = files_.read(engine::Folder::Documents, kFileName);
    if (!text) {
        // Only a file that is really not there is written at once: one that exists but
        // cannot be read (Files has said why) may still hold everything the child made.
        auto file = files_.path(engine::Folder::Documents, kFileName);
        std::error_code ignored;
        if (file && std::filesystem::symlink_status(*file, ignored).type() == std::filesystem::file_type::not_found) {
            save();
        }
        return;
    }
    json file = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!file.is_object()) {
        if (warn_) warn_(std::string(kFileName) + ": " + describeUndecodable(*text) + "; using defaults");
        return;
    }

    GlobalState& s = state_;
    FieldReader in(file);
    s.levels = in.levels().value_or(configuredLevels_);
    s.fillData = in.fillData();
    s.drawData = in.drawData();
    s.musicSetting = in.field("musicSetting", asBoolean).value_or(true);
    s.soundSetting = in.field("soundSetting", asBoolean).value_or(true);
    s.rewardSetting = in.field("rewardSetting", asBoolean).value_or(true);
    s.cviSetting = in.field("cviSetting", asBoolean).value_or(false);
    s.sizeSetting = in.field("sizeSetting", asNumber).value_or(0.4);
    s.speedSetting = 0;  // never read back: every start begins at 0
    s.cardFlipDelaySetting = in.field("cardFlipDelaySetting", asNumber).value_or(2);
    s.audioLocale = in.field("audioLocale", asText);
    s.numberOfLaunches = in.field("numberOfLaunches", asWholeNumber).value_or(1);
    s.sessions = in.field("sessions", asWholeNumber).value_or(1);
    s.cumulativeSecondsPlayed = in.field("cumulativeSecondsPlayed", asNumber).value_or(0);
    s.noRatingSecondsPlayed = in.field("noRatingSecondsPlayed", asNumber).value_or(0);
    s.rateApp = in.field("rateApp", asBoolean).value_or(false);
    s.adsDisabledByLocale = in.field("adsDisabledByLocale", asBoolean);
    s.abExperiments = in.abExperiments().value_or(json::object());
    if (auto uuid = in.field("uuid", asText)) {
        s.UUID = *uuid;
    } else {
        s.UUID = newIdentifier();
    }

    s.userConsent = in.field("userConsent", asBoolean).value_or(false);
    s.gameMode = in.field("gameMode", asNumber);
    s.difficulty = in.field("difficulty", asNumber).value_or(1);
    s.levelToggle = in.field("levelToggle", asNumber).value_or(1);
    s.didEnterGameScene = in.field("didEnterGameScene", asBoolean).value_or(false);
    s.appLaunchTimeStamp = in.field("appLaunchTimeStamp", asWholeNumber).value_or(clock_.epochWholeSeconds());
    s.completionPercentages = in.field("completionPercentages", asMap).value_or(json::object());
    s.highestPieces = in.field("highestPieces", asMap).value_or(json::object());
    s.downloadedAppIDs = in.field("downloadedAppIDs", asList).value_or(json::array());
    s.didShowVideoPrompt = in.field("didShowVideoPrompt", asBoolean);
    s.dinosCollected = in.field("dinosCollected", asList).value_or(json::array());
    s.cardsCollected = in.field("cardsCollected", asMap).value_or(json::object());
    s.lastDino = in.field("lastDino", asNumber).value_or(0);
    s.lastDrop1 = in.field("lastDrop1", asNumber).value_or(0);
    s.lastDrop2 = in.field("lastDrop2", asNumber).value_or(0);
    s.dinoTrophies = in.field("dinoTrophies", asList).value_or(json::array());
    s.dropTrophies = in.field("dropTrophies", asList).value_or(json::array());
    s.puzzlesCompleted = in.field("puzzlesCompleted", asNumber).value_or(0);
    // The stored list is ignored on purpose: it always follows the configured catalogue.
    s.playedLevels.assign(configuredLevels_.size(), 0);

    std::string warning = in.problems().warning();
    if (!warning.empty() && warn_) warn_(warning);
}

void UserData::save() {
    // Text set elsewhere may not be valid UTF-8; replacing bad bytes keeps dump from throwing.
    std::string text = document().dump(-1, ' ', false, json::error_handler_t::replace);
    // A failed write has been logged by Files, and the old file is untouched.
    files_.replace(engine::Folder::Documents, kFileName, text);
}

json UserData::document() const {
    const GlobalState& s = state_;
    const auto secondsThisSession = static_cast<double>(clock_.epochWholeSeconds() - s.sessionTimeStamp);

    json file = json::object();
    json levels = json::array();
    for (const CatalogueEntry& entry : s.levels) levels.push_back({{"id", entry.id}, {"nocolor", entry.nocolor}});
    file["levels"] = std::move(levels);
    file["fillData"] = byPictureId(s.fillData, colourJson);
    file["drawData"] = byPictureId(s.drawData, recordJson);
    file["musicSetting"] = s.musicSetting;
    file["soundSetting"] = s.soundSetting;
    file["rewardSetting"] = s.rewardSetting;
    file["cviSetting"] = s.cviSetting;
    file["sizeSetting"] = number(s.sizeSetting);
    file["speedSetting"] = number(s.speedSetting);
    file["cardFlipDelaySetting"] = number(s.cardFlipDelaySetting);
    putValue(file, "audioLocale", s.audioLocale);
    file["numberOfLaunches"] = s.numberOfLaunches;
    file["sessions"] = s.sessions;
    file["cumulativeSecondsPlayed"] = number(s.cumulativeSecondsPlayed + secondsThisSession);
    file["noRatingSecondsPlayed"] = number(s.noRatingSecondsPlayed + secondsThisSession);
    file["rateApp"] = s.rateApp;
    putValue(file, "adsDisabledByLocale", s.adsDisabledByLocale);
    file["abExperiments"] = s.abExperiments;
    file["uuid"] = s.UUID;

    putValue(file, "userConsent", s.userConsent);
    putNumber(file, "gameMode", s.gameMode);
    putNumber(file, "difficulty", s.difficulty);
    putNumber(file, "levelToggle", s.levelToggle);
    putValue(file, "didEnterGameScene", s.didEnterGameScene);
    putValue(file, "appLaunchTimeStamp", s.appLaunchTimeStamp);
    file["completionPercentages"] = s.completionPercentages;
    file["highestPieces"] = s.highestPieces;
    file["downloadedAppIDs"] = s.downloadedAppIDs;
    putValue(file, "didShowVideoPrompt", s.didShowVideoPrompt);
    file["dinosCollected"] = s.dinosCollected;
    file["cardsCollected"] = s.cardsCollected;
    putNumber(file, "lastDino", s.lastDino);
    putNumber(file, "lastDrop1", s.lastDrop1);
    putNumber(file, "lastDrop2", s.lastDrop2);
    file["dinoTrophies"] = s.dinoTrophies;
    file["dropTrophies"] = s.dropTrophies;
    putNumber(file, "puzzlesCompleted", s.puzzlesCompleted);
    file["playedLevels"] = s.playedLevels;
    return file;
}

std::string UserData::newIdentifier() {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t bits = identifiers_();
        for (std::size_t i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace app
