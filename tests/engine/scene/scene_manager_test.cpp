// The scene manager: lifecycle events and their order, effects over time on the
// virtual clock, changes asked for from inside events, overlays and clean-up.

#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

/// Writes "<name>.<event>" for every event; `hooks` may act on an event.
class LoggingScene : public Scene {
public:
    // The references are looked through at each event, so a hook put into the map after the scene
    // was built still runs.
    LoggingScene(Log& log, std::map<std::string, std::function<void()>>& hooks) : log_(log), hooks_(hooks) {}

    void create(const SceneParams&) override { record("create"); }
    void willShow(const SceneParams&) override { record("willShow"); }
    void didShow(const SceneParams&) override { record("didShow"); }
    void willHide() override { record("willHide"); }
    void didHide() override { record("didHide"); }
    void destroy() override { record("destroy"); }

private:
    // The entry is logged before its hook runs. Events that the hook sets off therefore come after
    // it in the log, and a hook that throws still leaves its own entry.
    void record(const std::string& event) {
        std::string entry = sceneName() + "." + event;
        log_.push_back(entry);
        if (auto hook = hooks_.find(entry); hook != hooks_.end()) hook->second();
    }
    Log& log_;
    std::map<std::string, std::function<void()>>& hooks_;
};

class SceneManagerTest : public ::testing::Test {
protected:
    SceneManagerTest() {
        // The factories only capture `this`; `log` and `hooks` are read when the manager builds a
        // scene. Each call gives a new scene, which is how a destroyed one can log "create" again.
        for (const char* name : {"A", "B", "C", "Popup"}) {
            scenes.registerScene(name, [this] { return std::make_unique<LoggingScene>(log, hooks); });
        }
    }

    // The clock moves first so that the transitions see the new time. The flush comes last, after
    // anything the transitions ended or removed in this frame.
    void frame() {
        clock.advanceFrame();
        transitions.update();
        stage.flush();
    }
    /// Frames until `ms` have passed; the events logged meanwhile.
    Log runFor(double ms) {
        // Earlier entries are dropped, so whoever needs them must call take() first. Only what
        // these frames log is returned.
        log.clear();
        // Only whole frames are run, so the last one may go a little past `ms`.
        double start = clock.nowMs();
        while (clock.nowMs() - start < ms) frame();
        return take();
    }
    // Reading also empties the log, so each expectation lists just the events since the last one.
    Log take() {
        Log out = log;
        log.clear();
        return out;
    }

    // The order of these members matters: they are built from top to bottom, and the stage, the
    // transitions and the manager are each given members declared above them.
    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    Stage stage{480, 320, 480, 320, errors};
    Group& layer = stage.root().add<Group>();
    Transitions transitions{clock, errors};
    SceneManager scenes{stage, layer, transitions, errors};
    Log log;
    std::map<std::string, std::function<void()>> hooks;
};

TEST_F(SceneManagerTest, GotoSceneRunsTheLifecycleInOrder) {
    // No frame is run before the check, so without an effect the whole change has to happen inside
    // the call.
    scenes.gotoScene("A");
    EXPECT_EQ(take(), (Log{"A.create", "A.willShow", "A.didShow"}));
    EXPECT_EQ(scenes.currentName(), "A");

    scenes.gotoScene("B");
    // B is built before A hears that it will hide, and both "will" events come before both "did"
    // events.
    EXPECT_EQ(take(), (Log{"B.create", "A.willHide", "B.willShow", "A.didHide", "B.didShow"}));
    EXPECT_EQ(scenes.currentName(), "B");
    EXPECT_EQ(scenes.previousName(), "A");
    // The scene left behind stays in the layer, invisible and below the new one.
    EXPECT_FALSE(scenes.scene("A")->view().visible);
    EXPECT_TRUE(scenes.scene("B")->view().visible);
    EXPECT_GT(layer.indexOf(scenes.scene("B")->view()), layer.indexOf(scenes.scene("A")->view()));

    // Going back finds the hidden scene alive: no second create.
    scenes.gotoScene("A");
    // The same interleaving as before, with the roles swapped and no "create", since A was kept.
    EXPECT_EQ(take(), (Log{"B.willHide", "A.willShow", "B.didHide", "A.didShow"}));
    EXPECT_EQ(scenes.previousName(), "B");

    scenes.gotoScene("A");
    EXPECT_TRUE(take().empty()) << "going to the current scene changes nothing";
}

TEST_F(SceneManagerTest, UnregisteredSceneIsAProgrammingError) {
    // The mistake is thrown at the caller, unlike an exception from a scene's own event, which
    // goes to the error listeners.
    EXPECT_THROW(scenes.gotoScene("Nowhere"), ProgrammingError);
}

struct EffectCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* label;
    SceneEffect effect;
};

class SceneEffects : public SceneManagerTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(SceneEffects, DidEventsComeOnlyAfterTheEffectTime) {
    scenes.gotoScene("A");
    // Some time passes before the change, so an effect not timed from the call itself would end in
    // the wrong frame.
    runFor(100);
    take();

