/*
 * Reads the file's text into a DecodedDocument in one pass. RapidEvents turns each parser event
 * into a call on Reader, a state machine that sends a top-level value either to a JsonValueBuilder
 * or, under "drawData", through the drawing levels into records. A false from a handler stops the
 * parse, and Reader keeps the reason where it has one; wrong entries inside the drawing are only
 * noted, and reading goes on. readGeneral then turns the parser's result and Reader's state into
 * either the document or one failure message, so it must ask Reader only after the parse has
 * ended.
 */
#include "app/persistence/general_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "app/persistence/partial_record.h"
#include "engine/core/numbers.h"

namespace app::reading {
namespace {

using nlohmann::json;

// Makes the key part of a warning, cut so that a huge key cannot flood it: a key of 40 bytes shows
// its first 32 and then "...".
std::string quotedKey(const std::string& key) {
    constexpr std::size_t kMostKeyCharacters = 32;
    std::string shown = key.size() > kMostKeyCharacters ? key.substr(0, kMostKeyCharacters) + "..." : key;
    return "[\"" + shown + "\"]";
}

/// The fields a drawing record may have, and what was found under each.
enum Slot : std::size_t { X, Y, Radius, StartX, StartY, EndX, EndY, StrokeWidth, kNumberSlots };

std::optional<Slot> numberSlot(std::string_view key) {
    // The array's size comes from the enum, so a new slot needs its row here too: a missing row
    // would be an empty name paired with X, and an empty key would then match it.
    static constexpr std::array<std::pair<std::string_view, Slot>, kNumberSlots> kSlots{{{"x", X},
                                                                                        {"y", Y},
                                                                                        {"radius", Radius},
                                                                                        {"startX", StartX},
                                                                                        {"startY", StartY},
                                                                                        {"endX", EndX},
                                                                                        {"endY", EndY},
                                                                                        {"strokeWidth", StrokeWidth}}};
    for (const auto& [name, slot] : kSlots) {
        if (name == key) return slot;
    }
    return std::nullopt;
}

/// The SAX handler for the whole file, in nlohmann's vocabulary of events.
class Reader {
public:
    /// `decodedDrawing` and `decodedProblems`: "drawData" decoded beforehand, taken in
    /// place of the null that then stands for it in the text (both null otherwise).
    Reader(DecodedDocument& out, std::size_t depthLimit, std::map<int, std::vector<DrawingRecord>>* decodedDrawing,
           Problems* decodedProblems)
        : out_(out), depthLimit_(depthLimit), decodedDrawing_(decodedDrawing), decodedProblems_(decodedProblems) {}

    // The scalar events differ only in kind, numeric value and how to build the json value. That
    // last part is a callable, so the json is built only when a builder will take it, not for
    // values inside the drawing.
    bool null() { return scalar(Kind::Null, 0, nullptr); }
    bool boolean(bool value) { return scalar(Kind::Boolean, 0, [&] { return json(value); }); }
    bool number_integer(json::number_integer_t value) {
        return scalar(Kind::Number, static_cast<double>(value), [&] { return json(value); });
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return scalar(Kind::Number, static_cast<double>(value), [&] { return json(value); });
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return scalar(Kind::Number, value, [&] { return json(value); });
    }
    bool string(json::string_t& value) {
        if (mode_ == Mode::Value) return forward([&](auto& b) { return b.string(value); });
        // Only a string directly under "type" is wanted as text. In the other places of a drawing
        // a string is a scalar of the wrong kind, which drawingScalar judges by level.
        if (mode_ == Mode::Drawing && skipping_ == 0 && level_ == Level::RecordField && field_ == Field::Type) {
            record_.type = Found::Good;
            record_.typeName = std::move(value);
            field_ = Field::None;
            return true;
        }
        return scalar(Kind::Other, 0, [&] { return json(value); });
    }
    bool binary(json::binary_t&) { return scalar(Kind::Other, 0, nullptr); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        if (mode_ == Mode::Value) return forward([&](auto& b) { return b.key(name); });
        if (mode_ == Mode::Top) {
            // Kept until the value is complete, since forward stores the built value under this
            // key however many events later.
            currentKey_ = std::move(name);
            return true;
        }
        if (skipping_ > 0) return true;
        if (level_ == Level::Pictures) {
            pictureId_ = pictureIdFromKey(name);
            // The name is needed only when the key gives no id; with an id, pictureName builds the
            // name from the number.
            if (!pictureId_) pictureName_ = "drawData" + quotedKey(name);
        } else if (level_ == Level::RecordField) {
            if (name == "type") {
                field_ = Field::Type;
            } else if (name == "fill") {
                field_ = Field::Fill;
            } else if (auto slot = numberSlot(name)) {
                field_ = Field::Number;
                slot_ = *slot;
            } else {
                // The value of an unknown field is passed over without a note: a scalar changes
                // nothing in the record, and a container is skipped whole.
                field_ = Field::None;
            }
        }
        return true;
    }

