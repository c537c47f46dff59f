#pragma once
// Everything the app remembers between launches, kept in "data.json" in the
// documents folder: settings, launch/session/play-time counters, the picture
// catalogue, every picture's fills and drawing, and the install's identifier. The
// values themselves live in the state table's SavedState under the same names (key
// "uuid" is the field `UUID`); this class only copies them between the file and there.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/persistence/saved_fields.h"
#include "app/shell/global_state.h"
#include "engine/core/clock.h"
#include "engine/sys/file_writer.h"
#include "engine/sys/files.h"

namespace app {

class UserData {
public:
    /// `state`, `files`, `writer` and `clock` are borrowed and must outlive this object.
    /// `configuredLevels`: the catalogue of the game configuration; `warn` receives one
    /// line per problem (wired to the app logger's warning level by start-up).
    /// Seeds the identifier generator from the clock (seconds with fraction × 10000).
    UserData(GlobalState& state, const engine::Files& files, engine::FileWriter& writer, const engine::Clock& clock,
             std::vector<CatalogueEntry> configuredLevels, std::function<void(const std::string&)> warn);

    /// Sets every persisted default (and the scroll position), draws a new `UUID`, then load().
    void init();
    /// data.json → globals. A missing file is written at once with what the globals
    /// hold. A file that is not a JSON object leaves the globals as they are and is
    /// moved aside as "data.json.broken-<seconds>" (the newest three are kept). A file
    /// that exists but cannot be read (no permission, not a regular file, too large)
    /// blocks every save until a later load succeeds.
    void load();
    /// Globals → data.json, replaced atomically; a failed write is skipped (the engine
    /// logs it) and the next save tries again. Play time is added to the written
    /// counters only, so repeated saves never count a second twice. Waits for the
    /// writer, earlier jobs included: true when the file now holds what the globals hold.
    bool save();
    /// As save(), but the frame only copies what is saved: the writer's thread makes the
    /// text from the copy and writes it while the frame goes on; `done` hears on the frame
    /// thread what became of it. An empty ticket (and no `done`) when saves are refused.
    /// Later jobs may follow the ticket.
    engine::WriteTicket saveInBackground(std::function<void(engine::WriteOutcome)> done = {});
    /// The text save() would write now (play time included).
    std::string text() const;
    /// The same as a JSON object (for the state dump).
    nlohmann::json document() const;
    /// As document(), without "drawData": the state dump streams that one.
    nlohmann::json documentWithoutDrawings() const;
    /// "drawData" as the state dump prints it (nlohmann's two-space layout, keys in its
    /// order), record by record: a long drawing is never a tree. `indent`: the spaces
    /// before its closing brace.
    void writeDrawingsForDump(std::ostream& out, int indent) const;

    /// Files larger than this are not read (256 MB; a long drawing is tens of MB).
    static constexpr std::size_t kLargestFile = engine::kLargestWholeFile;

private:
    std::string newIdentifier() const;
    FieldContext fieldContext() const;
    /// Moves an undecodable data.json aside; the new name, or absent when that failed.
    std::optional<std::string> keepBrokenFile();

    /// Set while the file on disk may hold work that was not loaded.
    bool refuseSaves_ = false;
    /// Of the last text made, to size the next; shared with texts made on the writer's thread.
    std::shared_ptr<std::atomic<std::size_t>> lastTextSize_ = std::make_shared<std::atomic<std::size_t>>(0);
    bool refusalLogged_ = false;

    GlobalState& state_;
    const engine::Files& files_;
    engine::FileWriter& writer_;
    const engine::Clock& clock_;
    std::vector<CatalogueEntry> configuredLevels_;
    std::function<void(const std::string&)> warn_;
    // Drawing an identifier changes nothing the store describes; fieldContext() is const
    // and hands out a way to draw one.
    mutable std::mt19937_64 identifiers_;
};

}  // namespace app

// Why it is shaped this way: start-up, the board, the settings scene and the
// language selector all read and write the globals directly; only the moments of
// loading and saving belong here, so the store has no state of its own beyond the
// identifier generator.
//
// File shapes. Maps keyed by picture id (`fillData`, `drawData`) are written as an
// object keyed by the id in decimal:
//     {"fillData": {"17": [[1, 0, 0], [0.4, 0.4, 0.4]]},
//      "drawData": {"6": [{"type": "circle", "x": 10, "y": 20, "radius": 5, "fill": [0, 0, 0]},
//                         {"type": "line", "startX": 10, "startY": 20, "endX": 30, "endY": 20,
//                          "strokeWidth": 10, "fill": [0, 0, 0]}]},
//      "drawBox": {"6": {"x0": 71, "x1": 497, "y0": 56, "y1": 312}}}
// `drawBox` (the picture box each drawing was drawn in) is newer than the rest: a file
// without it, or without a picture's entry, was drawn in the box of the day.
// Older files may hold such a map as an array indexed by id, element 0 being id 1 and
// null where a picture has no entry; load() accepts both. Drawing records of other
// types are dropped without a word, as the free drawing ignores them.
//
// Bad values never fail a load: a value of the wrong kind falls back for that field,
// that fill (white, as an uncoloured frame) or that record (dropped; also records
// with absurd numbers) alone, and one warning per load names them all. A file that
// is not a JSON object (or nests deeper than 256 levels) keeps the defaults and is
// moved aside, never overwritten. JSON null counts as absent, and an empty [] or {}
// stands for an empty map or list alike (older writers mixed them).
//
// The file is written by a streaming writer and read by a SAX reader that decodes
// drawing records as they arrive: a file of 180,000 records never exists as a
// document tree. The order of keys is nlohmann's (sorted), so files written before
// the streaming writer come back out byte for byte the same.
//
//     app::UserData userData(state, files, engine.writer(), clock, gameConfig.levels,
//                            [&](const std::string& line) { logger.warning("App", line); });
//     userData.init();              // once, at start-up
//     ...
//     userData.save();              // on suspend, when the settings close, ...
//     userData.saveInBackground();  // two seconds after a fill: no frame waits for the disk