    double start = clock.nowMs();
    scenes.gotoScene("B", {.effect = GetParam().effect, .timeMs = 400});
    // The "will" events belong to the call; the "did" events are left to the frames.
    EXPECT_EQ(take(), (Log{"B.create", "A.willHide", "B.willShow"}));
    EXPECT_TRUE(scenes.changing());
    // The log must stay empty in every frame short of 400 ms. The loop stops at the first frame
    // that reaches it, so the "did" events have to come in that very frame, not one later.
    do {
        frame();
        if (clock.nowMs() - start < 400) {
            ASSERT_TRUE(log.empty()) << log.front() << " at " << clock.nowMs() - start;
        }
    } while (clock.nowMs() - start < 400);
    EXPECT_EQ(take(), (Log{"A.didHide", "B.didShow"}));
    EXPECT_FALSE(scenes.changing());

    Group& a = scenes.scene("A")->view();
    Group& b = scenes.scene("B")->view();
    EXPECT_FALSE(a.visible);
    // Whichever property the effect moved, the shown scene must end at its resting place and fully
    // opaque.
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.alpha, 1);
    // The hidden scene is ready to be shown again as it was.
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.alpha, 1);
}

INSTANTIATE_TEST_SUITE_P(Effects, SceneEffects,
                         ::testing::Values(EffectCase{"Fade", SceneEffect::Fade},
                                           EffectCase{"SlideUp", SceneEffect::SlideUp},
                                           EffectCase{"FromBottom", SceneEffect::FromBottom}),
                         [](const ::testing::TestParamInfo<EffectCase>& c) { return std::string(c.param.label); });

struct DeferredCase {
    const char* label;
    const char* event;  // the event of B that asks for C
    double effectMs;
};

class DeferredChange : public SceneManagerTest, public ::testing::WithParamInterface<DeferredCase> {};

TEST_P(DeferredChange, GotoSceneFromInsideASceneEventWaitsUntilTheChangeIsOver) {
    const DeferredCase& c = GetParam();
    // The same change is used for going to B and, from the hook, to C, so both run with the effect
    // or both without.
    SceneChange change{.effect = c.effectMs > 0 ? SceneEffect::Fade : SceneEffect::None, .timeMs = c.effectMs};
    hooks[c.event] = [&] { scenes.gotoScene("C", change); };
    scenes.gotoScene("A");
    take();

    scenes.gotoScene("B", change);
    // Sixty frames are about 1000 ms, enough for two fades of 300 ms one after the other.
    for (int i = 0; i < 60; ++i) frame();
    // Even when C is asked for in B.create, B's change runs to B.didShow before C.create.
    EXPECT_EQ(log, (Log{"B.create", "A.willHide", "B.willShow", "A.didHide", "B.didShow", "C.create", "B.willHide",
                        "C.willShow", "B.didHide", "C.didShow"}));
    EXPECT_EQ(scenes.currentName(), "C");
    EXPECT_TRUE(scenes.scene("C")->view().visible);
    EXPECT_FALSE(scenes.scene("B")->view().visible);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeferredChange,
                         ::testing::Values(DeferredCase{"FromCreate", "B.create", 0},
                                           DeferredCase{"FromWillShow", "B.willShow", 0},
                                           DeferredCase{"FromCreateDuringFade", "B.create", 300},
                                           DeferredCase{"FromWillShowDuringFade", "B.willShow", 300}),
                         [](const ::testing::TestParamInfo<DeferredCase>& c) { return std::string(c.param.label); });

TEST_F(SceneManagerTest, GotoSceneDuringARunningEffectEndsThatChangeFirst) {
    scenes.gotoScene("A");
    scenes.gotoScene("B", {.effect = SceneEffect::SlideUp, .timeMs = 300});
    // This also drops the events of both calls so far, which is why the next list opens with
    // A.didHide.
    runFor(100);
    // Without a frame in between, the call closes the change to B, with its "did" events, and then
    // makes the whole change to C.
    scenes.gotoScene("C");  // e.g. a button pressed while B slides in
    EXPECT_EQ(take(), (Log{"A.didHide", "B.didShow", "C.create", "B.willHide", "C.willShow", "B.didHide",
                           "C.didShow"}));
    EXPECT_EQ(scenes.currentName(), "C");
    EXPECT_FALSE(scenes.changing());
    // 400 ms reach well past the old effect's 300 ms, so an end still waiting there would log its
    // events a second time.
    EXPECT_TRUE(runFor(400).empty()) << "the cut-short effect ended for good";
    // Both hidden scenes are left as they were before the effect moved them.
    EXPECT_EQ(scenes.scene("A")->view().y, 0);
    EXPECT_EQ(scenes.scene("B")->view().y, 0);
    EXPECT_FALSE(scenes.scene("B")->view().visible);
}

