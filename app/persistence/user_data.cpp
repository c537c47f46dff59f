#include "app/persistence/user_data.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "app/persistence/document_reader.h"
#include "app/persistence/json_writer.h"
#include "app/persistence/saved_fields.h"
#include "engine/core/json.h"

namespace app {
namespace {

using nlohmann::json;

constexpr const char* kFileName = "data.json";
constexpr std::string_view kBrokenPrefix = "data.json.broken-";
constexpr std::size_t kBrokenFilesKept = 3;

/// The seconds in a "data.json.broken-<seconds>[-n]" name, for sorting; absent for other names.
std::optional<std::pair<std::int64_t, int>> brokenFileOrder(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind(kBrokenPrefix, 0) != 0) return std::nullopt;
    std::int64_t seconds = 0;
    int counter = 0;
    const char* begin = name.data() + kBrokenPrefix.size();
    const char* end = name.data() + name.size();
    // "data.json.broken-1700000000-2" gives {1700000000, 2}. Without a suffix the counter stays 0,
    // so that file sorts as older than "-2" of the same second. Digits too large for 64 bits make
    // the name foreign.
    auto [stop, error] = std::from_chars(begin, end, seconds);
    if (error != std::errc() || stop == begin) return std::nullopt;
    if (stop != end) {
        if (*stop != '-') return std::nullopt;
        auto [after, counterError] = std::from_chars(stop + 1, end, counter);
        // The counter must reach the end of the name: "...-2.bak" is rejected, and so the clean-up
        // in keepBrokenFile() leaves it alone.
        if (counterError != std::errc() || after != end) return std::nullopt;
    }
    return std::pair{seconds, counter};
}

/// The file's text for `saved`, on any thread: it reads nothing else. `lastSize` sizes
/// the text and learns its size for the next one.
std::string textOf(const SavedState& saved, double secondsThisSession, std::atomic<std::size_t>& lastSize) {
    // Writing a field reads only the session's seconds of the context.
    static const std::vector<CatalogueEntry> kNoLevels;
    const FieldContext context{.configuredLevels = kNoLevels, .secondsThisSession = secondsThisSession};
    JsonWriter out;
    // The file rarely shrinks much between saves; growing a 20 MB string by doubling
    // would copy it several times.
    const std::size_t last = lastSize.load();
    out.reserve(last + last / 8);
    out.beginObject();
    for (const SavedField& field : savedFields()) field.write(saved, out, context);
    out.endObject();
    lastSize.store(out.size());
    return out.take();
}

}  // namespace

UserData::UserData(GlobalState& state, const engine::Files& files, engine::FileWriter& writer,
                   const engine::Clock& clock, std::vector<CatalogueEntry> configuredLevels,
                   std::function<void(const std::string&)> warn)
    : state_(state),
      files_(files),
      writer_(writer),
      clock_(clock),
      configuredLevels_(std::move(configuredLevels)),
      warn_(std::move(warn)),
      identifiers_(static_cast<std::uint64_t>(std::llround(clock.epochSeconds() * 10000.0))) {}

// Built anew for each use because the clock moves on: with a session stamp of 1000 and a clock at
// 1090, secondsThisSession is 90. The context refers to configuredLevels_ and captures this, so it
// must not outlive the object.
FieldContext UserData::fieldContext() const {
    return FieldContext{
        .configuredLevels = configuredLevels_,
        .nowSeconds = clock_.epochWholeSeconds(),
        .secondsThisSession = static_cast<double>(clock_.epochWholeSeconds() - state_.sessionTimeStamp),
        .newIdentifier = [this] { return newIdentifier(); },
    };
}

// The defaults must come before load(): a missing file is written from them, and an undecodable
// one leaves them in force.
void UserData::init() {
    const FieldContext context = fieldContext();
    for (const SavedField& field : savedFields()) field.setDefault(state_, context);
    state_.scrollPositionX = 0;
    state_.scrollPositionY = 0;
    load();
}

void UserData::load() {
    auto file = files_.path(engine::Folder::Documents, kFileName);
    std::optional<std::string> text = file ? engine::readWholeFile(*file, kLargestFile) : std::nullopt;
    if (!text) {
        std::error_code ignored;
        if (file && std::filesystem::symlink_status(*file, ignored).type() == std::filesystem::file_type::not_found) {
            refuseSaves_ = false;
            save();
        } else {
            // It exists but cannot be read (Files has said why): it may still hold
            // everything the child made, so nothing may be written over it.
            refuseSaves_ = true;
        }
        return;
    }

    engine::Result<DecodedDocument> decoded = readDocument(*text);
    text.reset();  // decoded, the text is only memory: the records stand on their own
    if (!decoded) {
        auto kept = keepBrokenFile();
        refuseSaves_ = !kept;
        std::string fate = kept ? "; the file is kept as '" + *kept + "'"
                                : "; it could not be moved aside, so it will not be overwritten";
        if (warn_) warn_(std::string(kFileName) + ": " + decoded.error() + "; using defaults" + fate);
        return;
    }
    refuseSaves_ = false;

    Problems problems = applyDocument(std::move(decoded).value(), state_, fieldContext());
    std::string warning = problems.warning(kFileName);
    if (!warning.empty() && warn_) warn_(warning);
}

