/*
 * Plans and shows a scrolling grid of promoted apps, either as a normal scene or as an overlay
 * that stands in for an interstitial ad. Planning is separate from drawing: the promo
 * configuration is filtered and turned into icon centres, header heights and a scroll height, and
 * create then builds the display objects from that plan. A touch on an icon or name becomes a tap
 * or is handed to the scroll view, and a tap goes on to the store, through the parental gate if
 * the configuration asks for it. Closing an overlay only marks its callback as due; the callback
 * runs once the overlay is fully hidden. The plan is kept after create because its count of
 * filtered apps is reported when the screen hides.
 */
#include "app/screens/more_games_scene.h"

#include <cmath>
#include <memory>

#include "app/analytics/analytics_client.h"
#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/promo/image_cache.h"
#include "app/promo/promo_info.h"
#include "app/promo/promo_loader.h"
#include "app/promo/promo_utils.h"
#include "app/screens/scene_names.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/anim/easing.h"
#include "engine/anim/scoped.h"
#include "engine/audio/audio.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/display/texture.h"
#include "engine/core/subscription.h"
#include "engine/input/keys.h"
#include "engine/scene/scene.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "engine/ui/scroll_view.h"

namespace app {

// The width is cut into one more step than there are icons, which leaves margins at both sides.
// Width 320 with 2 icons gives steps of about 106.7, and width 480 with 4 icons gives steps of 96.
PlaceCursor::PlaceCursor(float contentWidth, int iconsPerRow, float iconSize, float startY)
    : step_(contentWidth / static_cast<float>(iconsPerRow + 1)), iconSize_(iconSize), perRow_(iconsPerRow),
      y_(startY) {}

// Returns the centre of the next icon and moves the cursor on, so the calls must come in display
// order and only for apps that are really shown. The column factors keep a full row symmetric:
// with 2 per row at width 320 the centres are about 85.3 and 234.7, and with 4 per row at width
// 480 they are 67.2, 182.4, 297.6 and 412.8.
engine::Vec2 PlaceCursor::place(bool header, float* headerY) {
    const bool first = !placedAny_;
    placedAny_ = true;
    inRow_ += 1;
    const bool two = perRow_ == 2;
    if (header) {
        // A header starts a new row even if the last one is not full. Setting the row count to 1
        // and x to 0 sends the icon under it through the first-column branch below.
        inRow_ = 1;
        x_ = 0;
        // A header that opens the list sits at the fixed height 70 and ignores the start height.
        // With icons of 60, its row of icons is centred at 118; if that is the only row, the next
        // header comes at 190 and its icons at 238.
        y_ = first ? 70 : y_ + 1.2f * iconSize_;
        // Written only for a header, so the caller's value stays untouched for other icons.
        if (headerY) *headerY = y_;
        y_ += 0.8f * iconSize_;
    }
    if (inRow_ > perRow_) {
        inRow_ = 1;
        // Assigned, not added, because x still holds the last column of the row just filled.
        x_ = (two ? 0.8f : 0.7f) * step_;
        y_ += 1.4f * iconSize_;
    } else if (inRow_ == 1) {
        x_ += (two ? 0.8f : 0.7f) * step_;
    } else {
        x_ += (two ? 1.4f : 1.2f) * step_;
    }
    return {x_, y_};
}

namespace {

// Treats a missing field and a field of another type alike, so callers can use value_or without a
// json type error.
std::optional<std::string> textField(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// One section of the grid; the header may be empty, but the ids never are once readGroups has
// returned it.
struct AppGroup {
    std::string header;
    std::vector<nlohmann::json> ids;
};

/// The groups of the document, each entry checked; unusable entries are logged and left out.
std::vector<AppGroup> readGroups(const nlohmann::json& groups, const Logger& logger) {
    std::vector<AppGroup> out;
    // No groups configured is a normal case and is not logged; the caller then shows the single
    // list.
    if (groups.is_null()) return out;
    if (!groups.is_array()) {
        logger.warning("Promo", "'moregames.groups' is not a list, showing one list");
        return out;
    }
    for (const nlohmann::json& group : groups) {
        if (!group.is_array()) {
            logger.warning("Promo", "A group of 'moregames.groups' is not a list, skipped");
            continue;
        }
        AppGroup shown;
        // The header is taken from the first entry that has an id. An unusable entry before it is
        // skipped without using up this flag, and a "group" text on later entries is ignored.
        bool first = true;
        for (const nlohmann::json& entry : group) {
            if (!entry.is_object() || !entry.contains("id")) {
                logger.warning("Promo", "A group entry without an id, skipped");
                continue;
            }
            if (first) {
                auto header = entry.find("group");
                if (header != entry.end() && header->is_string()) {
                    shown.header = header->get<std::string>();
                } else if (header != entry.end()) {
                    logger.warning("Promo", "A group header that is not a text, shown without one");
                }
                first = false;
            }
            shown.ids.push_back(entry["id"]);
        }
        // A group with no usable entry is dropped here, so a configuration of nothing but such
        // groups falls back to the single list.
        if (!shown.ids.empty()) out.push_back(std::move(shown));
    }
    return out;
}

}  // namespace

// Decides what is shown and where, without creating any display object. When no app list is found
// the plan comes back with hasList unset and no apps, even if groups are configured, because the
// list is checked first.
MoreGamesPlan planMoreGames(PromoInfo& info, GlobalState& state, const Logger& logger, const MoreGamesPlanDef& def) {
    MoreGamesPlan plan;
    nlohmann::json list = info.getValue("moregames.apps");
    if (def.actAsInterstitial) {
        nlohmann::json interstitial = info.getValue("gridinterstitial.apps");
        if (interstitial.is_array()) {
            // Any array replaces the normal list, an empty one included; only a missing or
            // mistyped value leaves 'moregames.apps' in use.
            list = interstitial;
        } else if (!interstitial.is_null()) {
            logger.warning("Promo", "'gridinterstitial.apps' is not a list, using 'moregames.apps'");
        }
    }
    if (!list.is_array()) {
        if (!list.is_null()) logger.warning("Promo", "'moregames.apps' is not a list, ignored");
        logger.debug("Promo", "'moregames' section not found in promo config file");
        return plan;
    }
    plan.hasList = true;

    // The first icon without a header is centred at twice the title's bottom edge, so a title
    // ending at 45 puts the first row at 90.
    PlaceCursor cursor(def.contentWidth, def.iconsPerRow, def.iconSize, 2 * def.titleBottom);
    // Appends one app if it passes every check. The cursor is touched only after the last check,
    // so a rejected app leaves no hole in the grid.
    auto add = [&](const nlohmann::json& id, int count, std::optional<std::string>& pendingHeader) {
        std::optional<nlohmann::json> record = info.getAppInfo(id);
        if (!record || !record->is_object()) {
            logger.warning("Promo", "No app info for id '" + idText(id) + "'");
            return;
        }
        if (!passesMarketFilter(*record, def.market, def.ownPackage)) return;
        // A null installed list switches this filter off. Only apps dropped here are counted as
        // filtered out; those without a record or for another market are not.
        if (def.installed && isInstalled(*record, def.market, def.simulator, *def.installed, logger)) {
            plan.filteredOut += 1;
            return;
        }
        MoreGamesApp app{.id = id, .record = *record, .icon = textField(*record, "icon").value_or(""), .count = count};
        // The experiment data is only tested for presence. The picture comes from the variant
        // stored in the state under the app's package name, and without a text "filename" there
        // the app keeps the icon of its record.
        if (std::optional<nlohmann::json> experiment = info.getExperimentData(id)) {
            const std::string package = textField(*record, "package").value_or("");
            const nlohmann::json& assigned = state.abExperiments[package];
            if (assigned.is_object() && assigned.contains("filename") && assigned["filename"].is_string()) {
                app.icon = assigned["filename"].get<std::string>();
                app.experiment = true;
                logger.debug("Promo", "A/B test: Using icon variant: " + app.icon);
            }
        }
        app.header = pendingHeader;
        // The header must still be pending here, since it decides whether the cursor opens a new
        // section; it is cleared right after so that the group's next app does not repeat it.
        app.centre = cursor.place(pendingHeader.has_value(), &app.headerY);
        pendingHeader.reset();
        // Overwritten by each accepted app, so the last one decides. A last centre at 202 with
        // icons of 60 gives a height of 266, which leaves room for the name below the icon.
        plan.scrollHeight = app.centre.y + def.iconSize + 4;
        plan.apps.push_back(std::move(app));
    };

    std::vector<AppGroup> groups = readGroups(info.getValue("moregames.groups"), logger);
    if (!groups.empty()) {
        plan.groupMode = true;
        int count = 0;
        for (const AppGroup& group : groups) {
            // The header waits for the group's first app that is shown.
            std::optional<std::string> pending = group.header;
            // The number goes up for rejected apps too. It sets only the pop-in delay, not the
            // place, so a rejected app shows up as a slightly longer pause. The pending header
            // always holds a value at the start of a group, so a group with an empty header text
            // still gets its bar and a new row.
            for (const nlohmann::json& id : group.ids) add(id, ++count, pending);
        }
    } else {
        std::optional<std::string> none;
        // The promoted app goes first and need not be in the list; if it is, the loop below skips
        // it so that it appears only once.
        std::optional<nlohmann::json> promoted = info.getCurrentPromoGameId(def.actAsInterstitial);
        if (promoted) add(*promoted, 1, none);
        // Number 1 belongs to the promoted app, so the list starts at 2 even when nothing is
        // promoted.
        int count = 1;
        for (const nlohmann::json& id : list) {
            if (promoted && id == *promoted) continue;
            add(id, ++count, none);
        }
    }
    logger.debug("Promo", "Filtered Out " + std::to_string(plan.filteredOut) + " apps");
    return plan;
}

namespace {

constexpr const char* kNavigationSound = "Resource/Sounds/navigation.mp3";
constexpr const char* kCloseImage = "Resource/Images/Buttons/close.png";
constexpr const char* kHeaderImage = "Promo/Images/header.png";
// The last resort for icons: a fixed path that does not depend on the image directory in the promo
// settings.
constexpr const char* kDefaultIconPath = "Promo/Bundle/Images/defaulticon.png";
constexpr const char* kHeaderFont = "KGCorneroftheSky";
constexpr double kCloseFadeMs = 50;
constexpr double kPopInMs = 200;
constexpr double kPopInStepMs = 50;
constexpr float kPressedScale = 0.9f;
// How far a finger may move along either axis before a press on an app turns into scrolling.
constexpr float kTapSlop = 10;
// Records with this pubid get a frame and the advertisement label.
constexpr int kAdvertisedPubId = 9;

const engine::Color kBlack{0, 0, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};

/// What an icon and its name carry for the tap.
struct AppTarget {
    nlohmann::json record;
    // Set only for the icon of an app whose experiment picture is really on screen; its presence
    // is what makes a tap send the experiment event.
    std::optional<std::string> experimentName;
    std::string experimentIcon;
};

/// A store id as analytics shows it: texts as they are, whole numbers without a point.
std::string targetText(const nlohmann::json& target) {
    if (target.is_string()) return target.get<std::string>();
    if (target.is_number()) {
        double v = target.get<double>();
        // Below 1e15 a double holds every whole number exactly and the cast cannot overflow, so
        // 123456789.0 becomes "123456789". Fractions and larger values are written as json
        // instead.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
            return std::to_string(static_cast<long long>(v));
        }
    }
    return target.dump();
}

class MoreGamesScene : public engine::Scene {
public:
    MoreGamesScene(engine::Engine& engine, App& app) : engine_(engine), app_(app) {}

