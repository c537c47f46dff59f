#pragma once
// The rotation state of the promoted app, kept in "promodata.json" in the documents
// folder: `promoLastGame`, `promoLastLaunch` and `promoFrequency`. The values live in
// the global state under the same names; this class copies them to and from the file.

#include <nlohmann/json.hpp>

#include "app/shell/global_state.h"
#include "app/shell/logger.h"
#include "engine/sys/files.h"

namespace app {

class PromoData {
public:
    static constexpr const char* kFileName = "promodata.json";

    /// All three are borrowed and must outlive this object.
    PromoData(GlobalState& state, const engine::Files& files, const Logger& logger);

    /// Sets the defaults (0, 1, 1), then load().
    void init();
    /// File → globals, each field on its own (a missing or mistyped one keeps its
    /// default). A file that does not decode leaves the globals and the file as they
    /// are; a missing file is written with what the globals hold.
    void load();
    /// Globals → file, replaced whole; a failed write is skipped.
    void save();
    /// The object save() writes.
    nlohmann::json document() const;

private:
    GlobalState& state_;
    const engine::Files& files_;
    const Logger& logger_;
};

/// The day number a `promoLastLaunch` value stands for: a number as it is, two-digit
/// text ("07") by its numeric value; absent for anything else.
std::optional<double> promoDayNumber(const nlohmann::json& value);

}  // namespace app

// Why the last launch keeps its two forms: a fetch stores the day as two-digit text
// and a fallback to the resource copy stores the number 100; files written by either
// are read back as they are, and every comparison goes through promoDayNumber.
//
//     PromoData data(state, files, logger);
//     data.init();                 // once per start, by the promo loader
//     state.promoLastGame = 2;
//     data.save();