    bool tooDeep() const { return tooDeep_; }
    const std::optional<engine::JsonError>& error() const { return error_; }
    void failAt(engine::JsonError error) { error_ = error; }
    const char* topType() const { return topType_; }
    bool finished() const { return finished_; }

private:
    // Start lasts until the file's object opens. Top is between its members, and Value or Drawing
    // lasts for one member's value, after which the mode is Top again.
    enum class Mode { Start, Top, Value, Drawing };
    enum class Kind { Null, Boolean, Number, Other };
    // Where in "drawData" the reader is: its value, the map or list of pictures, one
    // picture's list of records, a record's fields, a record's fill.
    enum class Level { Value, Pictures, Records, RecordField, Fill };
    // What the next value in a record belongs to. It goes back to None once the value is read.
    enum class Field { None, Type, Fill, Number };

    // Passes one event to the builder of the current value. Both tooDeep and done are asked before
    // the builder is reset, because its state is gone afterwards. Storing by key means that a
    // repeated top-level key keeps its last value.
    template <typename Call>
    bool forward(Call call) {
        bool go = call(*builder_);
        if (builder_->tooDeep()) tooDeep_ = true;
        if (builder_->done()) {
            out_.values[currentKey_] = builder_->take();
            builder_.reset();
            mode_ = Mode::Top;
        }
        return go && !tooDeep_;
    }

    // Handles a value that is not a container, in whatever mode it arrives. At Start it means that
    // the file is not an object, so its type is remembered for the message and the parse stops.
    template <typename MakeJson>
    bool scalar(Kind kind, double number, MakeJson make) {
        switch (mode_) {
            case Mode::Start:
                topType_ = kind == Kind::Null ? "null" : kind == Kind::Boolean ? "boolean" : kind == Kind::Number ? "number" : "string";
                return false;
            case Mode::Top:
                // Taken once: the pointer is cleared because the map and the problems have been
                // moved out, and a second "drawData" must not take them again.
                if (currentKey_ == "drawData" && decodedDrawing_) {
                    out_.drawData = std::move(*decodedDrawing_);
                    out_.drawingProblems = std::move(*decodedProblems_);
                    decodedDrawing_ = nullptr;
                    return true;
                }
                if (currentKey_ == "drawData") {
                    // Enters the drawing only so that drawingScalar can judge the value at
                    // Level::Value, which ends the drawing at once and puts the mode back to Top.
                    startDrawing();
                    return drawingScalar(kind, number);
                }
                startValue();
                [[fallthrough]];
            case Mode::Value:
                // null() and binary() pass nullptr instead of a callable, so the call make() must
                // not even be compiled for them.
                if constexpr (std::is_same_v<MakeJson, std::nullptr_t>) {
                    return forward([&](auto& b) { return b.null(); });
                } else {
                    return forward([&](auto& b) {
                        json value = make();
                        return putScalar(b, value);
                    });
                }
            case Mode::Drawing: return drawingScalar(kind, number);
        }
        return false;
    }

