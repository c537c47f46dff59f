#pragma once
// A scene that shows the platform at work: shapes, an image, Arabic and Japanese
// text, a looping transition and a physics probe the finger drags; the first block
// the probe meets during a drag turns the drag's colour.

#include "engine/runtime/engine.h"

namespace app {

inline constexpr const char* kDemoSceneName = "DemoScene";

void registerDemoScene(engine::Engine& engine);

}  // namespace app