    void create(const engine::SceneParams& params) override {
        app_.logger().dump("Core", "Create Scene");
        GlobalState& state = app_.state();
        // The object check comes first because value() throws on json that is not an object, as
        // when the scene is opened without data.
        actAsInterstitial_ = params.data.is_object() && params.data.value("actAsInterstitial", false) == true;
        callback_ = params.callback;
        navigationSound_ = engine_.loadStream(engine::Folder::Resource, kNavigationSound, engine::RefusedName::Nothing);

        const engine::ContentSize content = engine_.content();
        // Two columns in portrait, four otherwise; a square content area counts as landscape.
        const int iconsPerRow = content.width < content.height ? 2 : 4;
        const engine::SafeArea insets = engine_.device().safeArea;
        // Null when there is no promo loader; icons then fall back to the default picture and the
        // background gets no folder.
        ImageCache* cache = app_.promoLoader() ? &app_.promoLoader()->imageCache() : nullptr;
        PromoInfo& info = app_.promoInfo();

        // The background stays put while the list scrolls over it.
        nlohmann::json backgroundName = info.getValue("moregames.background", "");
        std::string background;
        if (backgroundName.is_string()) {
            background = backgroundName.get<std::string>();
        } else {
            app_.logger().warning("Promo", "'moregames.background' is not a text, ignored");
        }
        std::optional<engine::Folder> backgroundFolder;
        if (cache && !background.empty()) {
            if (auto found = cache->find(background)) backgroundFolder = found->folder;
        }
        loadBackground(view(), background, backgroundFolder, engine_.textures(), engine_.files(),
                       app_.promoInfo().settings().imageDir, app_.promoAnalytics(), content.width, content.height);

        auto& scroll = view().add<engine::ScrollView>(
            engine_.transitions(),
            engine::ScrollViewDef{.width = content.width, .height = content.height, .horizontal = false, .vertical = true});
        scroll.setAnchor(0, 0);
        scroll.setPosition({0, 0});
        scroll.name = "moreGamesList";
        scroll_ = scroll.ref();
        engine::Group& list = scroll.content();

        auto& close = list.add<engine::Image>(resourceTexture(kCloseImage), 40, 40);
        close.name = "closeButton";
        close.setAnchor(0, 0);
        close.setPosition({content.width - 40 - insets.right / 4, insets.top / 1.5f});
        close.setTouchHandler([this, &close](const engine::TouchEvent& event) { return onCloseTouch(close, event); });

        nlohmann::json heading = info.getValue("mainmenu.heading");
        std::string titleText = app_.translation().getString(TextId::MoreGames);
        if (heading.is_string()) {
            titleText = heading.get<std::string>();
        } else if (!heading.is_null()) {
            app_.logger().warning("Promo", "'mainmenu.heading' is not a text, using the default heading");
        }
        auto& title = list.add<engine::EmbossedText>(engine_.fonts(),
                                                     engine::TextDef{.text = titleText,
                                                                     .font = app_.promoInfo().settings().promoFont,
                                                                     .size = static_cast<float>(app_.promoInfo().settings().titleFontSize),
                                                                     .align = engine::TextAlign::Center,
                                                                     .width = content.width},
                                                     kWhite, kBlack);
        title.name = "title";
        title.setFillColor(kBlack);
        title.setPosition({content.width / 2, title.height()});
        // Half the height is added because y is the title's centre. A title 30 high sits at 30 and
        // ends at 45.
        const float titleBottom = title.y + title.height() / 2;

        const float iconSize = static_cast<float>(app_.promoInfo().settings().iconSize);
        // Needs the title laid out first, as its bottom edge sets the first row, and must come
        // before the icons, which are placed from the plan.
        plan_ = planMoreGames(info, state, app_.logger(),
                              {.contentWidth = content.width,
                               .iconsPerRow = iconsPerRow,
                               .iconSize = iconSize,
                               .titleBottom = titleBottom,
                               .actAsInterstitial = actAsInterstitial_,
                               .market = state.Market,
                               .ownPackage = state.packageName,
                               .simulator = engine_.device().isSimulator(),
                               .installed = &app_.installedApps()});
        // Makes room for the first group header, which sits at a fixed height. The plan is already
        // made, so this shift does not move the grid.
        if (plan_.groupMode) title.y -= 15;
        for (const MoreGamesApp& entry : plan_.apps) addApp(list, entry, cache, content.width);
        scroll.setScrollHeight(plan_.scrollHeight);
    }

