// The yardstick of the windowed CPU figures (bench/idle_cpu.sh): an engine window of
// the given screen size that shows a change on every frame while drawing next to
// nothing (one small square that steps a pixel a frame), so every frame is drawn and
// presented as during a drag. What it costs is the floor under any screen of the app.
//
//     bare_window [--screen WxH] [engine options]    (runs until closed or killed)

#include <cstdio>

#include "engine/core/subscription.h"
#include "engine/display/shapes.h"
#include "engine/runtime/engine.h"
#include "engine/sys/launch_options.h"

int main(int argc, char** argv) {
    auto parsed = engine::parseLaunchOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "bare_window: %s\n", parsed.error().c_str());
        return 2;
    }
    engine::Engine engine(parsed.value(), engine::AppIdentity{.name = "Bare window", .folderName = "bare-window"},
                          BENCH_RESOURCE_DIR, {});
    auto& square = engine.sceneLayer().add<engine::RectShape>(4.0f, 4.0f);
    square.setAnchor(0, 0);
    square.setFillColor({1, 1, 1, 1});
    engine::Subscription steps = engine::observe(engine.frames(), [&](const engine::FrameEvent& e) {
        square.x = static_cast<float>(e.frame % 64);
    });
    return engine.run();
}