    // Gives the builder the event that matches the type of the json value, so signed, unsigned and
    // floating numbers stay distinct in what is kept.
    static bool putScalar(engine::JsonValueBuilder& b, json& value) {
        switch (value.type()) {
            case json::value_t::boolean: return b.boolean(value.get<bool>());
            case json::value_t::number_integer: return b.number_integer(value.get<json::number_integer_t>());
            case json::value_t::number_unsigned: return b.number_unsigned(value.get<json::number_unsigned_t>());
            case json::value_t::number_float: return b.number_float(value.get<double>(), {});
            case json::value_t::string: return b.string(value.get_ref<json::string_t&>());
            default: return b.null();
        }
    }

    void startValue() {
        builder_.emplace(depthLimit_, 1);
        mode_ = Mode::Value;
    }

    void startDrawing() {
        mode_ = Mode::Drawing;
        level_ = Level::Value;
        skipping_ = 0;
        // Clears what an earlier "drawData" may have left, so that a repeated key starts afresh
        // and the last one stands.
        drawings_.clear();
        problems_ = Problems{};
    }

    // Hands the result to the document and returns to Top. The problems go over in both cases, so
    // a note about a "drawData" of the wrong type survives although no drawing does.
    void endDrawing(bool present) {
        if (present) {
            out_.drawData = std::move(drawings_);
        } else {
            out_.drawData.reset();
        }
        out_.drawingProblems = std::move(problems_);
        drawings_.clear();
        mode_ = Mode::Top;
    }

    /// The name of the current picture for warnings.
    std::string pictureName() const {
        return pictureId_ ? indexed("drawData", static_cast<std::size_t>(*pictureId_)) : pictureName_;
    }

    /// A value at the level of the pictures begins: fixes its id (lists count from 1).
    void nextPicture() {
        if (picturesAreList_) {
            // Counted for null and wrong entries as well, so ids follow the position: in [null,
            // [...]] the records belong to picture 2.
            ++pictureIndex_;
            pictureId_ = static_cast<int>(pictureIndex_);
        }
    }

    bool drawingScalar(Kind kind, double number) {
        if (skipping_ > 0) return true;
        switch (level_) {
            case Level::Value:
                // The note has to come before endDrawing, which moves the problems out. A null
                // counts as no drawing and gets no note.
                if (kind != Kind::Null) problems_.note("drawData");
                endDrawing(false);
                return true;
            case Level::Pictures:
                nextPicture();
                // Null under a usable id means nothing drawn there and passes silently. A key that
                // gives no id is noted even when its value is null.
                if (!pictureId_ || kind != Kind::Null) problems_.note(pictureName());
                return true;
            case Level::Records:
                // A null record is passed over without a note but still takes an index, so later
                // warnings name the right position.
                if (kind != Kind::Null) problems_.note(indexed(pictureName(), recordIndex_));
                ++recordIndex_;
                return true;
            case Level::RecordField:
                if (field_ == Field::Number) {
                    // Null is not a number either, so a known field set to null is marked Wrong
                    // rather than treated as absent.
                    record_.found[slot_] = kind == Kind::Number ? Found::Good : Found::Wrong;
                    record_.numbers[slot_] = number;
                } else if (field_ == Field::Type) {
                    record_.type = Found::Wrong;
                } else if (field_ == Field::Fill) {
                    record_.fill = Found::Wrong;
                }
                field_ = Field::None;
                return true;
            case Level::Fill:
                // The count guards the array of components: in [0.1, 0.2, 0.3, 1] the fourth value
                // is not stored and marks the fill as broken.
                if (kind == Kind::Number && record_.fillCount < 3) {
                    record_.fillComponents[record_.fillCount] = number;
                } else {
                    record_.fillBroken = true;
                }
                ++record_.fillCount;
                return true;
        }
        return true;
    }

    bool open(bool object) {
        // The file's own object is level 1. With a limit of 3, {"a":[[1]]} passes and one more
        // bracket inside stops the parse.
        if (++depth_ > depthLimit_) {
            tooDeep_ = true;
            return false;
        }
        switch (mode_) {
            case Mode::Start:
                if (!object) {
                    topType_ = "array";
                    return false;
                }
                mode_ = Mode::Top;
                return true;
            case Mode::Top:
                if (currentKey_ == "drawData") {
                    startDrawing();
                    return drawingOpen(object);
                }
                startValue();
                return forward([&](auto& b) { return object ? b.start_object(0) : b.start_array(0); });
            case Mode::Value: return forward([&](auto& b) { return object ? b.start_object(0) : b.start_array(0); });
            case Mode::Drawing: return drawingOpen(object);
        }
        return false;
    }