    void willShow(const engine::SceneParams&) override {
        if (auto* scroll = scroll_.as<engine::ScrollView>()) scroll->scrollTo({0, 0});
    }

    void didShow(const engine::SceneParams&) override {
        app_.logger().dump("Core", "Enter Scene");
        if (AnalyticsClient* promo = app_.promoAnalytics()) promo->customSessionControlEvent("enter");
        // The check keeps a repeated show from adding a second listener, which would make one
        // press of the back key leave twice.
        if (!keyListener_) {
            keyListener_ = engine::Subscription(engine_.keys(), [this](const engine::KeyEvent& event) { return onKey(event); });
        }
    }

    void willHide() override {
        // The pop-ins are started in create, so showing the same scene object again does not
        // replay them.
        popIns_.clear();
        keyListener_.reset();
        if (AnalyticsClient* promo = app_.promoAnalytics()) {
            // Sent before the scene name is reset and the session is marked as left, so the count
            // is reported while this screen is still the current one.
            promo->event("Statistics", "OtherApps", "", plan_.filteredOut);
            promo->resetSceneName();
            promo->customSessionControlEvent("exit");
        }
    }

    void didHide() override {
        if (!callbackDue_) return;
        // Cleared before the call, so a callback that shows or hides something itself cannot make
        // this run twice for one closing.
        callbackDue_ = false;
        if (callback_) callback_();
    }

