/*
 * Turns JSON text into a value tree or a typed error, with nesting bounded while the tree is still
 * being built. parseJson lets nlohmann's SAX parser drive a JsonValueBuilder, whose scalar events
 * go through put() and whose brackets go through open() and close(). The builder keeps a stack of
 * pointers to the containers still open, so building does not recurse. An event that returns false
 * stops the parser, and parseJson then reads the builder's flags to choose between an error and
 * the value. The depth-limited copy is separate and works on values that already exist.
 */
#include "engine/core/json.h"

#include <utility>

namespace engine {

std::string JsonError::describe() const {
    const std::string at = std::to_string(byte);
    switch (kind) {
        case Kind::Syntax: return "not valid JSON (error at byte " + at + ")";
        case Kind::TooDeep:
            return "nested deeper than " + std::to_string(kJsonDepthLimit) + " levels (at byte " + at + ")";
        case Kind::NumberOutOfRange: return "not valid JSON: a number out of range (at byte " + at + ")";
    }
    return "not valid JSON";
}

JsonValueBuilder::JsonValueBuilder(std::size_t depthLimit, std::size_t outerDepth)
    : depthLimit_(depthLimit), outerDepth_(outerDepth) {}

// Places a finished value where the document currently stands: as the root, at the end of the open
// array, or in the slot of the latest key. A scalar at the top level completes the document at
// once.
bool JsonValueBuilder::put(json value) {
    if (open_.empty()) {
        root_ = std::move(value);
        done_ = true;
        return true;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
        parent.push_back(std::move(value));
    } else {
        // key() has already made the slot; it is the last one written to.
        *pendingSlot_ = std::move(value);
    }
    return true;
}

bool JsonValueBuilder::null() { return put(nullptr); }
bool JsonValueBuilder::boolean(bool value) { return put(value); }
bool JsonValueBuilder::number_integer(json::number_integer_t value) { return put(value); }
bool JsonValueBuilder::number_unsigned(json::number_unsigned_t value) { return put(value); }
bool JsonValueBuilder::number_float(json::number_float_t value, const json::string_t&) { return put(value); }
bool JsonValueBuilder::string(json::string_t& value) { return put(std::move(value)); }
bool JsonValueBuilder::binary(json::binary_t& value) { return put(json::binary(std::move(value))); }

bool JsonValueBuilder::start_object(std::size_t) { return open(json::object()); }
bool JsonValueBuilder::start_array(std::size_t) { return open(json::array()); }

// Counts the new container before storing it: with a limit of 2 and no outer levels, the third
// bracket of "[[[" gives 0 + 2 + 1 = 3 and is refused.
bool JsonValueBuilder::open(json container) {
    if (outerDepth_ + open_.size() + 1 > depthLimit_) {
        tooDeep_ = true;
        return false;
    }
    json* slot = nullptr;
    if (open_.empty()) {
        root_ = std::move(container);
        slot = &root_;
    } else if (open_.back()->is_array()) {
        open_.back()->push_back(std::move(container));
        slot = &open_.back()->back();
    } else {
        *pendingSlot_ = std::move(container);
        slot = pendingSlot_;
    }
    // The stacked pointers stay valid because only the innermost container grows while its
    // ancestors wait. The first one points at root_ itself, so the builder must stay in place
    // until that container closes.
    open_.push_back(slot);
    return true;
}

bool JsonValueBuilder::key(json::string_t& value) {
    // A repeated key yields the existing slot, so the last value wins: {"a":1,"a":2} ends with a =
    // 2.
    pendingSlot_ = &(*open_.back())[std::move(value)];
    return true;
}

bool JsonValueBuilder::end_object() { return close(); }
bool JsonValueBuilder::end_array() { return close(); }

bool JsonValueBuilder::close() {
    open_.pop_back();
    if (open_.empty()) done_ = true;
    return true;
}

bool JsonValueBuilder::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
    // nlohmann reports an overflowing number (1e400) as out_of_range 406; every other
    // id is a syntax error. Positions count characters read, one past the fault.
    JsonError::Kind kind = error.id == 406 ? JsonError::Kind::NumberOutOfRange : JsonError::Kind::Syntax;
    // The guard keeps position 0 from wrapping round, as the type is unsigned.
    error_ = JsonError{.kind = kind, .byte = position > 0 ? position - 1 : 0};
    return false;
}

std::size_t offsetPastDepth(std::string_view text, std::size_t depthLimit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 1, the text ["[",[ gives 5: the bracket at byte 2 is inside a string
            // and does not count.
            if (++depth > depthLimit) return i;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return text.size();
}

JsonParse parseJson(std::string_view text, std::size_t depthLimit) {
    JsonValueBuilder builder(depthLimit);
    try {
        nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
    } catch (const nlohmann::json::exception&) {
        // The SAX parser reports through parse_error; this is for anything it throws
        // on its own (an allocation failure is not caught: that is not bad input).
        return JsonError{.kind = JsonError::Kind::Syntax, .byte = 0};
    }
    // A refusal by open() stops the parser without a parse_error event and records no position, so
    // the text is scanned again to find the byte.
    if (builder.tooDeep()) return JsonError{.kind = JsonError::Kind::TooDeep, .byte = offsetPastDepth(text, depthLimit)};
    if (builder.error()) return *builder.error();
    if (!builder.done()) return JsonError{.kind = JsonError::Kind::Syntax, .byte = text.size()};
    return builder.take();
}

namespace {

nlohmann::json limitedCopy(const nlohmann::json& value, std::size_t levelsLeft) {
    // Scalars are returned before the level check, so they survive at the cut: [1,[2]] limited to
    // one level becomes [1,"…"]. With zero levels, a container is itself replaced, even an empty
    // one.
    if (!value.is_structured()) return value;
    if (levelsLeft == 0) return "\u2026";
    nlohmann::json copy = value.is_object() ? nlohmann::json::object() : nlohmann::json::array();
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) copy[key] = limitedCopy(item, levelsLeft - 1);
    } else {
        for (const auto& item : value) copy.push_back(limitedCopy(item, levelsLeft - 1));
    }
    return copy;
}

}  // namespace

nlohmann::json depthLimitedCopy(const nlohmann::json& value, std::size_t depthLimit) {
    return limitedCopy(value, depthLimit);
}

}  // namespace engine
