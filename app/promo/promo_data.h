#pragma once
// The rotation state of the promoted app, kept in "promodata.json" in the documents
// folder: `promoLastGame`, `promoLastLaunch` and `promoFrequency`. This class owns
// them (rotation()) and copies them to and from the file.

#include <nlohmann/json.hpp>

#include <cstdint>

#include "app/shell/logger.h"
#include "engine/sys/files.h"

namespace app {

/// The rotation state, as promodata.json holds it.
struct PromoRotation {
    std::int64_t promoLastGame = 0;  ///< 1-based index into the rotation list; 0 before the first step
    nlohmann::json promoLastLaunch = 1;  ///< day of the month: a number, or two-digit text after a fetch
    double promoFrequency = 1;           ///< days between fetches
};

class PromoData {
public:
    static constexpr const char* kFileName = "promodata.json";

    /// Both are borrowed and must outlive this object.
    PromoData(const engine::Files& files, const Logger& logger);

    /// Sets the defaults (0, 1, 1), then load().
    void init();
    /// File → rotation(), each field on its own (a missing or mistyped one keeps its
    /// default). A file that does not decode leaves the state and the file as they
    /// are; a missing file is written with what the state holds.
    void load();
    /// rotation() → file, replaced whole; a failed write is skipped.
    void save();
    /// The object save() writes.
    nlohmann::json document() const;
    /// The state in force; the promo selection steps it, the loader stamps the fetch day.
    PromoRotation& rotation() { return rotation_; }
    const PromoRotation& rotation() const { return rotation_; }

private:
    PromoRotation rotation_;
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
//     PromoData data(files, logger);
//     data.init();                 // once per start, by the promo loader
//     data.rotation().promoLastGame = 2;
//     data.save();
