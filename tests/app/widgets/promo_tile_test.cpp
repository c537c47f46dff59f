// The inline promo tile: which app it shows, the link it opens in each store, and
// the drag it hands to the strip.

#include "app/widgets/promo_tile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/gate/parent_lock.h"
#include "app/promo/promo_info.h"
#include "app/shell/app.h"
#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/sys/native.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using nlohmann::json;

// Drives the inline promo tile in a headless app and checks the app it shows, the link a tap
// opens, and when a drag goes to the strip instead. The fixture holds the promo document as JSON.
// A test first edits that document, then calls start(), which writes it to the cache folder and
// launches the app, and then place(), which puts a tile into a scrolling strip. Edits made after
// start() do not reach the file. Touches are injected into the engine with frames run between
// them, and the opened links are read back from the headless app.
class PromoTileTest : public ::testing::Test {
protected:
    PromoTileTest() {
        headless.options.screen = {568, 320};  // one pixel per content unit
        std::ifstream in(std::string(TEST_RESOURCE_DIR) + "/Promo/Bundle/promoConfig.json");
        document = json::parse(in);
        // Both gates are turned off so that a tap leads straight to its link; the gate test turns
        // one on again.
        document["moregames"]["parentgate"] = 0;
        document["moregames"]["appleparentgate"] = 0;
        // App 8 is the fallback the choice tests expect. It must stay the last record, because
        // other tests change it through document["apps"].back().
        document["apps"].push_back({{"id", 8}, {"name", "Fallback"}, {"package", "com.example.fallback"},
                                    {"appleid", 8000}, {"icon", "farm_sounds.png"}});
    }
    void start(engine::Market market = engine::Market::Google) {
        headless.options.market = market;
        std::filesystem::create_directories(headless.options.cache.value());
        // The stream closes at the end of this statement, so the document is complete on disk
        // before the app starts.
        std::ofstream(headless.options.cache.value() / "promoConfig.json") << document.dump();
        headless.start();
        headless.engine().frame();
        inlineAd = std::make_unique<InlineAd>(headless.app());
    }
    /// A tile in a strip of its own, its left edge at x 100, its middle at y 160.
    engine::Group* place(const json& config) {
        // The content is 2000 wide in a 568 wide view, which leaves room to scroll sideways;
        // vertical scrolling is off.
        auto& strip = headless.engine().appLayer().add<engine::ScrollView>(
            headless.engine().transitions(),
            engine::ScrollViewDef{.width = 568, .height = 320, .horizontal = true, .vertical = false, .scrollWidth = 2000});
        strip.setAnchor(0, 0);
        strip.setPosition({0, 0});
        strip_ = &strip;
        std::unique_ptr<engine::Group> tile = inlineAd->create(config, &strip);
        // A null tile means there was no app to show; the choice test relies on this being passed
        // on.
        if (!tile) return nullptr;
        tile->anchorX = 0;
        tile->x = 100;
        tile->y = 160;
        // The strip's content takes ownership, so the returned pointer is valid only while the
        // tile stays there.
        return &strip.content().insert(std::move(tile));
    }
    std::string header(engine::Group& tile) {
        // Looks at direct children only and takes the first text found, which is where the tile's
        // app name is expected.
        for (std::size_t i = 0; i < tile.numChildren(); ++i) {
            if (auto* text = dynamic_cast<engine::Text*>(&tile.child(i))) return text->text();
        }
        return "";
    }
    void drag(engine::Vec2 from, engine::Vec2 to) {
        engine::Engine& e = headless.engine();
        e.injectTouch(engine::TouchPhase::Began, from);
        e.frame();
        // Five equal steps with a frame after each: from x 100 to x 150 the finger passes 110,
        // 120, 130, 140 and 150. With from equal to to, as the tests here call it, the finger
        // stays put and the gesture is a tap.
        for (int i = 1; i <= 5; ++i) {
            e.injectTouch(engine::TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / 5));
            e.frame();
        }
        e.injectTouch(engine::TouchPhase::Ended, to);
        e.frame();
    }
    std::vector<std::string> openedUrls() { return headless.openedUrls(); }

    test::HeadlessApp headless;
    json document;
    // Built from the running app and declared after headless, so it is destroyed before the app it
    // was given.
    std::unique_ptr<InlineAd> inlineAd;
    // Not owned: the strip belongs to the engine's app layer. It is kept to compare with the
    // stage's touch focus.
    engine::ScrollView* strip_ = nullptr;
};

