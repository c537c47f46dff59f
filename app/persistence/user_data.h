#pragma once
// Everything the app remembers between launches, kept in "data.json" in the
// documents folder: settings, launch/session/play-time counters, the picture
// catalogue, every picture's fills and drawing, and the install's identifier. The
// values themselves live in GlobalState under the same names (key "uuid" is the
// global `UUID`); this class only copies them between the file and the globals.

#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/shell/global_state.h"
#include "engine/core/clock.h"
#include "engine/sys/files.h"

namespace app {

class UserData {
public:
    /// `state`, `files` and `clock` are borrowed and must outlive this object.
    /// `configuredLevels`: the catalogue of the game configuration; `warn` receives one
    /// line per problem (wired to the app logger's warning level by start-up).
    /// Seeds the identifier generator from the clock (seconds with fraction × 10000).
    UserData(GlobalState& state, const engine::Files& files, const engine::Clock& clock,
             std::vector<CatalogueEntry> configuredLevels, std::function<void(const std::string&)> warn);

    /// Sets every persisted default (and the scroll position), draws a new `UUID`, then load().
    void init();
    /// data.json → globals. A missing file is written at once with what the globals
    /// hold; a file that is not a JSON object leaves the globals as they are.
    void load();
    /// Globals → data.json, replaced atomically; a failed write is skipped (the engine
    /// logs it) and the next save tries again. Play time is added to the written
    /// counters only, so repeated saves never count a second twice.
    void save();
    /// The object save() would write now (play time included).
    nlohmann::json document() const;

private:
    std::string newIdentifier();

    GlobalState& state_;
    const engine::Files& files_;
    const engine::Clock& clock_;
    std::vector<CatalogueEntry> configuredLevels_;
    std::function<void(const std::string&)> warn_;
    std::mt19937_64 identifiers_;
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
//                          "strokeWidth": 10, "fill": [0, 0, 0]}]}}
// Older files may hold such a map as an array indexed by id, element 0 being id 1 and
// null where a picture has no entry; load() accepts both. Drawing records of other
// types are dropped without a word, as the free drawing ignores them.
//
// Bad values never fail a load: a value of the wrong kind falls back for that field,
// that fill (white, as an uncoloured frame) or that record (dropped) alone, and one
// warning per load names them all; a file that is not a JSON object keeps the
// defaults and is overwritten whole by the next save. JSON null counts as absent, and
// an empty [] or {} stands for an empty map or list alike (older writers mixed them).
//
//     app::UserData userData(state, files, clock, gameConfig.levels,
//                            [&](const std::string& line) { logger.warning("App", line); });
//     userData.init();          // once, at start-up
//     ...
//     userData.save();          // on suspend, when a picture closes, ...
