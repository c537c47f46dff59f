#include "app/screens/menu_scene.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/gate/parent_lock.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/scene/scene.h"
#include "engine/sys/native.h"
#include "engine/ui/widget_kit.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

class MenuSceneTest : public ::testing::Test {
protected:
    void start() {
        headless.start();
        headless.app().state().offlineMode = offline;
        engine::SceneManager& scenes = headless.engine().scenes();
        scenes.registerScene("LevelScene", [this] {
            struct Level : engine::Scene {
                explicit Level(nlohmann::json& seen) : seen_(seen) {}
                void create(const engine::SceneParams& params) override { seen_ = params.data; }
                nlohmann::json& seen_;
            };
            return std::make_unique<Level>(levelParams);
        });
        scenes.registerScene("settingScene", [] { return std::make_unique<engine::Scene>(); });
        registerMenuScene(headless.engine(), headless.app());
        scenes.gotoScene(kMenuSceneName);
        run(100);
    }
    void run(double ms) { headless.runMs(ms); }
    engine::DisplayObject* named(const std::string& name) { return headless.named(name); }
    void tap(engine::Vec2 at) { headless.tap(at); }
    void tapNamed(const std::string& name) {
        auto* object = named(name);
        ASSERT_NE(object, nullptr) << name;
        tap(object->contentBounds().centre());
    }
    void back() {
        headless.engine().injectKey("back", engine::KeyPhase::Down);
        headless.engine().injectKey("back", engine::KeyPhase::Up);
    }
    /// Texts of the toasts on screen.
    std::vector<std::string> toasts() {
        std::vector<std::string> texts;
        engine::Group& layer = headless.engine().appLayer();
        for (std::size_t i = 0; i < layer.numChildren(); ++i) {
            auto* toast = dynamic_cast<engine::Group*>(&layer.child(i));
            if (!toast || toast->name != "toast") continue;
            for (std::size_t k = 0; k < toast->numChildren(); ++k) {
                if (auto* text = dynamic_cast<engine::Text*>(&toast->child(k))) texts.push_back(text->text());
            }
        }
        return texts;
    }
    void answerGate() {
        auto* window = headless.app().widgetKit().window(std::string(WIN_PARENT_LOCK));
        ASSERT_NE(window, nullptr);
        const std::string sum = dynamic_cast<engine::Label*>(window->widgets().front())->text();
        const int answer = (sum[0] - '0') + (sum[4] - '0');
        run(600);
        auto* button = headless.app().widgetKit().widget("BUT_" + std::to_string(answer));
        tap(button->contentBounds().centre());
    }

    /// The object named `name` in the display tree of a state dump of now, or null.
    nlohmann::json dumped(const std::string& name) {
        std::function<const nlohmann::json*(const nlohmann::json&)> find = [&](const nlohmann::json& objects) {
            for (const nlohmann::json& o : objects) {
                if (o.value("name", "") == name) return &o;
                if (o.contains("children")) {
                    if (const nlohmann::json* hit = find(o["children"])) return hit;
                }
            }
            return static_cast<const nlohmann::json*>(nullptr);
        };
        const nlohmann::json dump = headless.engine().stateDump();
        const nlohmann::json* hit = find(dump["display"]);
        return hit ? *hit : nlohmann::json();
    }

    test::HeadlessApp headless;
    bool offline = false;
    nlohmann::json levelParams;
};