    bool drawingOpen(bool object) {
        // While something is skipped only the nesting is counted and level_ stays put, so reading
        // resumes where the skipped container stood. For "x": {"a":[1]} the count goes 1, 2, 1, 0.
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        switch (level_) {
            case Level::Value:
                level_ = Level::Pictures;
                picturesAreList_ = !object;
                pictureIndex_ = 0;
                pictureId_.reset();
                return true;
            case Level::Pictures:
                nextPicture();
                if (!pictureId_) {
                    problems_.note(pictureName_);
                    skipping_ = 1;
                    return true;
                }
                if (object) {
                    problems_.note(pictureName());
                    skipping_ = 1;
                    return true;
                }
                // Creates the picture's entry even if its list turns out empty. Clearing it makes
                // a second list for the same id replace the first instead of adding to it.
                records_ = &drawings_[*pictureId_];
                records_->clear();
                recordIndex_ = 0;
                level_ = Level::Records;
                return true;
            case Level::Records:
                if (!object) {
                    // The index advances here because the close of a skipped container returns
                    // before drawingClose would count it.
                    problems_.note(indexed(pictureName(), recordIndex_++));
                    skipping_ = 1;
                    return true;
                }
                record_.reset();
                field_ = Field::None;
                level_ = Level::RecordField;
                return true;
            case Level::RecordField:
                // An array is the only shape a fill may have. Count and broken mark are reset, so
                // a repeated "fill" is judged by its last value alone.
                if (field_ == Field::Fill && !object) {
                    record_.fillCount = 0;
                    record_.fillBroken = false;
                    level_ = Level::Fill;
                    return true;
                }
                // A container where a number, a text or a fill array belongs makes that field
                // Wrong. The record is still read to its end, and finish decides on it as a whole.
                if (field_ == Field::Number) record_.found[slot_] = Found::Wrong;
                if (field_ == Field::Type) record_.type = Found::Wrong;
                if (field_ == Field::Fill) record_.fill = Found::Wrong;
                field_ = Field::None;
                skipping_ = 1;
                return true;
            case Level::Fill:
                // A nested container counts as one component, and the broken mark alone is enough
                // to make the fill Wrong at its close.
                record_.fillBroken = true;
                ++record_.fillCount;
                skipping_ = 1;
                return true;
        }
        return true;
    }

    // Serves objects and arrays alike: the parser has already matched the brackets, and the mode
    // and level say what is ending.
    bool close() {
        --depth_;
        switch (mode_) {
            case Mode::Start: return false;
            case Mode::Top:
                // The end of the file's object.
                finished_ = true;
                return true;
            case Mode::Value: return forward([&](auto& b) { return b.end_object(); });
            case Mode::Drawing: return drawingClose();
        }
        return false;
    }

    bool drawingClose() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        switch (level_) {
            case Level::Value: return true;  // cannot happen: a close needs an open
            case Level::Pictures: endDrawing(true); return true;
            case Level::Records:
                records_ = nullptr;
                // In a map the next key sets the id, so the old one is dropped. In a list
                // nextPicture overwrites it.
                if (!picturesAreList_) pictureId_.reset();
                level_ = Level::Pictures;
                return true;
            case Level::RecordField: {
                DrawingRecord record;
                // The record is judged only when it closes, since its fields may come in any
                // order. An outcome other than Drawn or Wrong leaves neither a record nor a note,
                // but its index is used up all the same.
                RecordOutcome outcome = finish(record_, record);
                if (outcome == RecordOutcome::Drawn) records_->push_back(record);
                if (outcome == RecordOutcome::Wrong) problems_.note(indexed(pictureName(), recordIndex_));
                ++recordIndex_;
                level_ = Level::Records;
                return true;
            }
            case Level::Fill: {
                // Exactly three numbers, each from 0 to 1 with both ends allowed: [0, 0.5, 1] is
                // good, while [0, 0.5, 1.2] and [0, 0.5] are Wrong.
                bool sound = !record_.fillBroken && record_.fillCount == 3;
                for (std::size_t i = 0; sound && i < 3; ++i) {
                    double c = record_.fillComponents[i];
                    sound = c >= 0 && c <= 1;
                }
                record_.fill = sound ? Found::Good : Found::Wrong;
                field_ = Field::None;
                level_ = Level::RecordField;
                return true;
            }
        }
        return true;
    }

