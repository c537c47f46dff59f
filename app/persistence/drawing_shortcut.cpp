#include "app/persistence/drawing_shortcut.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>

#include "app/persistence/json_numbers.h"
#include "app/persistence/partial_record.h"

namespace app::reading {
namespace {

/// "drawData" decoded straight from the text, for files in the shape the writer gives
/// them: an object of picture ids holding lists of records whose keys are known, whose
/// numbers are numbers and whose fill is three numbers. It gives up (nullopt) at
/// anything else, however harmless, and the general reader then decodes the whole
/// file; so it only has to agree with that reader on what it accepts. Records are
/// judged by the same finish() and noted under the same names.
class DrawingShortcut {
public:
    using Decoded = DecodedDrawing;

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
                    std::optional<double> component = numbers_.read(p_, end_);
                    if (!component) return false;
                    partial.fillComponents[i] = *component;
                }
                if (!eat(']')) return false;
                const bool sound = std::all_of(partial.fillComponents.begin(), partial.fillComponents.end(),
                                               [](double c) { return c >= 0 && c <= 1; });
                partial.fill = sound ? Found::Good : Found::Wrong;
                partial.fillCount = 3;
            } else if (field < kNumberSlots) {
                std::optional<double> value = numbers_.read(p_, end_);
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

    /// Parts of the pictures decoded side by side: at most this many, and about this
    /// long (a thread costs tens of microseconds; a megabyte takes about one millisecond).
    static constexpr std::size_t kMostParts = 8;
    static constexpr std::size_t kBytesPerPart = std::size_t{1} << 20;


    JsonNumberReader numbers_;

    const char* start_;
    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<DecodedDrawing> decodeDrawingShortcut(std::string_view text) { return DrawingShortcut(text).run(); }

}  // namespace app::reading
