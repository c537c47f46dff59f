/*
 * Checks the error scene, which acts as a relay: it takes a scene name from its parameters, goes
 * there, and discards the other scenes and then itself. One test follows two full round trips
 * through the scene manager, the other gives a name nobody registered and expects the scene to
 * stay and log a warning.
 */
#include "app/screens/error_scene.h"

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

TEST(ErrorScene, RelaysToTheNamedSceneDiscardsTheOthersAndRemovesItself) {
    test::HeadlessApp headless;
    headless.start();
    engine::SceneManager& scenes = headless.engine().scenes();
    // Counts how often the target is built, which shows whether a hidden one was reused.
    int created = 0;
    scenes.registerScene("Target", [&created] {
        ++created;
        return std::make_unique<engine::Scene>();
    });
    registerErrorScene(headless.engine(), headless.app().logger());
    headless.engine().raiseSystemEvent(engine::SystemEvent::Start);
    headless.engine().frame();
    ASSERT_EQ(scenes.currentName(), "Start");

    // The second round starts with Target hidden behind Start, so it also tests discarding a scene
    // left over from the first.
    for (int visit = 1; visit <= 2; ++visit) {
        scenes.gotoScene(kErrorSceneName, {.params = {.data = {{"scene", "Target"}}}});
        for (int i = 0; i < 3; ++i) headless.engine().frame();
        EXPECT_EQ(scenes.currentName(), "Target");
        EXPECT_EQ(scenes.scene("Start"), nullptr) << "the scenes before it are discarded";
        EXPECT_EQ(scenes.scene(kErrorSceneName), nullptr) << "it removes itself once it has left";
        scenes.gotoScene("Start");
        headless.engine().frame();
    }
    EXPECT_EQ(created, 2) << "the relay discards the hidden target too, so each relay builds it afresh";
}

TEST(ErrorScene, WithoutATargetItStaysPutAndWarns) {
    test::HeadlessApp headless;
    headless.start();
    registerErrorScene(headless.engine(), headless.app().logger());
    ::testing::internal::CaptureStdout();
    // Output is captured just before this call, so start-up messages cannot satisfy the check.
    headless.engine().scenes().gotoScene(kErrorSceneName, {.params = {.data = {{"scene", "NoSuchScene"}}}});
    headless.engine().frame();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(headless.engine().scenes().currentName(), kErrorSceneName);
    EXPECT_NE(out.find("no registered scene"), std::string::npos) << out;
}

}  // namespace
}  // namespace app
