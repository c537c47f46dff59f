/*
 * Keeps a table with one row per saved key; a row bundles the functions that default, restore and
 * write one member of SavedState. Values come in as nlohmann trees through decoders that answer
 * nullopt for a wrong kind; the row then notes the name in Problems and falls back, so one bad
 * value does not stop the others. Values go out through JsonWriter with object keys in text order,
 * which is nlohmann's order. The table is built on first use and sorted by key, which the binary
 * search in savedField() relies on. The range check that finish() applies to drawing records lives
 * here too.
 */
#include "app/persistence/saved_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace app {
namespace {

using nlohmann::json;

// A file broken in many places would otherwise give a warning line of any length.
constexpr std::size_t kMostNamesInAWarning = 10;
// Keys quoted in a warning come from the file; long ones are cut.
constexpr std::size_t kMostKeyCharacters = 32;
// A frame without a stored fill shows white, so a fill that cannot be read does too.
constexpr engine::Color kUncolored{1, 1, 1};
// Drawing records are touches in content units; anything far outside is not one.
constexpr double kFarthestCoordinate = 1e6;
// Bounds both a circle's radius and a line's stroke width, the limit itself included.
constexpr double kLargestBrush = 10'000;

// The limit counts bytes: a key of 40 shows its first 32 and three dots, while one of exactly 32
// is shown whole.
std::string quotedKey(const std::string& key) {
    std::string shown = key.size() > kMostKeyCharacters ? key.substr(0, kMostKeyCharacters) + "..." : key;
    return "[\"" + shown + "\"]";
}

// Calls can be nested: picture 4 of fillData is "fillData[4]", and its third colour is
// "fillData[4][2]".
std::string indexed(const std::string& name, std::size_t index) { return name + "[" + std::to_string(index) + "]"; }

// ---- decoding single values: absent when the value is of the wrong kind ------------

std::optional<bool> asBoolean(const json& value) {
    // Nothing is converted: 0, 1 and "true" are refused like any other wrong kind.
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

// Takes integers as well as fractions, so a stored 2 is as good as 2.0. Ranges are left to the
// callers.
std::optional<double> asNumber(const json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

/// Whole numbers only; older writers may have stored them as 3.0.
std::optional<std::int64_t> asWholeNumber(const json& value) {
    // This test must come first: nlohmann counts unsigned values as integers too, and one above
    // INT64_MAX would wrap to a negative number in the branch below.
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
        // 3.0 passes and gives 3, while 3.5 differs from its floor and is refused. The range test
        // has to precede the cast, because casting a double outside the int64 range is undefined
        // behaviour.
        if (std::floor(number) != number || number < -kLimit || number >= kLimit) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<int> asInt(const json& value) {
    auto number = asWholeNumber(value);
    // The null test guards the dereferences after it. With a 32-bit int, 2147483647 passes and
    // 2147483648 is absent rather than wrapped.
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
    // The result is a copy of the whole value, so it does not depend on the parsed document
    // staying alive.
    if (value.is_object()) return value;
    if (value.is_array() && value.empty()) return json::object();
    return std::nullopt;
}

std::optional<json> asList(const json& value) {
    if (value.is_array()) return value;
    if (value.is_object() && value.empty()) return json::array();
    return std::nullopt;
}

std::optional<CatalogueEntry> asCatalogueEntry(const json& value) {
    if (!value.is_object()) return std::nullopt;
    // The contains() test is needed because operator[] on a const json must not be asked for a key
    // that is not there. Both fields are required; further keys are ignored and not kept.
    auto id = value.contains("id") ? asInt(value["id"]) : std::nullopt;
    auto nocolor = value.contains("nocolor") ? asText(value["nocolor"]) : std::nullopt;
    if (!id || !nocolor) return std::nullopt;
    return CatalogueEntry{.id = *id, .nocolor = *nocolor};
}

// ---- writing single values -----------------------------------------------------------

void put(JsonWriter& out, bool value) { out.boolean(value); }
// The row templates choose among these overloads by the declared type of the member. A plain int
// would be ambiguous between bool, double and int64, and a string literal would go to bool, so a
// new member type needs its own overload or one of these exact types.
void put(JsonWriter& out, double value) { out.number(value); }
void put(JsonWriter& out, std::int64_t value) { out.integer(value); }
void put(JsonWriter& out, const std::string& value) { out.text(value); }
void put(JsonWriter& out, const json& value) { out.value(value); }

// ---- the shapes of rows -----------------------------------------------------------

template <typename T>
using Decoder = std::optional<T> (*)(const json&);

/// A global that always holds a value.
template <typename T>
SavedField plain(std::string_view key, T SavedState::*member, T byDefault, T fallback, Decoder<T> decode) {
    // The default and the fallback are separate because they can differ: numberOfLaunches defaults
    // to 0 but falls back to 1. The lambdas outlive this call, so they capture by value; `key` is
    // only a view, and its text must live as long as the table, as a literal does.
    return SavedField{
        .key = key,
        .setDefault = [member, byDefault](SavedState& s, const FieldContext&) { s.*member = byDefault; },
        .setFallback = [member, fallback](SavedState& s, const FieldContext&) { s.*member = fallback; },
        .read =
            [member, fallback, decode, key](SavedState& s, const json& value, const FieldContext&, Problems& problems) {
                auto decoded = decode(value);
                // A failed decode is noted under the bare key, and the member still gets a value
                // on the next line, so nothing from before the read survives.
                if (!decoded) problems.note(std::string(key));
                s.*member = decoded.value_or(fallback);
            },
        .write =
            [member, key](const SavedState& s, JsonWriter& out, const FieldContext&) {
                out.key(key);
                put(out, s.*member);
            },
    };
}

/// A global that may be absent; an absent one is left out of the file.
template <typename T>
SavedField maybe(std::string_view key, std::optional<T> SavedState::*member, std::optional<T> byDefault,
                    std::optional<T> fallback, Decoder<T> decode) {
    // Works like plain(), except that default and fallback may themselves be "absent".
    // adsDisabledByLocale, for example, defaults to false but falls back to absent.
    return SavedField{
        .key = key,
        .setDefault = [member, byDefault](SavedState& s, const FieldContext&) { s.*member = byDefault; },
        .setFallback = [member, fallback](SavedState& s, const FieldContext&) { s.*member = fallback; },
        .read =
            [member, fallback, decode, key](SavedState& s, const json& value, const FieldContext&, Problems& problems) {
                auto decoded = decode(value);
                if (!decoded) problems.note(std::string(key));
                // value_or() would not do here: the fallback is an optional too, and an absent one
                // has to stay absent.
                s.*member = decoded ? decoded : fallback;
            },
        .write =
            [member, key](const SavedState& s, JsonWriter& out, const FieldContext&) {
                // Must come before the key is written, since a key without a value after it would
                // break the JSON.
                if (!(s.*member)) return;
                out.key(key);
                put(out, *(s.*member));
            },
    };
}

/// A map or list kept exactly as stored; empty by default and as the fallback.
SavedField kept(std::string_view key, json SavedState::*member, json empty, Decoder<json> decode) {
    // The decoder may still change the shape of an empty value: a map stored as [] is held as {}
    // and goes back to the file as {}.
    return plain<json>(key, member, empty, empty, decode);
}

/// Play-time counters: the file gets the seconds of this session added, the global does not.
SavedField playTime(std::string_view key, double SavedState::*member) {
    // Only the write is replaced; default, fallback and read stay those of a plain number starting
    // at 0.
    SavedField field = plain<double>(key, member, 0, 0, asNumber);
    field.write = [member, key](const SavedState& s, JsonWriter& out, const FieldContext& context) {
        out.key(key);
        // Adding on the way out keeps repeated saves from counting seconds twice. With 100 stored,
        // a save after 30 seconds writes 130 and one after 50 writes 150, because the member is
        // still 100.
        out.number(s.*member + context.secondsThisSession);
    };
    return field;
}

/// Calls `entry(id, value, name)` for each picture of a map keyed by picture id, in
/// either shape (see user_data.h); `name` names the entry in warnings.
template <typename Entry>
void forEachPicture(std::string_view key, const json& map, Problems& problems, Entry entry) {
    // A null value stands for "nothing for this picture" in both shapes and is skipped without a
    // warning. Keys that are not whole numbers are noted one by one, and the rest of the map is
    // still read.
    if (map.is_object()) {
        for (const auto& [text, value] : map.items()) {
            auto id = pictureIdFromKey(text);
            if (!id) {
                problems.note(std::string(key) + quotedKey(text));
            } else if (!value.is_null()) {
                entry(*id, value, indexed(std::string(key), static_cast<std::size_t>(*id)));
            }
        }
    } else if (map.is_array()) {
        // Element 0 is picture 1: the older writers counted from 1.
        for (std::size_t index = 0; index < map.size(); ++index) {
            const json& value = map[index];
            // Skipping a null does not shift the ids after it: in [null, a], `a` is still picture
            // 2.
            if (!value.is_null()) entry(static_cast<int>(index + 1), value, indexed(std::string(key), index + 1));
        }
    } else {
        // Neither shape: the whole map is noted once under its key and `entry` is not called.
        problems.note(std::string(key));
    }
}

// `encode` is called inside an open array and must write exactly one value per item; the writer
// places the commas. A picture with an empty list is still written, as [].
template <typename T, typename Encode>
void writeByPictureId(JsonWriter& out, const std::map<int, std::vector<T>>& map, Encode encode) {
    // nlohmann sorts object keys as text ("10" before "2"); the file keeps that order.
    std::vector<std::pair<std::string, const std::vector<T>*>> entries;
    entries.reserve(map.size());
    // Points at the lists instead of copying them, which holds because the map is const and
    // outlives this call.
    for (const auto& [id, list] : map) entries.emplace_back(std::to_string(id), &list);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.beginObject();
    for (const auto& [id, list] : entries) {
        out.key(id);
        out.beginArray();
        for (const T& item : *list) encode(out, item);
        out.endArray();
    }
    out.endObject();
}

/// A stroke's records share one colour: its text is made once.
class ColorText {
public:
    // Remembers one colour only, so a run of equal colours is formatted once and alternating ones
    // are formatted each time.
    void write(JsonWriter& out, const engine::Color& colour) {
        // Empty text means nothing has been cached yet. Without that test, a first colour equal to
        // the initial `last_` would write nothing after its key.
        if (!text_.empty() && colour == last_) {
            out.raw(text_);
            return;
        }
        // A writer of its own has no open container, so the cached text carries no comma or key of
        // its surroundings; raw() then adds a comma where the place calls for one.
        JsonWriter one;
        writeColor(one, colour);
        text_ = one.take();
        last_ = colour;
        out.raw(text_);
    }

private:
    engine::Color last_;
    std::string text_;
};

// Declared ahead because the drawData row uses it, while the definition stands further down, after
// writeColor().
void writeRecord(JsonWriter& out, const DrawingRecord& record, ColorText& recordColors);

// ---- the rows that have a shape of their own -----------------------------------------

SavedField levelsField() {
    // Default and fallback are both the configured catalogue, which is known only at run time and
    // so is taken from the context.
    return SavedField{
        .key = "levels",
        .setDefault = [](SavedState& s, const FieldContext& c) { s.levels = c.configuredLevels; },
        .setFallback = [](SavedState& s, const FieldContext& c) { s.levels = c.configuredLevels; },
        .read =
            [](SavedState& s, const json& list, const FieldContext& c, Problems& problems) {
                // Set first, so that every early return below leaves the configured list in place.
                s.levels = c.configuredLevels;
                if (!list.is_array()) {
                    problems.note("levels");
                    return;
                }
                // Positions are ids, so one bad entry makes the whole list unusable.
                std::vector<CatalogueEntry> levels;
                // Collected in a local list and moved over only when every entry is good; a list
                // with a bad third entry is noted as "levels[2]" and changes nothing. An empty
                // list is accepted and gives no levels.
                for (std::size_t index = 0; index < list.size(); ++index) {
                    auto entry = asCatalogueEntry(list[index]);
                    if (!entry) {
                        problems.note(indexed("levels", index));
                        return;
                    }
                    levels.push_back(*entry);
                }
                s.levels = std::move(levels);
            },
        .write =
            [](const SavedState& s, JsonWriter& out, const FieldContext&) {
                out.key("levels");
                out.beginArray();
                for (const CatalogueEntry& entry : s.levels) {
                    out.beginObject();
                    out.key("id");
                    out.integer(entry.id);
                    out.key("nocolor");
                    out.text(entry.nocolor);
                    out.endObject();
                }
                out.endArray();
            },
    };
}

SavedField fillDataField() {
    // Reading replaces all fills, and a picture whose value is not a list is noted and gets no
    // entry.
    return SavedField{
        .key = "fillData",
        .setDefault = [](SavedState& s, const FieldContext&) { s.fillData.clear(); },
        .setFallback = [](SavedState& s, const FieldContext&) { s.fillData.clear(); },
        .read =
            [](SavedState& s, const json& map, const FieldContext&, Problems& problems) {
                s.fillData.clear();
                forEachPicture("fillData", map, problems, [&](int id, const json& list, const std::string& name) {
                    if (!list.is_array()) {
                        problems.note(name);
                        return;
                    }
                    // operator[] makes the entry even for an empty list, so a picture stored as []
                    // stays in the map and is written again.
                    std::vector<engine::Color>& colours = s.fillData[id];
                    // Two keys can name one picture, as "07" and "7" do; clearing lets the later
                    // one replace the earlier instead of appending to it.
                    colours.clear();
                    colours.reserve(list.size());
                    for (std::size_t index = 0; index < list.size(); ++index) {
                        // A hole (null) is a frame never coloured; a bad colour keeps its place
                        // too, so that the fills after it still reach their own frames.
                        auto colour = colorFrom(list[index]);
                        if (!colour && !list[index].is_null()) problems.note(indexed(name, index));
                        // For picture 4, [[1,0,0], null, [2,0,0]] gives red, white, white and one
                        // warning, "fillData[4][2]". The next save writes the hole as [1,1,1], no
                        // longer as null.
                        colours.push_back(colour.value_or(kUncolored));
                    }
                });
            },
        .write =
            [](const SavedState& s, JsonWriter& out, const FieldContext&) {
                out.key("fillData");
                writeByPictureId(out, s.fillData, writeColor);
            },
    };
}

SavedField drawDataField() {
    // The only row that sets no read, so code that walks the table must not count on finding one
    // here.
    return SavedField{
        .key = "drawData",
        .setDefault = [](SavedState& s, const FieldContext&) { s.drawData.clear(); },
        .setFallback = [](SavedState& s, const FieldContext&) { s.drawData.clear(); },
        .write =
            [](const SavedState& s, JsonWriter& out, const FieldContext&) {
                out.key("drawData");
                // One cache serves all pictures of this save, so a colour carried from one picture
                // into the next is not formatted again.
                ColorText colours;
                writeByPictureId(out, s.drawData,
                                 [&](JsonWriter& o, const DrawingRecord& record) { writeRecord(o, record, colours); });
            },
    };
}

/// Picture id → {"x0", "y0", "x1", "y1"}: the picture box a drawing was drawn in. Left
/// out while no picture has one, so files without drawings read as they always did.
SavedField drawBoxField() {
    // A box is taken whole or not at all: one missing, non-numeric or too distant side drops it.
    return SavedField{
        .key = "drawBox",
        .setDefault = [](SavedState& s, const FieldContext&) { s.drawBox.clear(); },
        .setFallback = [](SavedState& s, const FieldContext&) { s.drawBox.clear(); },
        .read =
            [](SavedState& s, const json& map, const FieldContext&, Problems& problems) {
                s.drawBox.clear();
                forEachPicture("drawBox", map, problems, [&](int id, const json& box, const std::string& name) {
                    std::array<double, 4> sides{};
                    const char* keys[] = {"x0", "y0", "x1", "y1"};
                    for (std::size_t i = 0; i < sides.size(); ++i) {
                        auto side = box.is_object() && box.contains(keys[i]) ? asNumber(box[keys[i]]) : std::nullopt;
                        if (!side || !std::isfinite(*side) || std::abs(*side) > kFarthestCoordinate) {
                            problems.note(name);
                            // Leaves only the lambda for this picture; the boxes of the other
                            // pictures are still read.
                            return;
                        }
                        sides[i] = *side;
                    }
                    // Strict on both axes, so a box without width or height is refused along with
                    // a reversed one.
                    if (!(sides[2] > sides[0] && sides[3] > sides[1])) {
                        problems.note(name);
                        return;
                    }
                    // Narrowed to float only after the checks, which therefore judge the numbers
                    // as stored.
                    s.drawBox[id] = {static_cast<float>(sides[0]), static_cast<float>(sides[1]),
                                     static_cast<float>(sides[2]), static_cast<float>(sides[3])};
                });
            },
        .write =
            [](const SavedState& s, JsonWriter& out, const FieldContext&) {
                if (s.drawBox.empty()) return;
                out.key("drawBox");
                // Keys in text order, as the file keeps every map keyed by picture id.
                std::vector<std::pair<std::string, engine::Rect>> entries;
                for (const auto& [id, box] : s.drawBox) entries.emplace_back(std::to_string(id), box);
                std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                out.beginObject();
                for (const auto& [id, box] : entries) {
                    out.key(id);
                    out.beginObject();
                    // Text order puts x1 before y0, unlike the order used for reading; that is no
                    // conflict, since reading looks each side up by name.
                    for (auto [key, side] : {std::pair{"x0", box.x0}, {"x1", box.x1}, {"y0", box.y0}, {"y1", box.y1}}) {
                        out.key(key);
                        // The float is widened first, so 0.1f is written as 0.10000000149011612,
                        // which narrows back to the same float.
                        out.number(static_cast<double>(side));
                    }
                    out.endObject();
                }
                out.endObject();
            },
    };
}

/// Package name → {"experimentName": text, "filename": text}; bad entries are dropped.
SavedField abExperimentsField() {
    // Default, fallback and write come from kept(); only the read is replaced, to judge the
    // entries one by one.
    SavedField field = kept("abExperiments", &SavedState::abExperiments, json::object(), asMap);
    field.read = [](SavedState& s, const json& value, const FieldContext&, Problems& problems) {
        s.abExperiments = json::object();
        auto experiments = asMap(value);
        if (!experiments) {
            problems.note("abExperiments");
            return;
        }
        for (const auto& [package, assignment] : experiments->items()) {
            // Each contains() must stand before its lookup, and is_object() before both: && stops
            // at the first failure, so a missing key is never looked up.
            bool sound = assignment.is_object() && assignment.contains("experimentName") &&
                         assignment["experimentName"].is_string() && assignment.contains("filename") &&
                         assignment["filename"].is_string();
            if (sound) {
                // The entry is kept whole, including keys beyond the two that are tested.
                s.abExperiments[package] = assignment;
            } else {
                problems.note("abExperiments" + quotedKey(package));
            }
        }
    };
    return field;
}

SavedField uuidField() {
    // Shared by default, fallback and failed read. Every call draws another identifier, so running
    // one of them again replaces the UUID already held.
    auto drawNew = [](SavedState& s, const FieldContext& c) { s.UUID = c.newIdentifier(); };
    return SavedField{
        .key = "uuid",
        .setDefault = drawNew,
        .setFallback = drawNew,
        .read =
            [drawNew](SavedState& s, const json& value, const FieldContext& c, Problems& problems) {
                auto text = asText(value);
                // Any string is accepted as it stands; its form is not checked.
                if (text) {
                    s.UUID = *text;
                } else {
                    problems.note("uuid");
                    drawNew(s, c);
                }
            },
        .write =
            [](const SavedState& s, JsonWriter& out, const FieldContext&) {
                out.key("uuid");
                out.text(s.UUID);
            },
    };
}

SavedField appLaunchTimeStampField() {
    auto now = [](SavedState& s, const FieldContext& c) { s.appLaunchTimeStamp = c.nowSeconds; };
    // Only the key and the write of this row survive. The two absent values are placeholders: the
    // real default and fallback depend on the clock in the context, so they cannot be constants
    // fixed when the table is built.
    SavedField field = maybe<std::int64_t>("appLaunchTimeStamp", &SavedState::appLaunchTimeStamp, std::nullopt,
                                              std::nullopt, asWholeNumber);
    field.setDefault = now;
    field.setFallback = now;
    field.read = [now](SavedState& s, const json& value, const FieldContext& c, Problems& problems) {
        auto stamp = asWholeNumber(value);
        if (stamp) {
            s.appLaunchTimeStamp = *stamp;
        } else {
            problems.note("appLaunchTimeStamp");
            now(s, c);
        }
    };
    return field;
}

/// Written, but never read back: every start begins at 0.
SavedField speedSettingField() {
    SavedField field = plain<double>("speedSetting", &SavedState::speedSetting, 0, 0, asNumber);
    // The stored value is not even decoded, so one of the wrong type causes no warning.
    field.read = [](SavedState& s, const json&, const FieldContext&, Problems&) { s.speedSetting = 0; };
    return field;
}

/// Written, but rebuilt at every load as one 0 per entry of the configured catalogue.
SavedField playedLevelsField() {
    // Sized by the configured catalogue and not by `levels`, so the result does not depend on
    // which row is read first. assign() also drops whatever was there before.
    auto rebuild = [](SavedState& s, const FieldContext& c) { s.playedLevels.assign(c.configuredLevels.size(), 0); };
    return SavedField{
        .key = "playedLevels",
        .setDefault = rebuild,
        .setFallback = rebuild,
        .read = [rebuild](SavedState& s, const json&, const FieldContext& c, Problems&) { rebuild(s, c); },
        .write =
            [](const SavedState& s, JsonWriter& out, const FieldContext&) {
                out.key("playedLevels");
                out.beginArray();
                for (int played : s.playedLevels) out.integer(played);
                out.endArray();
            },
    };
}

std::vector<SavedField> buildTable() {
    using S = SavedState;
    // In the plain and maybe rows the first value is the default and the second the fallback. The
    // order of the rows here is free, as they are sorted below.
    std::vector<SavedField> fields{
        levelsField(),
        fillDataField(),
        drawDataField(),
        drawBoxField(),
        plain<bool>("musicSetting", &S::musicSetting, true, true, asBoolean),
        plain<bool>("soundSetting", &S::soundSetting, true, true, asBoolean),
        plain<bool>("rewardSetting", &S::rewardSetting, true, true, asBoolean),
        plain<bool>("cviSetting", &S::cviSetting, false, false, asBoolean),
        plain<double>("sizeSetting", &S::sizeSetting, 0.4, 0.4, asNumber),
        speedSettingField(),
        plain<double>("cardFlipDelaySetting", &S::cardFlipDelaySetting, 2, 2, asNumber),
        maybe<std::string>("audioLocale", &S::audioLocale, std::nullopt, std::nullopt, asText),
        // A first launch has made no launch yet; a file without the count has seen one.
        plain<std::int64_t>("numberOfLaunches", &S::numberOfLaunches, 0, 1, asWholeNumber),
        plain<std::int64_t>("sessions", &S::sessions, 1, 1, asWholeNumber),
        playTime("cumulativeSecondsPlayed", &S::cumulativeSecondsPlayed),
        playTime("noRatingSecondsPlayed", &S::noRatingSecondsPlayed),
        plain<bool>("rateApp", &S::rateApp, false, false, asBoolean),
        maybe<bool>("adsDisabledByLocale", &S::adsDisabledByLocale, false, std::nullopt, asBoolean),
        abExperimentsField(),
        uuidField(),

        // Carried: no screen of this app uses them, but the file keeps them.
        maybe<bool>("userConsent", &S::userConsent, false, false, asBoolean),
        maybe<double>("gameMode", &S::gameMode, 6, std::nullopt, asNumber),
        // Never set by a first launch, so the first file goes out without it.
        maybe<double>("difficulty", &S::difficulty, std::nullopt, 1, asNumber),
        maybe<double>("levelToggle", &S::levelToggle, 1, 1, asNumber),
        maybe<bool>("didEnterGameScene", &S::didEnterGameScene, false, false, asBoolean),
        appLaunchTimeStampField(),
        kept("completionPercentages", &S::completionPercentages, json::object(), asMap),
        kept("highestPieces", &S::highestPieces, json::object(), asMap),
        kept("downloadedAppIDs", &S::downloadedAppIDs, json::array(), asList),
        maybe<bool>("didShowVideoPrompt", &S::didShowVideoPrompt, false, std::nullopt, asBoolean),
        kept("dinosCollected", &S::dinosCollected, json::array(), asList),
        kept("cardsCollected", &S::cardsCollected, json::object(), asMap),
        maybe<double>("lastDino", &S::lastDino, 0, 0, asNumber),
        maybe<double>("lastDrop1", &S::lastDrop1, 0, 0, asNumber),
        maybe<double>("lastDrop2", &S::lastDrop2, 0, 0, asNumber),
        kept("dinoTrophies", &S::dinoTrophies, json::array(), asList),
        kept("dropTrophies", &S::dropTrophies, json::array(), asList),
        maybe<double>("puzzlesCompleted", &S::puzzlesCompleted, 0, 0, asNumber),
        playedLevelsField(),
    };
    // Needed by savedField(), and it makes rows written in table order come out as nlohmann would
    // sort them. The comparison is by byte, so "levelToggle" precedes "levels". Keys must be
    // unique, or the search would find only the first of two equal rows.
    std::sort(fields.begin(), fields.end(), [](const SavedField& a, const SavedField& b) { return a.key < b.key; });
    return fields;
}

}  // namespace

// Empty when nothing was noted. Two names give, for example, "data.json: wrong types for levels,
// uuid; using fallbacks"; with twelve, the first ten are listed, followed by "and 2 more".
std::string Problems::warning(std::string_view fileName) const {
    if (names_.empty()) return {};
    std::string line = std::string(fileName) + ": wrong types for ";
    for (std::size_t i = 0; i < names_.size() && i < kMostNamesInAWarning; ++i) {
        if (i > 0) line += ", ";
        line += names_[i];
    }
    if (names_.size() > kMostNamesInAWarning) {
        line += " and " + std::to_string(names_.size() - kMostNamesInAWarning) + " more";
    }
    return line + "; using fallbacks";
}

// Built by the first call, which C++ guarantees to happen once even with several threads. The
// table is const and lives to the end of the program, so references and pointers to its rows stay
// valid.
const std::vector<SavedField>& savedFields() {
    static const std::vector<SavedField> table = buildTable();
    return table;
}

const SavedField* savedField(std::string_view key) {
    const auto& fields = savedFields();
    auto found = std::lower_bound(fields.begin(), fields.end(), key,
                                  [](const SavedField& field, std::string_view k) { return field.key < k; });
    // lower_bound gives the first key not less than the one asked for, which need not be equal:
    // "mus" lands on "musicSetting". Without the comparison an unknown key would get a neighbour's
    // row.
    return found != fields.end() && found->key == key ? &*found : nullptr;
}

// Wants exactly three numbers from 0 to 1, both ends included: [1, 0, 0.5] is a colour, [255, 0,
// 0] is not. Alpha is not stored and is set to 1.
std::optional<engine::Color> colorFrom(const json& value) {
    if (!value.is_array() || value.size() != 3) return std::nullopt;
    std::array<double, 3> components{};
    for (std::size_t i = 0; i < components.size(); ++i) {
        auto component = asNumber(value[i]);
        if (!component || !(*component >= 0 && *component <= 1)) return std::nullopt;
        components[i] = *component;
    }
    return engine::Color{components[0], components[1], components[2], 1};
}

// Alpha is left out, so a colour read back through colorFrom() is opaque whatever it was before.
void writeColor(JsonWriter& out, const engine::Color& colour) {
    out.beginArray();
    out.number(colour.r);
    out.number(colour.g);
    out.number(colour.b);
    out.endArray();
}

// For a record written alone. The cache starts empty and gains nothing here; a caller with many
// records does better to share one, as the drawData row does.
void writeRecord(JsonWriter& out, const DrawingRecord& record) {
    ColorText colours;
    writeRecord(out, record, colours);
}

namespace {

void writeRecord(JsonWriter& out, const DrawingRecord& record, ColorText& recordColors) {
    // Keys in nlohmann's order (sorted), as the file has always had them.
    out.beginObject();
    // Only the fields of the record's own type are written, and anything that is not a circle goes
    // out as a line. A red circle gives {"fill":[1,0,0],"radius":4,"type":"circle","x":10,"y":20}.
    if (record.type == DrawingRecord::Type::Circle) {
        out.key("fill");
        // Has to follow its key directly: the raw text uses up the writer's after-key state, which
        // is what keeps a comma from appearing between the two.
        recordColors.write(out, record.fill);
        out.key("radius");
        out.number(record.radius);
        out.key("type");
        out.plainText("circle");
        out.key("x");
        out.number(record.x);
        out.key("y");
        out.number(record.y);
    } else {
        out.key("endX");
        out.number(record.endX);
        out.key("endY");
        out.number(record.endY);
        out.key("fill");
        recordColors.write(out, record.fill);
        out.key("startX");
        out.number(record.startX);
        out.key("startY");
        out.number(record.startY);
        out.key("strokeWidth");
        out.number(record.strokeWidth);
        out.key("type");
        out.plainText("line");
    }
    out.endObject();
}

}  // namespace

std::optional<int> pictureIdFromKey(std::string_view key) {
    int id = 0;
    const char* end = key.data() + key.size();
    auto [stop, error] = std::from_chars(key.data(), end, id);
    // The whole key must be the number: "12" gives 12, while "12a", " 12" and "+12" are refused,
    // as is a number too large for int. Leading zeros pass, so "07" is picture 7.
    if (key.empty() || error != std::errc() || stop != end) return std::nullopt;
    return id;
}

// Looks only at the fields of the record's own type; the others may hold anything. A radius or
// stroke width of 0 passes, a negative one does not.
bool plausible(const DrawingRecord& record) {
    // NaN and infinities are refused by name, and the limit applies on both sides of zero:
    // -1000000 is still a place, 1000001 is not.
    auto place = [](double v) { return std::isfinite(v) && std::fabs(v) <= kFarthestCoordinate; };
    auto size = [](double v) { return std::isfinite(v) && v >= 0 && v <= kLargestBrush; };
    if (record.type == DrawingRecord::Type::Circle) return place(record.x) && place(record.y) && size(record.radius);
    return place(record.startX) && place(record.startY) && place(record.endX) && place(record.endY) &&
           size(record.strokeWidth);
}

}  // namespace app