    void destroy() override {
        keyListener_.reset();
        app_.logger().dump("Core", "Destroy Scene");
    }

private:
    std::shared_ptr<engine::Texture> resourceTexture(const std::string& name) {
        return engine_.loadTexture(engine::Folder::Resource, name);
    }
    void playNavigation() {
        if (navigationSound_) engine_.audio().play(navigationSound_, {.firstFreeFrom = 2});
    }

    /// The icon image for `name`: the cache folder, the shipped images, else the default icon.
    std::shared_ptr<engine::Texture> iconTexture(const std::string& name, ImageCache* cache, std::string& shownName) {
        Logger& logger = app_.logger();
        // Start from the default icon in the configured image directory; it is replaced only if
        // the cache knows the name.
        PromoImage image{.name = ImageCache::kDefaultIcon, .folder = engine::Folder::Resource,
                         .file = app_.promoInfo().settings().imageDir + ImageCache::kDefaultIcon};
        std::optional<PromoImage> found = cache && !name.empty() ? cache->find(name) : std::nullopt;
        if (found) {
            logger.dump("Promo", "Found " + name + (found->folder == engine::Folder::Cache ? " in cache dir"
                                                                                          : " in resource dir"));
            image = *found;
        } else {
            logger.warning("Promo", "Icon " + name + " not found, using placeholder");
        }
        // Tells the caller which picture is really shown, so that it can stop experiment reporting
        // when the variant was not available.
        shownName = image.name;
        std::shared_ptr<engine::Texture> texture = engine_.loadTexture(image.folder, image.file);
        if (!texture) {
            logger.warning("Promo", "Image '" + image.name + "' not found, or not downloaded yet, showing generic icon");
            shownName = ImageCache::kDefaultIcon;
            texture = resourceTexture(kDefaultIconPath);
        }
        return texture;
    }

