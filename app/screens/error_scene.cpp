/*
 * Passes control on in two steps: didShow() clears the hidden scenes and moves to the target, and
 * didHide(), which follows from that move, schedules this scene's own removal.
 */
#include "app/screens/error_scene.h"

#include <string>

#include "app/shell/logger.h"
#include "engine/anim/timers.h"
#include "engine/scene/scene.h"

namespace app {
namespace {

class ErrorScene : public engine::Scene {
public:
    ErrorScene(engine::Engine& engine, const Logger& logger) : engine_(engine), logger_(logger) {}

    void didShow(const engine::SceneParams& params) override {
        engine::SceneManager& scenes = engine_.scenes();
        scenes.removeHidden();
        auto target = params.data.find("scene");
        // The order of the tests matters: the iterator must be valid before it is read, and
        // get<std::string>() throws on a value that is not a string.
        if (target == params.data.end() || !target->is_string() || !scenes.isRegistered(target->get<std::string>())) {
            // Nowhere to go on to: stay on this empty scene rather than fail.
            logger_.warning("Core", "ErrorScene: no registered scene to go on to");
            return;
        }
        scenes.gotoScene(target->get<std::string>());
    }

    void didHide() override {
        engine::SceneManager& scenes = engine_.scenes();
        // Captures the manager and not `this`, as the scene may be gone when the timer fires. If
        // the relay has been entered again by then, it is the current scene and stays.
        engine_.timers().after(0, [&scenes] {
            if (scenes.currentName() != kErrorSceneName) scenes.removeScene(kErrorSceneName);
        });
    }

private:
    engine::Engine& engine_;
    const Logger& logger_;
};

}  // namespace

void registerErrorScene(engine::Engine& engine, const Logger& logger) {
    engine.scenes().registerScene(kErrorSceneName,
                                  [&engine, &logger] { return std::make_unique<ErrorScene>(engine, logger); });
}

}  // namespace app