    DecodedDocument& out_;
    std::size_t depthLimit_;
    std::map<int, std::vector<DrawingRecord>>* decodedDrawing_;
    Problems* decodedProblems_;
    std::size_t depth_ = 0;
    Mode mode_ = Mode::Start;
    std::string currentKey_;
    std::optional<engine::JsonValueBuilder> builder_;
    bool tooDeep_ = false;
    bool finished_ = false;
    const char* topType_ = nullptr;
    std::optional<engine::JsonError> error_;

    // The drawing being decoded.
    std::map<int, std::vector<DrawingRecord>> drawings_;
    Problems problems_;
    Level level_ = Level::Value;
    std::size_t skipping_ = 0;  ///< levels of a container being skipped
    bool picturesAreList_ = false;
    std::size_t pictureIndex_ = 0;
    std::optional<int> pictureId_;
    // Holds the name for a key without an id; stale, and not to be read, while pictureId_ is set.
    std::string pictureName_;
    // Points into drawings_ from the open to the close of a picture's list. Nodes of a std::map do
    // not move, so adding pictures does not disturb it.
    std::vector<DrawingRecord>* records_ = nullptr;
    std::size_t recordIndex_ = 0;
    PartialRecord record_;
    Field field_ = Field::None;
    Slot slot_ = X;
};

/// Hands RapidJSON's SAX events to the Reader, whose events are nlohmann's (the
/// values kept as they are end up as nlohmann values).
struct RapidEvents : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidEvents> {
    explicit RapidEvents(Reader& target) : reader(target) {}
    Reader& reader;

