#pragma once
// A streaming JSON writer: appends compact JSON text to a string as it goes, with no
// document tree in between. Its output is byte for byte what nlohmann's dump(-1)
// gives for the same values, so files written by either read and compare the same.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class JsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    /// An object key; `name` is written as it is, so it must need no escaping (our
    /// keys are fixed names and decimal ids).
    void key(std::string_view name) {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        afterKey_ = true;
    }

    void boolean(bool value) {
        separate();
        out_ += value ? "true" : "false";
    }
    void integer(std::int64_t value);
    /// Whole values up to 2^53 as integers ("2", not "2.0"); others in the shortest
    /// form that reads back exactly; NaN and infinities as null, as nlohmann does.
    void number(double value);
    /// A text that needs no escaping (a fixed name), written as it is.
    void plainText(std::string_view value) {
        separate();
        out_ += '"';
        out_ += value;
        out_ += '"';
    }
    /// Escaped as nlohmann does; bytes that are not UTF-8 become U+FFFD.
    void text(const std::string& value);
    /// A value kept as it is (carried maps and lists).
    void value(const nlohmann::json& value);
    /// Text that is already JSON (a value written before and kept), as it is.
    void raw(std::string_view json) {
        separate();
        out_ += json;
    }
    /// Where the next byte goes (for a caller that caches what it wrote).
    std::size_t size() const { return out_.size(); }
    std::string_view since(std::size_t position) const { return std::string_view(out_).substr(position); }

    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

private:
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) out_ += ',';
            first_.back() = 0;
        }
    }
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_.push_back(1);
    }
    void close(char bracket) {
        out_ += bracket;
        first_.pop_back();
    }

    /// Recently written fractional numbers and their text: a drawing repeats each point
    /// (a segment's end, the dot on it, the next segment's start), and formatting a
    /// double is most of the cost of a save.
    struct RecentNumber {
        std::uint64_t bits = 0;
        std::uint8_t length = 0;  ///< 0: empty
        char text[31] = {};
    };
    std::array<RecentNumber, 16> recent_{};

    std::string out_;
    std::vector<char> first_;  ///< per open container: nothing written into it yet
    bool afterKey_ = false;
};

}  // namespace app

// Why a writer of our own: data.json with long drawings runs to tens of megabytes,
// and building a nlohmann tree to dump it cost more than writing it to disk. Values
// without a fixed shape (the carried maps) still go through nlohmann's dump.
//
//     app::JsonWriter out;
//     out.beginObject();
//     out.key("sessions");
//     out.integer(3);
//     out.endObject();         // out.str() == R"({"sessions":3})"