    void addApp(engine::Group& list, const MoreGamesApp& entry, ImageCache* cache, float contentWidth) {
        GlobalState& state = app_.state();
        const float iconSize = static_cast<float>(app_.promoInfo().settings().iconSize);
        if (entry.header) {
            const float barWidth = contentWidth - 40;
            // Keeps the header picture's proportion of 1200 to 90: content 320 wide gives a bar of
            // 280 by 21.
            const float barHeight = barWidth * 90.0f / 1200.0f;
            auto& bar = list.add<engine::Image>(resourceTexture(kHeaderImage), barWidth, barHeight);
            bar.name = "groupHeader";
            bar.setPosition({contentWidth / 2, entry.headerY});
            auto& text = list.add<engine::Text>(engine_.fonts(), engine::TextDef{.text = *entry.header,
                                                                                  .font = kHeaderFont,
                                                                                  .size = 16});
            text.name = "groupHeaderText";
            text.setAnchor(0, 0.5f);
            // The text is anchored at its left edge and starts just inside the bar: for the 280
            // wide bar centred at 160 that is x = 25.6, with the bar's own edge at 20.
            text.setPosition({bar.x - 0.48f * barWidth, bar.y - 2});
        }

        std::vector<engine::ObjectRef> parts;
        const engine::Vec2 c = entry.centre;
        engine::RectShape* frame = nullptr;
        // A record without a pubid yields null here, which does not equal the number, so it gets
        // no frame.
        if (entry.record.value("pubid", nlohmann::json()) == kAdvertisedPubId) {
            frame = &list.add<engine::RectShape>(1.1f * iconSize, 1.35f * iconSize, 10.0f);
            frame->name = "adFrame";
            frame->setFillColor({1, 1, 1, 0.8f});
            frame->setStrokeColor({0, 0, 0, 0.2f});
            frame->setStrokeWidth(1);
            frame->setPosition({c.x, c.y + 7});
            auto& label = list.add<engine::Text>(engine_.fonts(), engine::TextDef{.text = app_.translation().getString(TextId::Advertisement),
                                                                                   .size = 8,
                                                                                   .color = kBlack});
            label.name = "adLabel";
            label.setFillColor(kBlack);
            label.setPosition({c.x, c.y - 0.55f * iconSize});
            parts.push_back(frame->ref());
            parts.push_back(label.ref());
        }

        std::string shownName;
        auto& icon = list.add<engine::Image>(iconTexture(entry.icon, cache, shownName), iconSize, iconSize);
        icon.name = "appIcon";
        icon.setPosition(c);
        auto target = std::make_shared<AppTarget>(AppTarget{.record = entry.record});
        auto iconTarget = target;
        if (entry.experiment) {
            if (shownName == ImageCache::kDefaultIcon) {
                app_.logger().warning("Promo", std::string("A/B test: Icon ") + ImageCache::kDefaultIcon +
                                                   " not found, experiment analytics disabled");
            } else {
                const nlohmann::json& assigned = state.abExperiments[entry.record.value("package", "")];
                // A copy is made because the name's handler keeps the plain target: a tap on the
                // name opens the same store page but reports no experiment.
                iconTarget = std::make_shared<AppTarget>(*target);
                iconTarget->experimentName = assigned.value("experimentName", "");
                iconTarget->experimentIcon = entry.icon;
            }
        }
        parts.push_back(icon.ref());

        auto& name = list.add<engine::EmbossedText>(
            engine_.fonts(),
            engine::TextDef{.text = textField(entry.record, "name").value_or(""),
                            .size = static_cast<float>(app_.promoInfo().settings().iconFontSize),
                            .align = engine::TextAlign::Center,
                            .width = 1.3f * iconSize},
            kWhite, kBlack);
        name.name = "appName";
        name.setFillColor(kBlack);
        name.setPosition({c.x, c.y + iconSize / 2 + 0.55f * name.height()});
        parts.push_back(name.ref());
        if (frame) {
            float frameHeight = 1.35f * iconSize;
            // A name taller than 20 needs a longer frame. Adding 14 to the height and moving the
            // centre down by 8 extends it almost only downwards: for icons of 60 the top edge
            // drops by 1 and the bottom by 15.
            if (name.height() > 20) {
                frameHeight += 14;
                frame->y += 8;
            }
            // The frame can be sized only now, because its width and height follow from the
            // laid-out name.
            frame->setSize(name.width() + 2, frameHeight);
        }

        for (const engine::ObjectRef& ref : parts) {
            if (engine::DisplayObject* part = ref.get()) {
                // Each part grows from almost nothing to full size, overshooting a little at the
                // end. The delay rises with the app's number, so number 3 starts after 150 ms and
                // is done at 350 ms, while the parts of one app move together.
                popIns_.emplace_back(engine_.transitions(),
                                     engine_.transitions().from(*part, {.to = {{"xScale", 0.001f}, {"yScale", 0.001f}},
                                                                        .timeMs = kPopInMs,
                                                                        .delayMs = kPopInStepMs * entry.count,
                                                                        .easing = engine::easing::outBack}));
            }
        }
        // The lambda shares ownership of the target, which therefore lives as long as the handler
        // does.
        icon.setTouchHandler([this, &icon, iconTarget](const engine::TouchEvent& e) { return onAppTouch(icon, *iconTarget, e); });
        name.setTouchHandler([this, &name, target](const engine::TouchEvent& e) { return onAppTouch(name, *target, e); });
    }