    bool Null() { return reader.null(); }
    bool Bool(bool value) { return reader.boolean(value); }
    bool Int(int value) { return reader.number_integer(value); }
    bool Uint(unsigned value) { return reader.number_unsigned(value); }
    bool Int64(std::int64_t value) { return reader.number_integer(value); }
    bool Uint64(std::uint64_t value) { return reader.number_unsigned(value); }
    bool Double(double value) { return reader.number_float(value, text); }
    /// Numbers arrive as text (see readDocument) and are converted here, exactly.
    bool RawNumber(const char* value, rapidjson::SizeType length, bool) {
        const char* end = value + length;
        // Digits without a point or exponent are kept as integers, so 5 and 5.0 stay different
        // kinds of number.
        const bool integral = std::find_if(value, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end;
        if (integral) {
            std::int64_t whole = 0;
            if (auto [stop, error] = std::from_chars(value, end, whole); error == std::errc() && stop == end) {
                return reader.number_integer(whole);
            }
            // Reached when the value does not fit a signed 64-bit integer. 18446744073709551615
            // still fits here; one more overflows this too and becomes a double below.
            std::uint64_t positive = 0;
            if (auto [stop, error] = std::from_chars(value, end, positive); error == std::errc() && stop == end) {
                return reader.number_unsigned(positive);
            }
        }
        // Too small is 0, as strtod gives it; too large is infinite, and refused below.
        const engine::NumberRead read = engine::readNumber(std::string_view(value, length));
        if (read.problem == engine::NumberProblem::NotANumber) return false;
        const double number = read.value;
        if (!std::isfinite(number)) {
            // The handler does not know its position, so the byte is only filled in by
            // readGeneral, from the parser's offset.
            reader.failAt(engine::JsonError{.kind = engine::JsonError::Kind::NumberOutOfRange, .byte = 0});
            return false;
        }
        return reader.number_float(number, text);
    }
    bool String(const char* value, rapidjson::SizeType length, bool) {
        // Reader may have moved the previous key or type name out of this string; assign gives it
        // defined contents again before it is passed on.
        text.assign(value, length);
        return reader.string(text);
    }
    bool Key(const char* value, rapidjson::SizeType length, bool) {
        text.assign(value, length);
        return reader.key(text);
    }
    bool StartObject() { return reader.start_object(0); }
    bool EndObject(rapidjson::SizeType) { return reader.end_object(); }
    bool StartArray() { return reader.start_array(0); }
    bool EndArray(rapidjson::SizeType) { return reader.end_array(); }

    json::string_t text;  ///< reused for every string and key
};

}  // namespace

engine::Result<DecodedDocument> readGeneral(std::string_view text, std::size_t depthLimit, std::optional<DecodedDrawing> shortcut) {
    // This reader sees null in place of the drawing, which it takes from
    // the shortcut; offsets past it are moved back to the file's own.
    std::string rest;
    std::string_view general = text;
    // Offsets up to the start of the drawing are the same in both texts. For a drawing at 20 to
    // 120, the byte just after "null" is 24 in the shortened text and 24 + 100 - 4 = 120 in the
    // file.
    auto fileOffset = [&](std::size_t offset) {
        if (!shortcut || offset <= shortcut->begin) return offset;
        return offset + (shortcut->end - shortcut->begin) - std::string_view("null").size();
    };
    if (shortcut) {
        rest.reserve(text.size() - (shortcut->end - shortcut->begin) + 4);
        rest.append(text.substr(0, shortcut->begin)).append("null").append(text.substr(shortcut->end));
        general = rest;
    }

    DecodedDocument out;
    // Reader keeps pointers into shortcut and a reference to out, so both have to outlive the
    // parse.
    Reader reader(out, depthLimit, shortcut ? &shortcut->drawings : nullptr, shortcut ? &shortcut->problems : nullptr);
    RapidEvents events(reader);
    rapidjson::Reader parser;
    // Bounded by length, because a string_view need not end in a zero byte.
    rapidjson::MemoryStream bytes(general.data(), general.size());
    // Numbers as text, converted by engine::readNumber: every number must come back
    // exactly as it was written, or a load and a save would change the file, and
    // RapidJSON 1.1's own full-precision conversion reads out of bounds on a long run
    // of zeros after the point. Encoding checked, as nlohmann checks it.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    rapidjson::ParseResult result = parser.Parse<kFlags>(bytes, events);
    const bool parsed = !result.IsError();
    if (result.IsError() && reader.error()) {
        // Stopped by a number the handler refused: the offset is the parser's.
        reader.failAt(engine::JsonError{.kind = reader.error()->kind, .byte = fileOffset(result.Offset())});
    } else if (result.IsError() && result.Code() != rapidjson::kParseErrorTermination) {
        auto kind = result.Code() == rapidjson::kParseErrorNumberTooBig ? engine::JsonError::Kind::NumberOutOfRange
                                                                         : engine::JsonError::Kind::Syntax;
        reader.failAt(engine::JsonError{.kind = kind, .byte = fileOffset(result.Offset())});
    }
    auto fail = [](std::string why) { return engine::Failure{std::move(why)}; };
    // Checked first, since the parser reports text of nothing but whitespace as an ordinary error,
    // which would hide this plainer message.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return fail("the file is empty");
    // Reader notes only that the limit was passed. The position is found again in the file's own
    // text, so it needs no fileOffset.
    if (reader.tooDeep()) {
        return fail("it is " + engine::JsonError{.kind = engine::JsonError::Kind::TooDeep,
                                                 .byte = engine::offsetPastDepth(text, depthLimit)}
                                   .describe());
    }
    if (reader.error()) return fail("it is " + reader.error()->describe());
    // Set only when the outermost value was not an object, which also ends the parse without an
    // error being recorded.
    if (reader.topType()) return fail(std::string("it holds a JSON ") + reader.topType() + ", not an object");
    // What is left is a parse that a handler stopped without recording a reason, or one in which
    // the file's object never closed. No exact position is known, so the end of the text is given.
    if (!parsed || !reader.finished()) {
        return fail("it is " + engine::JsonError{.kind = engine::JsonError::Kind::Syntax, .byte = text.size()}.describe());
    }
    return out;
}

}  // namespace app::reading
