// A promo document as the more-games screen reads it: which apps it lists, in which
// order and where, in list and group mode, as a screen and as an overlay, in every
// store, four and two to a row. Whatever the document holds, the plan must come out
// without throwing and with every place inside the list's width.

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "app/promo/promo_data.h"
#include "engine/core/json.h"
#include "app/promo/promo_info.h"
#include "app/screens/more_games_scene.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app;
    // As the loader reads it: through the engine's depth-limited reader.
    engine::JsonParse parsed = engine::parseJson(::fuzz::text(data, size));
    if (!parsed) return 0;
    const nlohmann::json& document = parsed.value();
    GlobalState state;
    state.packageName = "com.example.dinocolouring";
    std::mt19937 random(1);
    PromoData promoData(::fuzz::files(), ::fuzz::quietLogger());
    PromoInfo info(state, ::fuzz::quietLogger(), promoData, random, PromoDevice{});
    info.setConfig(document);
    engine::InstalledApps installed({"com.example.installed"});
    for (engine::Market market : {engine::Market::Google, engine::Market::Amazon, engine::Market::Apple, engine::Market::Samsung}) {
        state.Market = market;
        for (int perRow : {4, 2}) {
            for (bool interstitial : {false, true}) {
                promoData.rotation().promoLastGame = perRow;
                MoreGamesPlan plan = planMoreGames(info, state, ::fuzz::quietLogger(),
                                                   {.contentWidth = 568, .iconsPerRow = perRow, .iconSize = 80,
                                                    .titleBottom = 40, .actAsInterstitial = interstitial,
                                                    .market = market, .ownPackage = state.packageName,
                                                    .simulator = false, .installed = &installed});
                for (const MoreGamesApp& app : plan.apps) {
                    if (app.centre.x <= 0 || app.centre.x >= 568 || !app.record.is_object()) std::abort();
                }
            }
        }
    }
    return 0;
}
