// Feeds arbitrary bytes as the promo document's adConfig section to the ad manager.
// Whatever it holds, choosing the configuration, building the waterfalls and the
// queries the scenes make must not crash, and every waterfall holds only networks
// its ad type supports.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ads/ad_config.h"
#include "app/ads/ad_manager.h"
#include "app/ads/gdpr_manager.h"
#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/sys/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::JsonParse parsed = engine::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("ad_config_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    static engine::Files files(engine::FolderPaths{.resource = dir, .documents = dir, .temporary = dir, .cache = dir});
    static engine::Clock clock(engine::ClockMode::Virtual, 1766000000);
    static app::Logger logger([](std::string_view) {});
    app::GlobalState state;
    state.Market = engine::Market::Google;
    app::GDPRManager gdpr(state, files, clock, logger, "en_US", [](app::TextId) { return std::string(); });
    gdpr.set_consent(2);
    app::AdManagerNew ads({.state = state, .logger = logger, .gdpr = gdpr, .clock = clock,
                           .remoteConfig = [&] { return parsed.value(); }, .deviceLocale = "en_US"});
    ads.init(false);
    for (app::AdType type : app::kAdTypes) {
        for (const std::string& network : ads.waterfall(type)) {
            if (!app::networkSupports(type, network)) std::abort();
        }
        ads.show(type);
        (void)ads.getNetwork(type);
    }
    (void)ads.areAdsEnabled();
    for (app::AdType type : app::kAdTypes) (void)ads.getConfigForAdType(type);
    for (app::AdPromotion promotion : {app::AdPromotion::LevelScene, app::AdPromotion::MenuScene}) {
        (void)ads.getPromotionConfig(promotion);
    }
    return 0;
}