struct ChoiceCase {
    const char* name;
    bool moreGamesScene;
    const char* config;
    const char* removeApps;  ///< JSON list of ids taken out of the catalogue
    const char* shown;       ///< the app name on the tile, "" for no tile
};

class PromoTileChoiceTest : public PromoTileTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PromoTileChoiceTest, ShowsTheConfiguredAppOrTheFallback) {
    const ChoiceCase& c = GetParam();
    json remove = json::parse(c.removeApps);
    json kept = json::array();
    for (const json& record : document["apps"]) {
        // Records are dropped by id before start(), so "[8]" removes the fallback itself.
        if (std::find(remove.begin(), remove.end(), record["id"]) == remove.end()) kept.push_back(record);
    }
    document["apps"] = kept;
    document["appconfig"]["moregamesscene"] = c.moreGamesScene ? 1 : 0;
    // The list used when the more-games screen is off; it leaves out the fallback, so the two
    // sources cannot be confused.
    document["mainmenu"]["apps"] = {83, 85};
    start();
    // Confirms that the edited flag came through the file into the parsed settings; otherwise a
    // row could pass for the wrong reason.
    ASSERT_EQ(headless.app().promoInfo().settings().showMoreGamesScene, c.moreGamesScene);
    engine::Group* tile = place(json::parse(c.config));
    if (!*c.shown) {
        EXPECT_EQ(tile, nullptr);
        return;
    }
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(header(*tile), c.shown);
}

// With the screen off, the configured 85 is ignored: the tile shows Ocean Colouring from the menu
// list, not Space Memory. A missing id, an unknown one and the string "85" all lead to app 8, and
// when that is removed too there is no tile.
INSTANTIATE_TEST_SUITE_P(
    Apps, PromoTileChoiceTest,
    ::testing::Values(
        ChoiceCase{"configured_app", true, R"({"enabled": true, "appId": 85})", "[]", "Space Memory"},
        ChoiceCase{"menu_rotation_when_the_more_games_screen_is_off", false, R"({"enabled": true, "appId": 85})", "[]",
                   "Ocean Colouring"},
        ChoiceCase{"no_app_id_gives_the_fallback", true, R"({"enabled": true})", "[]", "Fallback"},
        ChoiceCase{"unknown_app_gives_the_fallback", true, R"({"enabled": true, "appId": 999})", "[]", "Fallback"},
        ChoiceCase{"id_as_text_gives_the_fallback", true, R"({"enabled": true, "appId": "85"})", "[]", "Fallback"},
        ChoiceCase{"no_fallback_no_tile", true, R"({"enabled": true, "appId": 999})", "[8]", ""},
        ChoiceCase{"own_app_is_not_filtered", true, R"({"enabled": true, "appId": 86})", "[]", "Dino Colouring Book"}),
    [](const auto& p) { return std::string(p.param.name); });

struct LinkCase {
    const char* name;
    engine::Market market;
    const char* record;  ///< merged into app 8
    const char* link;    ///< the target link after a tap; "-" for none
};

class PromoTileLinkTest : public PromoTileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PromoTileLinkTest, TapOpensTheLinkOfThisStore) {
    const LinkCase& c = GetParam();
    // A merge patch overwrites only the keys it names, so "{}" leaves the fallback record as the
    // constructor made it.
    document["apps"].back().merge_patch(json::parse(c.record));
    start(c.market);
    engine::Group* tile = place({{"enabled", true}, {"appId", 8}});
    ASSERT_NE(tile, nullptr);
    engine::Vec2 at = tile->contentBounds().centre();
    drag(at, at);
    // "-" means that no target link was set at all, which differs from "", a link that is set but
    // empty.
    if (std::string(c.link) == "-") {
        EXPECT_FALSE(inlineAd->targetLink().has_value());
        EXPECT_TRUE(openedUrls().empty());
        return;
    }
    EXPECT_EQ(inlineAd->targetLink(), std::optional<std::string>(c.link));
    if (*c.link) {
        EXPECT_EQ(openedUrls(), std::vector<std::string>{c.link});
        EXPECT_TRUE(headless.refusedUrls().empty());
    } else {
        EXPECT_TRUE(openedUrls().empty()) << "an empty link opens nothing";
    }
}