    // Turns a press into a tap unless the finger travels too far. Began takes the focus and
    // shrinks the object; every later phase counts only while this object is still the tracked
    // one, so an end that follows a hand-over to the scroll view does nothing.
    bool onAppTouch(engine::DisplayObject& object, const AppTarget& target, const engine::TouchEvent& event) {
        engine::Stage* stage = object.stage();
        switch (event.phase) {
            case engine::TouchPhase::Began:
                tracking_ = object.ref();
                if (stage) stage->setFocus(object, event.id);
                object.setScale(kPressedScale);
                break;
            case engine::TouchPhase::Moved:
                if (tracking_.get() != &object) break;
                // Moving 10 along an axis is still a tap, 11 is not. The icon is released and
                // restored first, then the scroll view takes over the same touch, so a drag that
                // begins on an icon still scrolls the list.
                if (std::fabs(event.position.x - event.start.x) > kTapSlop ||
                    std::fabs(event.position.y - event.start.y) > kTapSlop) {
                    tracking_ = {};
                    if (stage) stage->clearFocus(event.id);
                    object.setScale(1);
                    if (auto* scroll = scroll_.as<engine::ScrollView>()) scroll->takeFocus(event);
                }
                break;
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Cancelled:
                if (tracking_.get() != &object) break;
                tracking_ = {};
                if (stage) stage->clearFocus(event.id);
                object.setScale(1);
                // A cancelled touch restores the object but opens nothing.
                if (event.phase == engine::TouchPhase::Ended) tapped(target);
                break;
        }
        return true;
    }

