#pragma once
// Reading JSON that comes from outside (a file, a download) without letting the
// document decide how deep the program recurses or which exception escapes. Every
// JSON reader of the engine and the app parses through here.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

/// Deeper documents are refused: no real file of ours nests more than a handful of
/// levels, and copying, printing or freeing a value recurses once per level.
constexpr std::size_t kJsonDepthLimit = 256;

/// Why a text did not decode.
struct JsonError {
    enum class Kind { Syntax, TooDeep, NumberOutOfRange } kind = Kind::Syntax;
    std::size_t byte = 0;  ///< offset into the text where decoding stopped

    /// "not valid JSON (error at byte 12)", "nested deeper than 256 levels (at byte 300)", ...
    /// Never quotes the text itself: it may hold secrets.
    std::string describe() const;
};

/// The parsed value, or why the text is none.
using JsonParse = Result<nlohmann::json, JsonError>;

/// Parses `text` as one JSON value, refusing nesting deeper than `depthLimit`; never
/// throws for any input.
JsonParse parseJson(std::string_view text, std::size_t depthLimit = kJsonDepthLimit);

/// A copy of `value` in which everything nested deeper than `depthLimit` levels is
/// replaced by the text "…" (for diagnostics that print values made elsewhere).
nlohmann::json depthLimitedCopy(const nlohmann::json& value, std::size_t depthLimit);

/// Builds a value from nlohmann SAX events with the depth limit; a streaming reader
/// hands the parts of its document that it keeps as they are to one of these.
class JsonValueBuilder {
public:
    using json = nlohmann::json;
    /// `depthLimit` counts from the value built, `outerDepth` are the levels above it.
    explicit JsonValueBuilder(std::size_t depthLimit = kJsonDepthLimit, std::size_t outerDepth = 0);

    bool null();
    bool boolean(bool value);
    bool number_integer(json::number_integer_t value);
    bool number_unsigned(json::number_unsigned_t value);
    bool number_float(json::number_float_t value, const json::string_t& text);
    bool string(json::string_t& value);
    bool binary(json::binary_t& value);
    bool start_object(std::size_t elements);
    bool key(json::string_t& value);
    bool end_object();
    bool start_array(std::size_t elements);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& error);

    /// True once one whole value has been built.
    bool done() const { return done_; }
    /// True when the limit was passed (the events then return false).
    bool tooDeep() const { return tooDeep_; }
    /// Set after a parse_error event.
    const std::optional<JsonError>& error() const { return error_; }
    json take() { return std::move(root_); }

private:
    bool put(json value);
    bool open(json container);
    bool close();

    std::size_t depthLimit_;
    std::size_t outerDepth_;
    json root_;
    std::vector<json*> open_;
    json* pendingSlot_ = nullptr;  ///< the member that the last key() made
    bool done_ = false;
    bool tooDeep_ = false;
    std::optional<JsonError> error_;
};

/// The byte offset of the first bracket that opens level `depthLimit + 1` of `text`
/// (for the message of a refused document); the text's size when there is none.
std::size_t offsetPastDepth(std::string_view text, std::size_t depthLimit);

}  // namespace engine

// Why a hand-written SAX builder rather than json::parse: nlohmann's parser has no
// depth limit, and a 70,000-level document then overflows the stack wherever the
// value is copied or printed; its exceptions also come in several kinds (parse
// errors, "number overflow" as out_of_range), which every caller had to remember.
// Here one call gives a value or a JsonError with a byte offset.
//
//     engine::JsonParse parsed = engine::parseJson(text);
//     if (!parsed) log::warning("text", "fonts.json is " + parsed.failure().describe());
//     else use(parsed.value());