// In the Google link, = and & inside the referrer are written %3D and %26, so both utm pairs stay
// within that single parameter. An Apple id of 0 gives no link, yet an override still counts when
// it is empty, which turns "no link" into "". A filled override replaces the store's own address.
INSTANTIATE_TEST_SUITE_P(
    Markets, PromoTileLinkTest,
    ::testing::Values(
        LinkCase{"google", engine::Market::Google, "{}",
                 "market://details?id=com.example.fallback&referrer=utm_source%3DLunnickInline%26utm_campaign%3D"
                 "com.example.dinocolouring"},
        LinkCase{"amazon", engine::Market::Amazon, "{}",
                 "http://www.amazon.com/gp/mas/dl/android?p=com.example.fallback"},
        LinkCase{"apple", engine::Market::Apple, R"({"apple": 1})",
                 "https://apps.apple.com/app/id8000?mt=8&ct=xp&at=1000lqx"},
        LinkCase{"apple_without_store_id", engine::Market::Apple, R"({"apple": 1, "appleid": 0})", "-"},
        LinkCase{"apple_without_store_id_empty_override", engine::Market::Apple,
                 R"({"apple": 1, "appleid": 0, "override": ""})", ""},
        LinkCase{"samsung_has_no_link", engine::Market::Samsung, "{}", "-"},
        LinkCase{"override_wins", engine::Market::Google, R"({"override": "https://example.org/fallback"})",
                 "https://example.org/fallback"}),
    [](const auto& p) { return std::string(p.param.name); });

struct DragCase {
    const char* name;
    float dx, dy;
    bool opens;
};

class PromoTileDragTest : public PromoTileTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PromoTileDragTest, MoreThanTenUnitsScrollsTheStripInsteadOfOpening) {
    const DragCase& c = GetParam();
    start();
    engine::Group* tile = place({{"enabled", true}, {"appId", 8}});
    ASSERT_NE(tile, nullptr);
    engine::Vec2 at = tile->contentBounds().centre();
    engine::Engine& e = headless.engine();
    e.injectTouch(engine::TouchPhase::Began, at);
    e.frame();
    // One single move, so the whole distance arrives at once and the limit is tested exactly.
    e.injectTouch(engine::TouchPhase::Moved, {at.x + c.dx, at.y + c.dy});
    e.frame();
    // Read while the finger is still down, since the focus belongs to the touch in progress.
    const bool stripHasTheTouch = e.stage().focus() == strip_;
    e.injectTouch(engine::TouchPhase::Ended, {at.x + c.dx, at.y + c.dy});
    e.frame();
    EXPECT_EQ(openedUrls().size(), c.opens ? 1u : 0u);
    EXPECT_EQ(stripHasTheTouch, !c.opens);
}

// Ten units still count as a tap and eleven do not. The vertical rows show that the limit applies
// downwards too, although the strip scrolls only sideways.
INSTANTIATE_TEST_SUITE_P(Fingers, PromoTileDragTest,
                         ::testing::Values(DragCase{"left_10", -10, 0, true}, DragCase{"down_10", 0, 10, true},
                                           DragCase{"left_11", -11, 0, false}, DragCase{"down_11", 0, 11, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PromoTileTest, TheGateStandsBeforeTheLinkWhenTheDocumentAsksForIt) {
    document["moregames"]["parentgate"] = 1;
    start();
    engine::Group* tile = place({{"enabled", true}, {"appId", 8}});
    ASSERT_NE(tile, nullptr);
    engine::Vec2 at = tile->contentBounds().centre();
    drag(at, at);
    // The tap must open the parent lock window while the link stays unopened.
    EXPECT_NE(headless.app().widgetKit().window(std::string(WIN_PARENT_LOCK)), nullptr);
    EXPECT_TRUE(openedUrls().empty());
}

TEST_F(PromoTileTest, AWideNameIsScaledToFit) {
    document["apps"].back()["name"] = std::string(60, 'W');
    start();
    engine::Group* tile = place({{"enabled", true}, {"appId", 8}});
    ASSERT_NE(tile, nullptr);
    for (std::size_t i = 0; i < tile->numChildren(); ++i) {
        if (auto* text = dynamic_cast<engine::Text*>(&tile->child(i))) {
            // Makes sure that the name really is wider than the 180 units available; a shorter one
            // would not exercise the scaling.
            ASSERT_GT(text->width(), 180);
            // The extra 20 leaves a margin: a text 340 wide is scaled by 180 / 360 = 0.5 and shows
            // 170 wide.
            EXPECT_FLOAT_EQ(text->xScale, 180 / (text->width() + 20));
        }
    }
}

}  // namespace
}  // namespace app
