/*
 * Builds the inline promo tile and answers its touches. create() settles on an app id, then on its
 * record, icon and store link, and returns null when no record or icon texture can be had, before
 * it makes a display object. What a later tap needs goes into a TileTouch shared with the
 * background's touch handler, so the record is not read again. That handler either hands the touch
 * to the strip or calls tapped(), which reports the experiment, opens the link directly or through
 * the parental gate, and plays a sound.
 */
#include "app/widgets/promo_tile.h"

#include <cmath>

#include "app/analytics/analytics_client.h"
#include "app/gate/parent_lock.h"
#include "app/promo/image_cache.h"
#include "app/promo/promo_info.h"
#include "app/promo/promo_loader.h"
#include "app/promo/promo_utils.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/audio/audio.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/display/texture.h"
#include "engine/sys/files.h"
#include "engine/sys/native.h"

namespace app {
namespace {

constexpr const char* kNavigationSound = "Resource/Sounds/navigation.mp3";
constexpr const char* kHeaderFont = "KGCorneroftheSky";

// An image and the size it is shown at; the height also decides how far create() raises the icon.
struct Badge {
    const char* image;
    float width, height;
};

// Any market other than Apple or Google gets the last badge.
Badge badgeFor(engine::Market market) {
    if (market == engine::Market::Apple) return {"Resource/Images/Buttons/badge_apple.png", 142.12f, 42.24f};
    if (market == engine::Market::Google) return {"Resource/Images/Buttons/badge_google.png", 141, 42};
    return {"Resource/Images/Buttons/badge_amazon.png", 132, 38.5f};
}

// Only null counts as missing. An id such as 0 or an empty string passes, and the record lookup in
// create() then decides.
bool usableId(const nlohmann::json& id) { return !id.is_null(); }

/// What the tile's background carries for the tap.
struct TileTouch {
    // Unset when there is no store link; a tap then opens nothing.
    std::optional<std::string> link;
    // Set only when an experiment's icon was chosen, possibly to an empty string; tapped() reports
    // an event only if it is set.
    std::optional<std::string> experimentName;
    std::string experimentFile;
    engine::ScrollView* scrollView = nullptr;
    // True from the press until the release, the cancel or the hand-over to the strip; a release
    // counts as a tap only while it is true.
    bool focused = false;
};

}  // namespace

std::unique_ptr<engine::Group> InlineAd::create(const nlohmann::json& config, engine::ScrollView* scrollView) {
    GlobalState& state = app_.state();
    Logger& logger = app_.logger();
    PromoInfo& info = app_.promoInfo();
    engine::Engine& engine = app_.engine();

    // value() throws on anything but an object, so other types are sorted out first. A missing
    // appId becomes null and meets the fallback below.
    nlohmann::json id = config.is_object() ? config.value("appId", nlohmann::json()) : nlohmann::json();
    // With this setting off, the configured id is replaced even when it is usable; if there is no
    // current promo game it turns null and the fallback applies.
    if (!app_.promoInfo().settings().showMoreGamesScene) {
        id = info.getCurrentPromoGameId(false).value_or(nlohmann::json());
        logger.debug("Ads", "Inline ad: Using all in selection");
    }
    if (!usableId(id)) {
        id = kFallbackAppId;
        logger.debug("Ads", "Inline ad: No app id provided, using fallback app id " + idText(kFallbackAppId));
    }
    std::optional<nlohmann::json> record = info.getAppInfo(id);
    if (!record || !record->is_object()) {
        logger.debug("Ads", "Inline ad: No app info for id '" + idText(id) +
                                "' (for Level Scene Ad), incorrect format? Trying for default id " +
                                idText(kFallbackAppId));
        // The id changes along with the record, because the experiment lookup below must ask about
        // the app that is really shown.
        id = kFallbackAppId;
        record = info.getAppInfo(id);
        if (!record || !record->is_object()) {
            logger.debug("Ads", "Inline ad: No app info for id '" + idText(kFallbackAppId) +
                                    "' (for Level Scene Ad), aborting");
            return nullptr;
        }
    }

    auto touch = std::make_shared<TileTouch>();
    touch->scrollView = scrollView;
    // The type is checked before get(), which throws on a non-string. A missing or mistyped icon
    // leaves the name empty, which leads to the placeholder unless an experiment supplies a file.
    std::string iconName = record->value("icon", nlohmann::json()).is_string() ? (*record)["icon"].get<std::string>() : "";
    // The experiment data only has to exist; the variant itself comes from state.abExperiments,
    // keyed by the record's package. Unless that entry is an object with a string filename, the
    // normal icon stays.
    if (std::optional<nlohmann::json> experiment = info.getExperimentData(id)) {
        const nlohmann::json package = record->value("package", nlohmann::json());
        const nlohmann::json* assigned = nullptr;
        if (package.is_string() && state.abExperiments.is_object() && state.abExperiments.contains(package.get<std::string>())) {
            assigned = &state.abExperiments[package.get<std::string>()];
        }
        if (assigned && assigned->is_object() && assigned->value("filename", nlohmann::json()).is_string()) {
            iconName = (*assigned)["filename"].get<std::string>();
            // A missing name is stored as an empty string rather than left unset, so a tap is
            // still reported with the variant's file.
            touch->experimentName = assigned->value("experimentName", nlohmann::json()).is_string()
                                        ? (*assigned)["experimentName"].get<std::string>()
                                        : std::string();
            touch->experimentFile = iconName;
            logger.debug("Ads", "Inline Ads: Using experiment icon variant: " + iconName);
        }
    }

    // The placeholder stands unless the cache finds the named icon; without a promo loader or an
    // icon name the cache is not asked.
    PromoImage image{.name = ImageCache::kDefaultIcon, .folder = engine::Folder::Resource,
                     .file = app_.promoInfo().settings().imageDir + ImageCache::kDefaultIcon};
    ImageCache* cache = app_.promoLoader() ? &app_.promoLoader()->imageCache() : nullptr;
    std::optional<PromoImage> found = cache && !iconName.empty() ? cache->find(iconName) : std::nullopt;
    if (found) {
        logger.dump("Ads", "Inline ad: Found " + iconName +
                               (found->folder == engine::Folder::Cache ? " in cache dir" : " in resource dir"));
        image = *found;
    } else {
        logger.debug("Ads", "Inline ad: Level Scene Ad icon " + iconName + " not found, using placeholder");
    }
    std::shared_ptr<engine::Texture> iconTexture = engine.loadTexture(image.folder, image.file);
    if (!iconTexture) {
        logger.debug("Ads", "Inline ad: Some problem with more button");
        return nullptr;
    }

    touch->link = storeLink(*record, Placement::InlineTile, info, state.Market, state.packageName);

    auto tile = std::make_unique<engine::Group>();
    tile->name = "promoTile";
    tile->anchorChildren = true;

    auto& background = tile->add<engine::RectShape>(kWidth, kHeight, 5.0f);
    background.name = "promoTileBackground";
    background.setFillColor({0, 0, 0, 0.25f});

    const std::string appName = record->value("name", nlohmann::json()).is_string() ? (*record)["name"].get<std::string>() : "";
    auto& header = tile->add<engine::Text>(engine.fonts(),
                                           engine::TextDef{.text = appName, .font = kHeaderFont, .size = 16,
                                                           .align = engine::TextAlign::Center});
    header.name = "promoTileHeader";
    header.setAnchor(0.5f, 0);
    header.setPosition({0, -0.47f * kHeight});
    // A name 200 units wide is scaled by 180 / 220, about 0.82, and ends up near 164 wide; the
    // extra 20 keeps it clear of the tile's edges.
    if (header.width() > kWidth) header.setScale(kWidth / (header.width() + 20));

    auto& icon = tile->add<engine::Image>(iconTexture, kIconSize, kIconSize);
    icon.name = "promoTileIcon";
    const Badge badgeInfo = badgeFor(state.Market);
    std::shared_ptr<engine::Texture> badgeTexture = engine.loadTexture(engine::Folder::Resource, badgeInfo.image);
    auto& badge = tile->add<engine::Image>(badgeTexture, badgeInfo.width, badgeInfo.height);
    badge.name = "promoTileBadge";
    // The icon moves up to make room for the badge: a badge 42 high raises it by 10.5, so its
    // lower edge lies at 52, while the badge, centred at 81.25, begins at 60.25.
    icon.setPosition({0, -badgeInfo.height / 4});
    badge.setPosition({0, 0.65f * kIconSize});

    // The handler shares ownership of the touch data, which must outlive create(); the background
    // can be held by reference because the handler belongs to it.
    background.setTouchHandler([this, &background, touch](const engine::TouchEvent& event) {
        engine::Stage* stage = background.stage();
        switch (event.phase) {
            case engine::TouchPhase::Began:
                touch->focused = true;
                if (stage) stage->setFocus(background, event.id);
                return true;
            case engine::TouchPhase::Moved:
                // Each axis is tested alone against the press position: 11 units sideways hands
                // the touch over, 8 across and 8 down does not. Without a strip there is no
                // hand-over.
                if (touch->focused && touch->scrollView &&
                    (std::fabs(event.position.x - event.start.x) > kDragSlop ||
                     std::fabs(event.position.y - event.start.y) > kDragSlop)) {
                    // The tile gives up its claim first, so the later release is no tap and the
                    // strip can take over the same touch.
                    touch->focused = false;
                    if (stage) stage->clearFocus(event.id);
                    touch->scrollView->takeFocus(event);
                }
                return true;
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Cancelled:
                if (!touch->focused) return true;
                touch->focused = false;
                if (stage) stage->clearFocus(event.id);
                if (event.phase == engine::TouchPhase::Ended) tapped(touch->link, touch->experimentName, touch->experimentFile);
                return true;
        }
        return true;
    });
    return tile;
}

void InlineAd::tapped(const std::optional<std::string>& link, const std::optional<std::string>& experimentName,
                      const std::string& experimentFile) {
    GlobalState& state = app_.state();
    engine::Engine& engine = app_.engine();
    // Independent of the link: a tap on an experiment icon is reported even when there is no page
    // to open.
    if (AnalyticsClient* promo = app_.promoAnalytics(); experimentName && promo) {
        promo->event("Experiments (Inline Ad)", *experimentName, experimentFile);
    }
    if (link) {
        targetLink_ = link;
        app_.logger().debug("Ads", "Inline ad: Click " + *link);
        const bool apple = state.Market == engine::Market::Apple;
        nlohmann::json gate = app_.promoInfo().getValue(apple ? "moregames.appleparentgate" : "moregames.parentgate");
        // Reads targetLink_ when it runs, not when it is made, since the gate may call it later.
        auto open = [this, &engine] {
            if (targetLink_) openPromoLink(*targetLink_, engine.native(), app_.logger());
        };
        // Only the number 1 asks for the gate; null, true or a string compares unequal in
        // nlohmann::json and opens the page directly.
        if (gate == 1) {
            app_.parentLock().open(open);
        } else {
            open();
        }
    }
    if (auto loaded = engine.loadStream(engine::Folder::Resource, kNavigationSound, engine::RefusedName::Nothing)) {
        // Playback goes on after this function returns, so the completion callback shares the
        // handle and keeps it alive until it has released it.
        auto sound = std::make_shared<engine::audio::SoundHandle>(std::move(loaded));
        engine::audio::Audio& audio = engine.audio();
        audio.play(*sound, {.firstFreeFrom = 5, .onComplete = [&audio, sound](bool) { audio.release(*sound); }});
    }
}

}  // namespace app
