// "promoConfig.json" as a start of the promo loader reads it from the cache folder,
// followed by every lookup the placements make: rotation, app records, experiments,
// the market filter, store links and the image lookup. Nothing is ever polled, so no
// request leaves the process.

#include <cstdint>
#include <random>
#include <string>

#include "app/promo/promo_loader.h"
#include "app/promo/promo_utils.h"
#include "engine/anim/timers.h"
#include "fuzz/fuzz_support.h"

namespace {

// Lists app 1 in mainmenu and moregames and has no gridinterstitial and no groups, so lookups for
// those find nothing in this text.
const char* kBundle = R"({"globalconfig": {"urlBase": "http://127.0.0.1:9/xp/", "dlcUrlBase": "x",
    "configname": "index.php", "icons": "i", "backgrounds": "b", "frequency": 3},
    "appconfig": {"moregamesscene": 1}, "apps": [{"id": 1, "name": "A", "package": "p", "icon": "a.png"}],
    "mainmenu": {"apps": [1]}, "moregames": {"apps": [1]}})";

// Runs after loader.init(), on whatever configuration that left in info. Results are dropped: the
// input passes if no call throws or crashes.
void exerciseLists(app::PromoInfo& info, app::ImageCache& images, app::GlobalState& state) {
    using app::Placement;
    for (const char* path : {"mainmenu.apps", "moregames.apps", "gridinterstitial.apps"}) {
        // The fallback covers only a missing path. A list that is present but is, say, a number or
        // an object still comes back as it is, so its kind is checked before the loop.
        nlohmann::json list = info.getValue(path, nlohmann::json::array());
        if (!list.is_array()) continue;
        for (const nlohmann::json& id : list) {
            std::optional<nlohmann::json> record = info.getAppInfo(id);
            // Called before the record check, so ids that no app record answers to reach the
            // experiment lookup too.
            info.getExperimentData(id);
            if (!record) continue;
            // Each record goes through 4 markets times 4 placements, 16 link lookups. The market
            // is passed as an argument; state.Market stays at Google throughout.
            for (engine::Market market : {engine::Market::Google, engine::Market::Amazon, engine::Market::Apple, engine::Market::Samsung}) {
                app::passesMarketFilter(*record, market, state.packageName);
                for (Placement p : {Placement::MoreGames, Placement::MoreGamesInterstitial, Placement::InlineTile,
                                    Placement::MenuButton}) {
                    if (auto link = app::storeLink(*record, p, info, market, state.packageName)) {
                        app::isPromoLinkScheme(*link);
                    }
                }
            }
            // The kind is checked before get<std::string>(), which throws on a number or null.
            auto icon = record->find("icon");
            if (icon != record->end() && icon->is_string()) images.lookup(icon->get<std::string>());
        }
    }
    nlohmann::json groups = info.getValue("moregames.groups");
    (void)groups;
    // The flag runs false, true, false, so the plain choice is also made again after the flagged
    // one.
    for (int i = 0; i < 3; ++i) {
        info.selectNextPromoGame(i == 1);
        info.getCurrentPromoGameId(i == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app;
    engine::Files& files = ::fuzz::files();
    // The static's initialiser runs once per process, so the bundle is written for the first input
    // only, while the cached file is replaced for every input.
    static bool bundled = [&] {
        std::filesystem::create_directories(::fuzz::scratch() / "res/Promo/Bundle/Images");
        return files.replace(engine::Folder::Resource, PromoLoader::kBundleFile, kBundle);
    }();
    (void)bundled;
    files.replace(engine::Folder::Cache, PromoLoader::kCachedFile, std::string(::fuzz::text(data, size)));

    engine::Clock clock(engine::ClockMode::Virtual, 1766000000);
    engine::UnhandledErrors errors;
    engine::Timers timers(clock, errors);
    engine::net::Http http(errors);
    engine::DeviceInfo device;
    GlobalState state;
    state.Market = engine::Market::Google;
    state.packageName = "com.example.dinocolouring";
    // The fixed seed, like the virtual clock and the fixed day of the month, makes an input behave
    // the same on each run, so a failure can be replayed.
    std::mt19937 random(1);
    PromoData promoData(files, ::fuzz::quietLogger());
    PromoInfo info(state, ::fuzz::quietLogger(), promoData, random, PromoDevice{});
    // Built after the clock, timers, http and device it is given, so it is destroyed before them.
    PromoLoader loader(state, info, promoData, PromoConfig{},
                       PromoLoaderPlatform{.analytics = {.http = http, .clock = clock, .timers = timers, .files = files,
                                                         .device = device, .logger = ::fuzz::quietLogger(),
                                                         .endpoint = "http://127.0.0.1:9/collect"},
                                           .dayOfMonth = [] { return 17; }});
    loader.init();
    exerciseLists(info, loader.imageCache(), state);
    loader.checkCachedfile();
    loader.imageCache().fetchImages();
    return 0;
}
