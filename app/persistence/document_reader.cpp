#include "app/persistence/document_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <type_traits>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "engine/core/numbers.h"

namespace app {
namespace {

using nlohmann::json;

std::string indexed(std::string name, std::size_t index) { return name + "[" + std::to_string(index) + "]"; }

std::string quotedKey(const std::string& key) {
    constexpr std::size_t kMostKeyCharacters = 32;
    std::string shown = key.size() > kMostKeyCharacters ? key.substr(0, kMostKeyCharacters) + "..." : key;
    return "[\"" + shown + "\"]";
}

/// The fields a drawing record may have, and what was found under each.
enum Slot : std::size_t { X, Y, Radius, StartX, StartY, EndX, EndY, StrokeWidth, kNumberSlots };

std::optional<Slot> numberSlot(std::string_view key) {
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

enum class Found : std::uint8_t { Absent, Good, Wrong };

/// One record as its fields arrive.
struct PartialRecord {
    std::array<double, kNumberSlots> numbers{};
    std::array<Found, kNumberSlots> found{};
    Found type = Found::Absent;
    std::string typeName;
    Found fill = Found::Absent;
    std::array<double, 3> fillComponents{};
    std::size_t fillCount = 0;
    bool fillBroken = false;

    void reset() { *this = PartialRecord{}; }
};

enum class RecordOutcome { Drawn, OtherType, Wrong };

RecordOutcome finish(const PartialRecord& p, DrawingRecord& record) {
    if (p.type != Found::Good) return RecordOutcome::Wrong;
    const bool circle = p.typeName == "circle";
    if (!circle && p.typeName != "line") return RecordOutcome::OtherType;
    if (p.fill != Found::Good) return RecordOutcome::Wrong;
    auto need = [&](std::initializer_list<Slot> slots) {
        for (Slot slot : slots) {
            if (p.found[slot] != Found::Good) return false;
        }
        return true;
    };
    record.fill = engine::Color{p.fillComponents[0], p.fillComponents[1], p.fillComponents[2], 1};
    if (circle) {
        if (!need({X, Y, Radius})) return RecordOutcome::Wrong;
        record.type = DrawingRecord::Type::Circle;
        record.x = p.numbers[X];
        record.y = p.numbers[Y];
        record.radius = p.numbers[Radius];
    } else {
        if (!need({StartX, StartY, EndX, EndY, StrokeWidth})) return RecordOutcome::Wrong;
        record.type = DrawingRecord::Type::Line;
        record.startX = p.numbers[StartX];
        record.startY = p.numbers[StartY];
        record.endX = p.numbers[EndX];
        record.endY = p.numbers[EndY];
        record.strokeWidth = p.numbers[StrokeWidth];
    }
    return plausible(record) ? RecordOutcome::Drawn : RecordOutcome::Wrong;
}

/// The SAX handler for the whole file, in nlohmann's vocabulary of events.
class Reader {
public:
    /// `decodedDrawing` and `decodedProblems`: "drawData" decoded beforehand, taken in
    /// place of the null that then stands for it in the text (both null otherwise).
    Reader(DecodedDocument& out, std::size_t depthLimit, std::map<int, std::vector<DrawingRecord>>* decodedDrawing,
           Problems* decodedProblems)
        : out_(out), depthLimit_(depthLimit), decodedDrawing_(decodedDrawing), decodedProblems_(decodedProblems) {}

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
            currentKey_ = std::move(name);
            return true;
        }
        if (skipping_ > 0) return true;
        if (level_ == Level::Pictures) {
            pictureId_ = pictureIdFromKey(name);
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
    enum class Mode { Start, Top, Value, Drawing };
    enum class Kind { Null, Boolean, Number, Other };
    // Where in "drawData" the reader is: its value, the map or list of pictures, one
    // picture's list of records, a record's fields, a record's fill.
    enum class Level { Value, Pictures, Records, RecordField, Fill };
    enum class Field { None, Type, Fill, Number };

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

    template <typename MakeJson>
    bool scalar(Kind kind, double number, MakeJson make) {
        switch (mode_) {
            case Mode::Start:
                topType_ = kind == Kind::Null ? "null" : kind == Kind::Boolean ? "boolean" : kind == Kind::Number ? "number" : "string";
                return false;
            case Mode::Top:
                if (currentKey_ == "drawData" && decodedDrawing_) {
                    out_.drawData = std::move(*decodedDrawing_);
                    out_.drawingProblems = std::move(*decodedProblems_);
                    decodedDrawing_ = nullptr;
                    return true;
                }
                if (currentKey_ == "drawData") {
                    startDrawing();
                    return drawingScalar(kind, number);
                }
                startValue();
                [[fallthrough]];
            case Mode::Value:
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
        drawings_.clear();
        problems_ = Problems{};
    }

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
            ++pictureIndex_;
            pictureId_ = static_cast<int>(pictureIndex_);
        }
    }

    bool drawingScalar(Kind kind, double number) {
        if (skipping_ > 0) return true;
        switch (level_) {
            case Level::Value:
                if (kind != Kind::Null) problems_.note("drawData");
                endDrawing(false);
                return true;
            case Level::Pictures:
                nextPicture();
                if (!pictureId_ || kind != Kind::Null) problems_.note(pictureName());
                return true;
            case Level::Records:
                if (kind != Kind::Null) problems_.note(indexed(pictureName(), recordIndex_));
                ++recordIndex_;
                return true;
            case Level::RecordField:
                if (field_ == Field::Number) {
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
                records_ = &drawings_[*pictureId_];
                records_->clear();
                recordIndex_ = 0;
                level_ = Level::Records;
                return true;
            case Level::Records:
                if (!object) {
                    problems_.note(indexed(pictureName(), recordIndex_++));
                    skipping_ = 1;
                    return true;
                }
                record_.reset();
                field_ = Field::None;
                level_ = Level::RecordField;
                return true;
            case Level::RecordField:
                if (field_ == Field::Fill && !object) {
                    record_.fillCount = 0;
                    record_.fillBroken = false;
                    level_ = Level::Fill;
                    return true;
                }
                if (field_ == Field::Number) record_.found[slot_] = Found::Wrong;
                if (field_ == Field::Type) record_.type = Found::Wrong;
                if (field_ == Field::Fill) record_.fill = Found::Wrong;
                field_ = Field::None;
                skipping_ = 1;
                return true;
            case Level::Fill:
                record_.fillBroken = true;
                ++record_.fillCount;
                skipping_ = 1;
                return true;
        }
        return true;
    }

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
                if (!picturesAreList_) pictureId_.reset();
                level_ = Level::Pictures;
                return true;
            case Level::RecordField: {
                DrawingRecord record;
                RecordOutcome outcome = finish(record_, record);
                if (outcome == RecordOutcome::Drawn) records_->push_back(record);
                if (outcome == RecordOutcome::Wrong) problems_.note(indexed(pictureName(), recordIndex_));
                ++recordIndex_;
                level_ = Level::Records;
                return true;
            }
            case Level::Fill: {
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
    std::string pictureName_;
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
        const bool integral = std::find_if(value, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end;
        if (integral) {
            std::int64_t whole = 0;
            if (auto [stop, error] = std::from_chars(value, end, whole); error == std::errc() && stop == end) {
                return reader.number_integer(whole);
            }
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
            reader.failAt(engine::JsonError{.kind = engine::JsonError::Kind::NumberOutOfRange, .byte = 0});
            return false;
        }
        return reader.number_float(number, text);
    }
    bool String(const char* value, rapidjson::SizeType length, bool) {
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

/// "drawData" decoded straight from the text, for files in the shape the writer gives
/// them: an object of picture ids holding lists of records whose keys are known, whose
/// numbers are numbers and whose fill is three numbers. It gives up (nullopt) at
/// anything else, however harmless, and the general reader then decodes the whole
/// file; so it only has to agree with that reader on what it accepts. Records are
/// judged by the same finish() and noted under the same names.
class DrawingShortcut {
public:
    struct Decoded {
        std::size_t begin = 0;  ///< offsets of the value of "drawData"
        std::size_t end = 0;
        std::map<int, std::vector<DrawingRecord>> drawings;
        Problems problems;
    };

    explicit DrawingShortcut(std::string_view text)
        : start_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    /// The decoded "drawData" when the file is an object holding it once, in the
    /// shape above; the values around it are only skipped (the general reader checks
    /// them).
    std::optional<Decoded> run() {
        if (!eat('{') || eat('}')) return std::nullopt;
        std::optional<Decoded> found;
        for (;;) {
            space();
            std::optional<std::string_view> key = plainString();
            // A key with escapes might spell "drawData".
            if (!key || !eat(':')) return std::nullopt;
            space();
            if (*key == "drawData") {
                if (found) return std::nullopt;  // the last would count: left to the general reader
                found.emplace();
                found->begin = offset();
                if (!pictures(*found)) return std::nullopt;
                found->end = offset();
            } else if (!skipValue()) {
                return std::nullopt;
            }
            if (eat(',')) continue;
            if (eat('}')) return found;
            return std::nullopt;
        }
    }

private:
    std::size_t offset() const { return static_cast<std::size_t>(p_ - start_); }

    void space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool eat(char c) {
        space();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    /// A string of printable ASCII without escapes, at the cursor (anything else needs
    /// the general reader's checks of encoding and escapes).
    std::optional<std::string_view> plainString() {
        if (p_ == end_ || *p_ != '"') return std::nullopt;
        const char* begin = ++p_;
        auto plain = [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; };
        while (p_ < end_ && plain(*p_)) ++p_;
        if (p_ == end_ || *p_ != '"') return std::nullopt;
        return std::string_view(begin, static_cast<std::size_t>(p_++ - begin));
    }

    bool skipString() {
        for (++p_; p_ < end_; ++p_) {
            if (*p_ == '\\') {
                ++p_;
            } else if (*p_ == '"') {
                ++p_;
                return true;
            }
        }
        return false;
    }

    /// Steps over one value by its brackets and quotes alone.
    bool skipValue() {
        if (p_ == end_) return false;
        if (*p_ == '"') return skipString();
        if (*p_ == '{' || *p_ == '[') {
            std::size_t depth = 0;
            while (p_ < end_) {
                const char c = *p_;
                if (c == '"') {
                    if (!skipString()) return false;
                    continue;
                }
                ++p_;
                if (c == '{' || c == '[') ++depth;
                if ((c == '}' || c == ']') && --depth == 0) return true;
            }
            return false;
        }
        const char* begin = p_;
        while (p_ < end_ && std::string_view(" \t\r\n,:]}").find(*p_) == std::string_view::npos) ++p_;
        return p_ != begin;
    }

    /// Eight bytes read in memory order (little-endian) are all ASCII digits.
    static bool eightDigits(std::uint64_t bytes) {
        return ((bytes & 0xF0F0F0F0F0F0F0F0) | (((bytes + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
               0x3333333333333333;
    }

    /// The number eight such digits spell, by pairs, fours, then all eight at once.
    static std::uint64_t valueOfEightDigits(std::uint64_t bytes) {
        constexpr std::uint64_t kLowBytes = 0x000000FF000000FF;
        constexpr std::uint64_t kHundredAndMillion = 100 + (1'000'000ull << 32);
        constexpr std::uint64_t kOneAndTenThousand = 1 + (10'000ull << 32);
        bytes -= 0x3030303030303030;
        bytes = bytes * 10 + (bytes >> 8);
        return (((bytes & kLowBytes) * kHundredAndMillion) + (((bytes >> 16) & kLowBytes) * kOneAndTenThousand)) >> 32;
    }

    /// A number in JSON's grammar, converted as the general reader converts it;
    /// nullopt for what that reader would refuse or treat specially (too large).
    std::optional<double> number() {
        const char* begin = p_;
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        // The digits before and after the point as one integer, while it is exact.
        std::uint64_t digitValue = 0;
        std::size_t digitCount = 0;
        auto digits = [&] {
            const char* p = p_;
            const char* first = p;
            if constexpr (std::endian::native == std::endian::little) {
                while (end_ - p >= 8 && digitCount + 8 <= kExactDigits) {
                    std::uint64_t eight = 0;
                    std::memcpy(&eight, p, 8);
                    if (!eightDigits(eight)) break;
                    digitValue = digitValue * 100'000'000 + valueOfEightDigits(eight);
                    digitCount += 8;
                    p += 8;
                }
            }
            for (; p < end_ && static_cast<unsigned char>(*p - '0') < 10; ++p) {
                if (digitCount++ < kExactDigits) digitValue = digitValue * 10 + static_cast<unsigned>(*p - '0');
            }
            p_ = p;
            return static_cast<std::size_t>(p - first);
        };
        if (p_ < end_ && *p_ == '0') {
            ++p_;
            ++digitCount;
        } else if (std::size_t whole = digits(); whole == 0 || whole > kMostWholeDigits) {
            return std::nullopt;
        }
        std::size_t fraction = 0;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            fraction = digits();
            if (fraction == 0) return std::nullopt;
        }
        bool exponentPart = false;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            bool negativeExponent = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negativeExponent = *p_++ == '-';
            const char* first = p_;
            while (p_ < end_ && static_cast<unsigned char>(*p_ - '0') < 10) ++p_;
            if (p_ == first) return std::nullopt;
            // RapidJSON refuses positive exponents beyond 308 (plus the fraction's digits).
            int exponent = 0;
            for (const char* d = first; d < p_ && exponent <= kLargestExponent; ++d) {
                exponent = exponent * 10 + (*d - '0');
            }
            if (!negativeExponent && exponent > kLargestExponent) return std::nullopt;
            exponentPart = true;
        }
        const bool exact = !exponentPart && digitCount <= kExactDigits;
        if (exact && fraction == 0) {
            // What the general reader's conversion through std::int64_t gives ("-0" is 0).
            const auto whole = static_cast<std::int64_t>(digitValue);
            return static_cast<double>(negative ? -whole : whole);
        }
        if (exact && digitValue <= kExactIntegers && fraction < kPowersOfTen.size()) {
            // Both operands exact, so the one rounding of the division is the correctly
            // rounded value engine::readNumber gives.
            const double value = static_cast<double>(digitValue) / kPowersOfTen[fraction];
            return negative ? -value : value;
        }
        // Drawings repeat each point (a dot's centre starts and ends segments).
        RecentNumber* recent = nullptr;
        if (exact) {
            const auto shape = static_cast<std::uint32_t>(fraction << 1 | (negative ? 1 : 0)) + 1;
            recent = &recent_[(digitValue * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
            if (recent->shape == shape && recent->digits == digitValue) return recent->value;
            recent->shape = shape;
            recent->digits = digitValue;
        }
        const engine::NumberRead read = engine::readNumber(std::string_view(begin, static_cast<std::size_t>(p_ - begin)));
        if (read.problem) {
            if (recent) recent->shape = 0;
            return std::nullopt;
        }
        const double value = read.value;
        if (recent) recent->value = value;
        return value;
    }

    /// Pictures in the order of the text, with what was wrong in them.
    struct Pictures {
        std::vector<std::pair<int, std::vector<DrawingRecord>>> list;
        Problems problems;
    };
    enum class Reach { Stop, Overshot, End, Failed };

    DrawingShortcut(const char* start, const char* at, const char* end) : start_(start), p_(at), end_(end) {}

    /// The object of pictures, each a list of records. A long one is decoded in parts
    /// side by side (see splitPoints); a part is used only when the one before it ended
    /// exactly where it begins, so that together they read the text as one pass would.
    bool pictures(Decoded& found) {
        if (!eat('{')) return false;
        if (eat('}')) return true;
        space();
        const std::vector<const char*> starts = splitPoints(p_);
        const std::size_t count = starts.size();
        std::vector<Pictures> parts(count);
        std::vector<Reach> reached(count, Reach::Failed);
        std::vector<const char*> ends(count, nullptr);
        decodeSideBySide(count, [&](std::size_t k) {
            try {
                DrawingShortcut part(start_, starts[k], end_);
                reached[k] = part.picturesUpTo(k + 1 < count ? starts[k + 1] : nullptr, parts[k]);
                ends[k] = part.p_;
            } catch (...) {
                reached[k] = Reach::Failed;  // the general reader takes over
            }
        });
        // The last part has no stop, so the walk ends at a part that reached the end of
        // the pictures (any after it began past their end and are left unused), failed
        // (it began where the one before it stopped, so the text is at fault), or went
        // past the next part's start (that guess fell inside a record; it goes on alone).
        std::size_t last = 0;
        while (last + 1 < count && reached[last] == Reach::Stop) ++last;
        if (reached[last] == Reach::Overshot) {
            DrawingShortcut rest(start_, ends[last], end_);
            reached[last] = rest.picturesUpTo(nullptr, parts[last]);
            ends[last] = rest.p_;
        }
        if (reached[last] != Reach::End) return false;
        for (std::size_t k = 0; k <= last; ++k) {
            for (auto& [id, records] : parts[k].list) found.drawings[id] = std::move(records);
            found.problems.append(parts[k].problems);
        }
        p_ = ends[last];
        return true;
    }

    /// Where parts of the pictures may begin: the first picture, then about every
    /// kBytesPerPart, the next place that looks like the start of a picture (the end of
    /// a record and of a list, then a key). A wrong guess only costs time.
    std::vector<const char*> splitPoints(const char* from) const {
        const auto size = static_cast<std::size_t>(end_ - from);
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t count = std::min({cores, kMostParts, size / kBytesPerPart + 1});
        constexpr std::string_view kBetweenPictures = "}],\"";
        const std::string_view rest(from, size);
        std::vector<const char*> starts{from};
        for (std::size_t k = 1; k < count; ++k) {
            const std::size_t found = rest.find(kBetweenPictures, size / count * k);
            if (found == std::string_view::npos) break;
            const char* next = from + found + kBetweenPictures.size() - 1;
            if (next > starts.back()) starts.push_back(next);
        }
        return starts;
    }

    /// Runs decode(0) here and decode(k) for every other part on a thread of its own,
    /// and returns when all are done. A thread that cannot start runs its part here.
    template <typename Decode>
    static void decodeSideBySide(std::size_t count, Decode decode) {
        std::vector<std::thread> workers;
        workers.reserve(count);
        for (std::size_t k = 1; k < count; ++k) {
            try {
                workers.emplace_back([&decode, k] { decode(k); });
            } catch (const std::system_error&) {
                decode(k);
            }
        }
        decode(0);
        for (std::thread& worker : workers) worker.join();
    }

    /// Pictures from the cursor to `stop` (where a later part begins), or to the end of
    /// the object.
    Reach picturesUpTo(const char* stop, Pictures& into) {
        for (;;) {
            if (!picture(into)) return Reach::Failed;
            if (!eat(',')) return eat('}') ? Reach::End : Reach::Failed;
            space();
            if (stop && p_ >= stop) return p_ == stop ? Reach::Stop : Reach::Overshot;
        }
    }

    /// One picture, `"id": [records]`, at the cursor.
    bool picture(Pictures& into) {
        std::optional<std::string_view> key = plainString();
        if (!key) return false;
        std::optional<int> id = pictureIdFromKey(*key);
        if (!id || !eat(':') || !eat('[')) return false;
        // A repeated id replaces the earlier list when the parts are joined, as in the
        // general reader.
        std::vector<DrawingRecord>& records = into.list.emplace_back(*id, std::vector<DrawingRecord>{}).second;
        if (eat(']')) return true;
        // Room for every record at once: a list grown by doubling holds its old and new
        // copies together, and with one part per core those moments add up to more than
        // the drawing itself.
        records.reserve(recordsAhead());
        std::size_t index = 0;
        do {
            PartialRecord partial;
            if (!record(partial)) return false;
            DrawingRecord decoded;
            RecordOutcome outcome = finish(partial, decoded);
            if (outcome == RecordOutcome::Drawn) records.push_back(decoded);
            if (outcome == RecordOutcome::Wrong) {
                into.problems.note(indexed(indexed("drawData", static_cast<std::size_t>(*id)), index));
            }
            ++index;
        } while (eat(','));
        return eat(']');
    }

    /// How many records the list at the cursor holds, by its braces up to where it
    /// closes ("}]": a record's colour closes "]}"); an estimate, never read as more.
    std::size_t recordsAhead() const {
        const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
        const std::size_t close = rest.find("}]");
        const std::string_view list = rest.substr(0, close == std::string_view::npos ? rest.size() : close);
        return static_cast<std::size_t>(std::count(list.begin(), list.end(), '{'));
    }

    bool record(PartialRecord& partial) {
        if (!eat('{')) return false;
        if (eat('}')) return true;
        do {
            space();
            std::size_t field = writtenKey();
            if (field == kUnknownField) {
                std::optional<std::string_view> key = plainString();
                if (!key || !eat(':')) return false;
                field = fieldOf(*key);
            }
            space();
            if (field == kTypeField) {
                std::optional<std::string_view> name = plainString();
                if (!name) return false;
                partial.type = Found::Good;
                partial.typeName.assign(*name);
            } else if (field == kFillField) {
                if (!eat('[')) return false;
                for (std::size_t i = 0; i < 3; ++i) {
                    if (i > 0 && !eat(',')) return false;
                    space();
                    std::optional<double> component = number();
                    if (!component) return false;
                    partial.fillComponents[i] = *component;
                }
                if (!eat(']')) return false;
                const bool sound = std::all_of(partial.fillComponents.begin(), partial.fillComponents.end(),
                                               [](double c) { return c >= 0 && c <= 1; });
                partial.fill = sound ? Found::Good : Found::Wrong;
                partial.fillCount = 3;
            } else if (field < kNumberSlots) {
                std::optional<double> value = number();
                if (!value) return false;
                partial.numbers[field] = *value;
                partial.found[field] = Found::Good;
            } else {
                return false;
            }
        } while (eat(','));
        return eat('}');
    }

    static constexpr std::size_t kTypeField = kNumberSlots;
    static constexpr std::size_t kFillField = kNumberSlots + 1;
    static constexpr std::size_t kUnknownField = kNumberSlots + 2;

    /// The slot a record's key names (or kTypeField, kFillField, kUnknownField): told
    /// apart by length and ends, then checked whole.
    static std::size_t fieldOf(std::string_view key) {
        static constexpr std::array<std::string_view, kUnknownField> kNames{
            "x", "y", "radius", "startX", "startY", "endX", "endY", "strokeWidth", "type", "fill"};
        std::size_t guess = kUnknownField;
        switch (key.size()) {
            case 1: guess = key[0] == 'x' ? X : Y; break;
            case 4:
                guess = key[0] == 't' ? kTypeField : key[0] == 'f' ? kFillField : key[3] == 'X' ? EndX : EndY;
                break;
            case 6: guess = key[0] == 'r' ? Radius : key[5] == 'X' ? StartX : StartY; break;
            case 11: guess = StrokeWidth; break;
            default: return kUnknownField;
        }
        return key == kNames[guess] ? guess : kUnknownField;
    }

    /// A record key as the writer writes it (`"name":`), told by a letter or two and
    /// one comparison, and stepped over; kUnknownField, the cursor unmoved, for any
    /// other text (which the general path of record() then reads).
    std::size_t writtenKey() {
        constexpr std::ptrdiff_t kLongest = 16;
        if (end_ - p_ < kLongest) return kUnknownField;
        auto take = [this](const auto& text, std::size_t field) {
            constexpr std::size_t length = sizeof text - 1;
            if (std::memcmp(p_, text, length) != 0) return kUnknownField;
            p_ += length;
            return field;
        };
        switch (p_[1]) {
            case 'x': return take("\"x\":", X);
            case 'y': return take("\"y\":", Y);
            case 'r': return take("\"radius\":", Radius);
            case 't': return take("\"type\":", kTypeField);
            case 'f': return take("\"fill\":", kFillField);
            case 'e': return p_[4] == 'X' ? take("\"endX\":", EndX) : take("\"endY\":", EndY);
            case 's':
                if (p_[2] != 't' || p_[3] != 'a') return take("\"strokeWidth\":", StrokeWidth);
                return p_[6] == 'X' ? take("\"startX\":", StartX) : take("\"startY\":", StartY);
            default: return kUnknownField;
        }
    }

    /// Longer whole parts RapidJSON refuses as too big (and the general reader's
    /// conversion handles alone).
    static constexpr std::size_t kMostWholeDigits = 300;
    static constexpr int kLargestExponent = 308;
    /// Digits that always fit a std::uint64_t (and a std::int64_t).
    static constexpr std::size_t kExactDigits = 18;
    static constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
    static constexpr std::array<double, 23> kPowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr unsigned kRecentBits = 9;
    /// Parts of the pictures decoded side by side: at most this many, and about this
    /// long (a thread costs tens of microseconds; a megabyte takes about one millisecond).
    static constexpr std::size_t kMostParts = 8;
    static constexpr std::size_t kBytesPerPart = std::size_t{1} << 20;

    struct RecentNumber {
        std::uint64_t digits = 0;
        std::uint32_t shape = 0;  ///< the count of fraction digits and the sign; 0 for an empty slot
        double value = 0;
    };
    std::array<RecentNumber, std::size_t{1} << kRecentBits> recent_{};

    const char* start_;
    const char* p_;
    const char* end_;
};

}  // namespace

DecodedDocument readDocument(std::string_view text, std::size_t depthLimit, DrawingDecoding decoding) {
    // The deepest level inside "drawData": the file, pictures, records, a record, a fill.
    constexpr std::size_t kDrawingDepth = 5;
    std::optional<DrawingShortcut::Decoded> shortcut;
    if (decoding == DrawingDecoding::Shortcut && depthLimit >= kDrawingDepth) shortcut = DrawingShortcut(text).run();
    // The general reader then sees null in place of the drawing, which it takes from
    // the shortcut; offsets past it are moved back to the file's own.
    std::string rest;
    std::string_view general = text;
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
    Reader reader(out, depthLimit, shortcut ? &shortcut->drawings : nullptr, shortcut ? &shortcut->problems : nullptr);
    RapidEvents events(reader);
    rapidjson::Reader parser;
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
    auto fail = [&](std::string why) {
        DecodedDocument failed;
        failed.undecodable = std::move(why);
        return failed;
    };
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return fail("the file is empty");
    if (reader.tooDeep()) {
        return fail("it is " + engine::JsonError{.kind = engine::JsonError::Kind::TooDeep,
                                                 .byte = engine::offsetPastDepth(text, depthLimit)}
                                   .describe());
    }
    if (reader.error()) return fail("it is " + reader.error()->describe());
    if (reader.topType()) return fail(std::string("it holds a JSON ") + reader.topType() + ", not an object");
    if (!parsed || !reader.finished()) {
        return fail("it is " + engine::JsonError{.kind = engine::JsonError::Kind::Syntax, .byte = text.size()}.describe());
    }
    return out;
}

Problems applyDocument(DecodedDocument&& file, SavedState& state, const FieldContext& context) {
    Problems problems;
    for (const SavedField& field : savedFields()) {
        if (!field.read) {
            // "drawData": decoded while the file was read.
            if (file.drawData) {
                state.drawData = std::move(*file.drawData);
            } else {
                field.setFallback(state, context);
            }
            problems.append(file.drawingProblems);
            continue;
        }
        auto found = file.values.find(field.key);
        if (found == file.values.end() || found->second.is_null()) {
            field.setFallback(state, context);
        } else {
            field.read(state, found->second, context, problems);
        }
    }
    return problems;
}

}  // namespace app
