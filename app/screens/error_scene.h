#pragma once
// A relay scene: entered with the parameter `scene`, it tears every other scene
// down and goes on to that scene without an effect, then removes itself, so the
// next use builds it anew.

#include "app/screens/scene_names.h"
#include "engine/runtime/engine.h"

namespace app {

class Logger;

/// Registers the relay under kErrorSceneName; `engine` and `logger` must outlive it.
void registerErrorScene(engine::Engine& engine, const Logger& logger);

}  // namespace app

// Why it is shaped this way
// -------------------------
// A scene cannot remove itself from inside its own event (the manager would destroy
// the object whose handler is running), so the removal waits for the next timer pass.
//
//     engine.scenes().gotoScene(kErrorSceneName, {.params = {.data = {{"scene", kMenuSceneName}}}});