std::optional<std::string> UserData::keepBrokenFile() {
    const std::filesystem::path& folder = files_.folder(engine::Folder::Documents);
    const std::string stamp = std::to_string(clock_.epochWholeSeconds());
    std::string name = std::string(kBrokenPrefix) + stamp;
    std::error_code error;
    for (int counter = 2; std::filesystem::exists(folder / name, error) && counter < 100; ++counter) {
        name = std::string(kBrokenPrefix) + stamp + "-" + std::to_string(counter);
    }
    engine::renameFile(folder / kFileName, folder / name, error);
    if (error) {
        if (warn_) warn_(std::string("cannot move the unreadable ") + kFileName + " aside: " + error.message());
        return std::nullopt;
    }

    // Only the newest few: a file broken at every launch must not fill the device.
    std::vector<std::pair<std::pair<std::int64_t, int>, std::filesystem::path>> broken;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        auto order = brokenFileOrder(entry.path().filename().string());
        if (order && entry.is_regular_file(error)) broken.emplace_back(*order, entry.path());
    }
    std::sort(broken.begin(), broken.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = kBrokenFilesKept; i < broken.size(); ++i) engine::removeFile(broken[i].second, error);
    return (folder / name).string();
}

bool UserData::save() {
    // Shared: should another job's listener throw during the flush, this one is told later.
    auto outcome = std::make_shared<engine::WriteOutcome>(engine::WriteOutcome::Failed);
    if (!saveInBackground([outcome](engine::WriteOutcome done) { *outcome = done; })) return false;
    writer_.flush();
    return *outcome == engine::WriteOutcome::Written;
}

engine::WriteTicket UserData::saveInBackground(std::function<void(engine::WriteOutcome)> done) {
    if (refuseSaves_) {
        if (!refusalLogged_ && warn_) {
            warn_(std::string("not saving: ") + kFileName +
                  " exists but could not be read at start-up, and writing would replace it");
        }
        refusalLogged_ = true;
        return {};
    }
    auto file = files_.path(engine::Folder::Documents, kFileName);
    if (!file) return {};
    // The frame only copies what is saved (1.3 ms for a file of 17 MB, against 23 ms to
    // serialise it); the writer's thread makes the text from the copy and writes it. A
    // failed write is logged by the writer, and the old file is untouched.
    auto snapshot = std::make_shared<const SavedState>(state_);
    const double secondsThisSession = fieldContext().secondsThisSession;
    return writer_.write({.file = *file,
                          .content = [snapshot, secondsThisSession, sizes = lastTextSize_]() mutable
                          -> engine::Result<std::string> {
                              std::string made = textOf(*snapshot, secondsThisSession, *sizes);
                              snapshot.reset();  // only the text is kept while it is written
                              return made;
                          },
                          .done = std::move(done)});
}

std::string UserData::text() const { return textOf(state_, fieldContext().secondsThisSession, *lastTextSize_); }

json UserData::document() const {
    // Our own text: whatever the globals hold, however deep (the builder does not recurse).
    return engine::parseJson(text(), std::numeric_limits<std::size_t>::max()).value_or(json());
}

json UserData::documentWithoutDrawings() const {
    const FieldContext context = fieldContext();
    JsonWriter out;
    out.beginObject();
    for (const SavedField& field : savedFields()) {
        if (field.key != "drawData") field.write(state_, out, context);
    }
    out.endObject();
    return engine::parseJson(out.take(), std::numeric_limits<std::size_t>::max()).value_or(json());
}

void UserData::writeDrawingsForDump(std::ostream& out, int indent) const {
    const std::string outer(static_cast<std::size_t>(std::max(0, indent)), ' ');
    // nlohmann keeps an object's keys in text order: "1", "10", "11", ... "2".
    std::vector<std::pair<std::string, const std::vector<DrawingRecord>*>> pictures;
    for (const auto& [id, records] : state_.drawData) pictures.emplace_back(std::to_string(id), &records);
    std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (pictures.empty()) {
        out << "{}";
        return;
    }
    out << "{\n";
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        out << outer << "  " << json(pictures[p].first).dump() << ": ";
        const std::vector<DrawingRecord>& records = *pictures[p].second;
        if (records.empty()) {
            out << "[]";
        } else {
            out << "[\n";
            for (std::size_t i = 0; i < records.size(); ++i) {
                // The record as the file has it, laid out as the dump lays out a tree.
                JsonWriter one;
                writeRecord(one, records[i]);
                std::string text = engine::parseJson(one.take()).value_or(json()).dump(2);
                out << outer << "    ";
                for (char c : text) {
                    out << c;
                    if (c == '\n') out << outer << "    ";
                }
                out << (i + 1 < records.size() ? ",\n" : "\n");
            }
            out << outer << "  ]";
        }
        out << (p + 1 < pictures.size() ? ",\n" : "\n");
    }
    out << outer << "}";
}

// Two 64-bit draws fill the 16 bytes, lowest byte first. The generator is mutable, so this can be
// const and serve the callback in fieldContext().
std::string UserData::newIdentifier() const {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t bits = identifiers_();
        for (std::size_t i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    // The masks keep the random low bits and fix the rest: 0xab becomes 0x4b here, and 0xff
    // becomes 0xbf in the next line.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace app