TEST_F(MenuSceneTest, ButtonsFadeInAfterThreeQuartersOfASecond) {
    start();
    auto* buttons = named("buttons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_FLOAT_EQ(buttons->alpha, 0);
    run(2300);
    EXPECT_FLOAT_EQ(buttons->alpha, 1);
}

TEST_F(MenuSceneTest, BackOnceShowsTheHintBackTwiceWithinThreeSecondsLeaves) {
    start();
    const std::string hint = headless.app().translation().getString(TextId::ToastBack);  // the content is wider than 320
    back();
    EXPECT_EQ(toasts(), std::vector<std::string>{hint});
    EXPECT_FALSE(headless.engine().quitting());
    run(3100);
    back();  // more than three seconds later: a first press again
    EXPECT_FALSE(headless.engine().quitting());
    run(1000);
    back();
    EXPECT_TRUE(headless.engine().quitting());
}

TEST_F(MenuSceneTest, ANarrowContentAreaGetsTheTwoLineHint) {
    headless.options.screen = {320, 480};  // a narrow content area, 320 units wide
    start();
    ASSERT_LE(headless.engine().content().width, 320);
    back();
    EXPECT_EQ(toasts(), std::vector<std::string>{headless.app().translation().getString(TextId::ToastBackPortrait)});
}

// The press that closes the gate must not start the three-second window. If it did, the next press
// would quit instead of showing the hint.
TEST_F(MenuSceneTest, BackWhileTheGateIsOpenOnlyClosesTheGate) {
    start();
    run(2300);
    tapNamed("settingsButton");
    ASSERT_TRUE(headless.app().parentLock().isOpen());
    back();
    EXPECT_FALSE(headless.app().parentLock().isOpen());
    EXPECT_TRUE(toasts().empty()) << "the press that closed the gate does not count";
    back();
    EXPECT_FALSE(headless.engine().quitting());
    EXPECT_EQ(toasts().size(), 1u);
}

// LOG_LEVEL is kept one above the logger's own level, hence the subtraction. There are five
// levels, so the sixth tap gives the same level as the first.
TEST_F(MenuSceneTest, TheHiddenCornerButtonCyclesTheLogLevels) {
    headless.options.runAs = engine::RunAs::Device;
    start();
    ASSERT_EQ(headless.app().state().LOG_LEVEL, 2);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        tap({5, 5});
        seen.push_back(headless.app().state().LOG_LEVEL - 1);  // the logger's level
    }
    EXPECT_EQ(seen, (std::vector<int>{LEVELS::LOG, LEVELS::DEBUG, LEVELS::DUMP, LEVELS::ERROR, LEVELS::WARNING,
                                      LEVELS::LOG}));
}

TEST_F(MenuSceneTest, PlayGoesToTheLevelSceneFromTheMenu) {
    start();
    run(2300);
    tapNamed("playButton");
    run(300);
    EXPECT_EQ(headless.engine().scenes().currentName(), "LevelScene");
    // A missing fromMenu reads as false here and fails the check.
    EXPECT_EQ(levelParams.value("fromMenu", false), true);
}

TEST_F(MenuSceneTest, SettingsOpenOnlyBehindTheGate) {
    start();
    run(2300);
    tapNamed("settingsButton");
    EXPECT_EQ(headless.engine().scenes().currentName(), kMenuSceneName);
    answerGate();
    run(300);
    EXPECT_EQ(headless.engine().scenes().currentName(), "settingScene");
}

TEST_F(MenuSceneTest, TheSocialPageOpensOnlyBehindTheGate) {
    start();
    run(2300);
    tapNamed("socialButton");
    auto opened = [this] {
        int n = 0;
        // Adds one for each recorded call that opens a URL, since the comparison counts as 0 or 1.
        for (const auto& r : headless.engine().native().recorded()) n += r.call == engine::NativeCall::OpenUrl;
        return n;
    };
    EXPECT_EQ(opened(), 0);
    answerGate();
    // Has to be an ASSERT, because the next line reads the last recorded call.
    ASSERT_EQ(opened(), 1);
    EXPECT_EQ(headless.engine().native().recorded().back().arguments.at(0), headless.app().settings().socialPageUrl);
}

// Steps frame by frame so that no peak is missed. The scale has to stay between 1.0 and 1.1 in
// every one of the 120 frames, with 1e-4 allowed for rounding, and must come close to the upper
// end at least once.
TEST_F(MenuSceneTest, ThePlayButtonPulsesUntilTapped) {
    start();
    auto* play = named("playButton");
    ASSERT_NE(play, nullptr);
    float largest = 1;
    for (int i = 0; i < 120; ++i) {
        headless.engine().frame();
        largest = std::max(largest, play->xScale);
        ASSERT_LE(play->xScale, 1.1f + 1e-4f);
        ASSERT_GE(play->xScale, 1.0f - 1e-4f);
    }
    EXPECT_GT(largest, 1.09f) << "grows to 1.1 in about 50 frames";
}

TEST_F(MenuSceneTest, OnlineTheSocialButtonAndThePromoShow) {
    start();
    run(2300);
    EXPECT_EQ(dumped("socialButton")["visible"], true);
    EXPECT_FALSE(dumped("promoIcon").is_null());
}

TEST_F(MenuSceneTest, OfflineNeitherTheSocialButtonNorThePromoShows) {
    offline = true;
    start();
    run(2300);
    EXPECT_EQ(dumped("socialButton")["visible"], false);
    EXPECT_TRUE(dumped("promoIcon").is_null());
}

TEST_F(MenuSceneTest, MusicPlaysOnChannelOneAtReducedVolume) {
    start();
    EXPECT_FLOAT_EQ(headless.engine().audio().volume(1), 0.3f);
}

}  // namespace
}  // namespace app
