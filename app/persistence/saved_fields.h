#pragma once
// The one description of every field of data.json: its key, the global it lives in,
// its default (first launch), its fallback (a file without the key), how a value is
// read and how it is written. First launch, load and save all walk this table.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/persistence/json_writer.h"
#include "app/shell/global_state.h"

namespace app {

/// The names of values of the wrong kind met during one load, for its one warning.
class Problems {
public:
    void note(std::string name) { names_.push_back(std::move(name)); }
    bool empty() const { return names_.empty(); }
    void append(const Problems& other) { names_.insert(names_.end(), other.names_.begin(), other.names_.end()); }
    /// "data.json: wrong types for sessions, fillData[3][2]; using fallbacks", or empty.
    std::string warning(std::string_view fileName) const;

private:
    std::vector<std::string> names_;
};

/// What the defaults and fallbacks depend on besides the globals.
struct FieldContext {
    const std::vector<CatalogueEntry>& configuredLevels;
    std::int64_t nowSeconds = 0;                 ///< whole seconds since the epoch
    double secondsThisSession = 0;               ///< added to the play-time counters on save
    std::function<std::string()> newIdentifier;  ///< a new random `uuid`
};

struct SavedField {
    std::string_view key;
    /// Before the file is read (and what a first launch writes).
    std::function<void(SavedState&, const FieldContext&)> setDefault;
    /// When the file lacks the key, holds null, or holds a value of the wrong kind.
    std::function<void(SavedState&, const FieldContext&)> setFallback;
    /// A present value; notes what is of the wrong kind and falls back for it. Empty for
    /// "drawData", which the streaming reader decodes as it goes (document_reader.h).
    std::function<void(SavedState&, const nlohmann::json&, const FieldContext&, Problems&)> read;
    /// Writes key and value, or nothing when the global is absent.
    std::function<void(const SavedState&, JsonWriter&, const FieldContext&)> write;
};

/// Every saved field, sorted by key (the order in which the file lists them).
const std::vector<SavedField>& savedFields();

/// The table entry for `key`; nullptr for keys the file does not keep.
const SavedField* savedField(std::string_view key);

/// Decoders and encoders shared with the streaming reader and the tests.
std::optional<engine::Color> colorFrom(const nlohmann::json& value);
void writeColor(JsonWriter& out, const engine::Color& colour);
void writeRecord(JsonWriter& out, const DrawingRecord& record);
/// A picture id written as an object key ("17"); absent for anything else.
std::optional<int> pictureIdFromKey(std::string_view key);
/// A drawing record's numbers are sane: finite, coordinates within ±1e6 content units,
/// sizes from 0 to 10,000.
bool plausible(const DrawingRecord& record);

}  // namespace app

// Why a table of functions: each field used to be spelt out four times (the struct's
// initialiser, init, load with its fallback, the writer) and the copies drifted
// apart. One row per field keeps key, default, fallback, reading and writing side by
// side; the rows are built from a few shapes (plain value, optional value, kept
// JSON), and the odd ones (the catalogue, fills, drawings, play time) are spelt out.
//
//     for (const app::SavedField& field : app::savedFields()) field.setDefault(state, context);