    void tapped(const AppTarget& target) {
        playNavigation();
        GlobalState& state = app_.state();
        const bool apple = state.Market == engine::Market::Apple;
        // Apple records are identified by "appleid", which may be a text or a number, the other
        // markets by "package".
        nlohmann::json id = target.record.value(apple ? "appleid" : "package", nlohmann::json());
        const bool hasTarget = (id.is_string() && !id.get_ref<const std::string&>().empty()) || id.is_number();
        // The experiment event is sent even for an app without a store id; its action then ends
        // after the dash.
        if (target.experimentName) {
            const std::string action = *target.experimentName + " - " + (hasTarget ? targetText(id) : "");
            app_.logger().debug("Promo", "Experiments: " + action + ", " + target.experimentIcon);
            if (AnalyticsClient* promo = app_.promoAnalytics()) promo->event("Experiments", action, target.experimentIcon);
        }
        if (!hasTarget) return;
        // The gate may be answered after this screen has gone: the action holds
        // only what outlives it.
        auto storeAction = [&app = app_, &engine = engine_, interstitial = actAsInterstitial_,
                            record = target.record, id] { openStore(app, engine, interstitial, record, id); };
        nlohmann::json gate = app_.promoInfo().getValue(apple ? "moregames.appleparentgate" : "moregames.parentgate");
        // Only the number 1 turns the gate on. A missing value, the text "1" or a json true all
        // lead straight to the store.
        if (gate == 1) {
            app_.parentLock().open(storeAction);
        } else {
            storeAction();
        }
    }

    // Static, so that it cannot reach members of a scene that may be destroyed by the time the
    // gate is answered.
    static void openStore(App& app, engine::Engine& engine, bool interstitial, const nlohmann::json& record,
                          const nlohmann::json& id) {
        GlobalState& state = app.state();
        // Recorded before the link is looked up, so it is counted even if no link is found.
        if (AnalyticsClient* promo = app.promoAnalytics()) promo->enterScene(id);
        auto link = storeLink(record, interstitial ? Placement::MoreGamesInterstitial : Placement::MoreGames,
                              app.promoInfo(), state.Market, state.packageName);
        if (!link) {
            app.logger().debug("Promo", "No store link for " + targetText(id));
            return;
        }
        openPromoLink(*link, engine.native(), app.logger());
    }