TEST_F(SceneManagerTest, ChangeWhoseEffectWasCancelledFromOutsideEndsAtTheNextChange) {
    scenes.gotoScene("A");
    scenes.gotoScene("B", {.effect = SceneEffect::Fade, .timeMs = 300});
    runFor(100);
    // With the transition gone nothing is left to end the change by itself: 400 ms bring no "did"
    // event, and the next gotoScene has to close it.
    transitions.cancelAll();  // e.g. a screen that stops every transition it sees
    EXPECT_TRUE(runFor(400).empty());
    scenes.gotoScene("C");
    EXPECT_EQ(take(), (Log{"A.didHide", "B.didShow", "C.create", "B.willHide", "C.willShow", "B.didHide",
                           "C.didShow"}));
    EXPECT_EQ(scenes.currentName(), "C");
}

TEST_F(SceneManagerTest, OverlayShowsAboveTheSceneAndHidingDestroysIt) {
    scenes.gotoScene("A");
    take();
    scenes.showOverlay("Popup");
    EXPECT_EQ(take(), (Log{"Popup.create", "Popup.willShow", "Popup.didShow"}));
    EXPECT_EQ(scenes.overlayName(), "Popup");
    EXPECT_EQ(scenes.currentName(), "A");
    // Taken while the popup lives, so that the ref can show later that the view is really gone.
    ObjectRef popupView = scenes.scene("Popup")->view().ref();
    // Overlays live in a layer above every scene.
    EXPECT_EQ(popupView.get()->parent()->parent(), layer.parent());
    // The popup's parent is a sibling of the scenes' layer, and a higher index means further in
    // front.
    EXPECT_GT(stage.root().indexOf(*popupView.get()->parent()), stage.root().indexOf(layer));

    scenes.hideOverlay();
    EXPECT_EQ(take(), (Log{"Popup.willHide", "Popup.didHide", "Popup.destroy"}));
    EXPECT_EQ(scenes.overlayName(), std::nullopt);
    EXPECT_EQ(scenes.scene("Popup"), nullptr);
    // The manager forgets the scene at once; its view is checked only after a flush.
    stage.flush();
    EXPECT_FALSE(popupView);

    scenes.showOverlay("Popup");
    EXPECT_EQ(take(), (Log{"Popup.create", "Popup.willShow", "Popup.didShow"})) << "a new overlay each time";
}

TEST_F(SceneManagerTest, OverlayHiddenWithAnEffectGoesWhenTheEffectEnds) {
    scenes.gotoScene("A");
    scenes.showOverlay("Popup", {.effect = SceneEffect::FromBottom, .timeMs = 200});
    EXPECT_EQ(runFor(250), (Log{"Popup.didShow"}));
    scenes.hideOverlay(SceneEffect::Fade, 200);
    EXPECT_EQ(take(), (Log{"Popup.willHide"}));
    // The name is given up as soon as hiding starts, though the scene is destroyed only when the
    // fade ends.
    EXPECT_EQ(scenes.overlayName(), std::nullopt);
    EXPECT_EQ(runFor(250), (Log{"Popup.didHide", "Popup.destroy"}));
    EXPECT_EQ(scenes.scene("Popup"), nullptr);
}

TEST_F(SceneManagerTest, RemoveHiddenDestroysEveryOtherSceneButKeepsTheOverlay) {
    scenes.gotoScene("A");
    scenes.gotoScene("B");
    scenes.gotoScene("C");
    scenes.showOverlay("Popup");
    ObjectRef aView = scenes.scene("A")->view().ref();
    take();

    scenes.removeHidden();
    Log events = take();
    // Which scene is destroyed first is left open, so the events are sorted before comparing.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (Log{"A.destroy", "B.destroy"}));
    EXPECT_EQ(scenes.scene("A"), nullptr);
    EXPECT_EQ(scenes.scene("B"), nullptr);
    EXPECT_NE(scenes.scene("C"), nullptr);
    EXPECT_NE(scenes.scene("Popup"), nullptr);
    stage.flush();
    EXPECT_FALSE(aView);
    // Only C's view is left, because the popup's view sits in the overlay layer.
    EXPECT_EQ(layer.numChildren(), 1u);

    scenes.gotoScene("A");
    EXPECT_EQ(take().front(), "A.create") << "a removed scene is built afresh";
}

TEST_F(SceneManagerTest, ThrowingSceneEventIsReportedAndTheChangeGoesOn) {
    std::vector<std::string> reported;
    errors.addListener([&](const UnhandledError& e) {
        reported.push_back(e.where + ": " + e.message);
        return true;
    });
    // The entry is logged before the throw, so the expected log below is that of a normal change.
    hooks["B.willShow"] = [] { throw std::runtime_error("willShow failed"); };
    scenes.gotoScene("A");
    take();
    scenes.gotoScene("B");
    EXPECT_EQ(take(), (Log{"B.create", "A.willHide", "B.willShow", "A.didHide", "B.didShow"}));
    // The listener gets the place "scene" and the exception's own text.
    EXPECT_EQ(reported, (std::vector<std::string>{"scene: willShow failed"}));
    EXPECT_EQ(scenes.currentName(), "B");
}

}  // namespace
}  // namespace engine