    // Movement is ignored here, unlike on the app icons: once pressed, the button closes the
    // screen on release however far the finger has moved.
    bool onCloseTouch(engine::DisplayObject& close, const engine::TouchEvent& event) {
        engine::Stage* stage = close.stage();
        if (event.phase == engine::TouchPhase::Began) {
            closePressed_ = true;
            if (stage) stage->setFocus(close, event.id);
            close.setScale(kPressedScale);
        } else if (event.phase == engine::TouchPhase::Ended || event.phase == engine::TouchPhase::Cancelled) {
            // An end without a press that began on this button is swallowed without leaving.
            if (!closePressed_) return true;
            closePressed_ = false;
            if (stage) stage->clearFocus(event.id);
            close.setScale(1);
            if (event.phase == engine::TouchPhase::Ended) leave(true);
        }
        return true;
    }

    /// `byButton`: the close button (which sounds), else the back key.
    void leave(bool byButton) {
        // An overlay closes silently, even by the button, and returns to what lies under it
        // instead of going to a scene.
        if (actAsInterstitial_) {
            // The callback is how the ad network learns that its interstitial is over,
            // so it runs however the overlay was closed.
            callbackDue_ = true;
            // The callback must be marked as due before this call, since didHide looks at the mark
            // when the overlay has gone.
            engine_.scenes().hideOverlay(engine::SceneEffect::Fade, kCloseFadeMs);
            return;
        }
        if (byButton) playNavigation();
        std::string previous = engine_.scenes().previousName();
        // The menu is the fallback when there is no earlier scene or its name is no longer
        // registered.
        if (previous.empty() || !engine_.scenes().isRegistered(previous)) previous = kMenuSceneName;
        engine_.scenes().gotoScene(previous, {.effect = engine::SceneEffect::Fade, .timeMs = kCloseFadeMs});
    }

    bool onKey(const engine::KeyEvent& event) {
        // Only the press counts; the release and other keys are reported as unhandled, so they
        // stay available to others.
        if (event.phase != engine::KeyPhase::Down || (event.name != "back" && event.name != "deleteBack")) return false;
        leave(false);
        return true;
    }

    engine::Engine& engine_;
    App& app_;
    bool actAsInterstitial_ = false;
    std::function<void()> callback_;
    // Set when leaving as an interstitial and used up in didHide; a hide that did not come through
    // leave does not run the callback.
    bool callbackDue_ = false;
    engine::audio::SoundHandle navigationSound_;
    engine::ObjectRef scroll_;
    // The icon or name now being pressed; empty between touches and after a drag has been passed
    // to the scroll view.
    engine::ObjectRef tracking_;
    bool closePressed_ = false;
    MoreGamesPlan plan_;
    std::vector<engine::ScopedTransition> popIns_;
    engine::Subscription keyListener_;
};

}  // namespace

// The factory keeps both references and uses them whenever the scene is built, so the engine and
// the app must outlive the registration.
void registerMoreGamesScene(engine::Engine& engine, App& app) {
    engine.scenes().registerScene(kMoreGamesSceneName,
                                  [&engine, &app] { return std::make_unique<MoreGamesScene>(engine, app); });
}

// The flag in the data is what create reads to choose the interstitial list and the overlay way of
// closing. The callback runs after the overlay has been closed by its button or the back key.
void showMoreGamesAsInterstitial(engine::SceneManager& scenes, std::function<void()> callback) {
    scenes.showOverlay(kMoreGamesSceneName, {.effect = engine::SceneEffect::FromBottom,
                                             .timeMs = kMoreGamesOverlayMs,
                                             .params = {.data = {{"actAsInterstitial", true}},
                                                        .callback = std::move(callback)}});
}

}  // namespace app
