// The picture grid, headless at 1136 × 640 pixels:
// - grid build time: background, strip, 18 framed and tilted items with their
//   thumbnails, and overlay, then torn down again (the level scene does this on
//   every visit, and each visit decodes the images afresh);
// - frame time with the grid showing, at rest and while a finger drags the strip:
//   touch dispatch, scrolling and animation, and the drawing of the stage on the
//   software renderer (a headless frame draws nothing by itself), with the ratio to
//   a bare frame that draws only the full-screen background.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/shell/app.h"
#include "app/widgets/page_view.h"
#include "bench/headless_app.h"
#include "engine/display/capture.h"
#include "engine/display/image.h"
#include "engine/display/texture.h"
#include "engine/sys/files.h"
#include "engine/runtime/engine.h"
#include "engine/display/stage.h"
#include "engine/scene/scene.h"

namespace {

namespace fs = std::filesystem;

using Host = bench::HeadlessApp;

Host& host() {
    static Host instance("grid-bench", false);
    return instance;
}

app::PageViewDef catalogueGrid(app::App& a) {
    return {.iconsPerPage = a.engineConfig().iconsPerPage,
            .levels = a.state().levels,
            .levelFrameConfig = a.gameConfig().levelFrameConfig};
}

void BM_GridBuild(benchmark::State& state) {
    Host& h = host();
    app::PageView grid(h.app());
    for (auto _ : state) {
        auto& layer = h.engine().sceneLayer().add<engine::Group>();
        grid.create(layer, catalogueGrid(h.app()));
        benchmark::DoNotOptimize(grid.items().size());
        grid.remove();
        layer.removeSelf();
        h.engine().stage().flush();
    }
}
BENCHMARK(BM_GridBuild)->Unit(benchmark::kMicrosecond);

// The bare frame: only the level scene's background, drawn as a grid frame draws it.
double bareFrameMs() {
    static double ms = [] {
        Host& h = host();
        engine::Engine& e = h.engine();
        auto& layer = e.sceneLayer().add<engine::Group>();
        auto path = e.files().path(engine::Folder::Resource, h.app().state().backgroundImageLevel);
        auto& background = layer.add<engine::Image>(path ? e.textures().load(*path) : nullptr, e.content().width,
                                                    e.content().height);
        background.setAnchor(0, 0);
        constexpr int kFrames = 200;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            e.frame();
            engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
        }
        double result = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                        kFrames;
        layer.removeSelf();
        e.frame();
        return result;
    }();
    return ms;
}

void BM_GridFrame(benchmark::State& state) {
    Host& h = host();
    engine::Engine& e = h.engine();
    const bool dragging = state.range(0) != 0;
    const double bareMs = bareFrameMs();
    app::PageView grid(h.app());
    auto& layer = e.sceneLayer().add<engine::Group>();
    grid.create(layer, catalogueGrid(h.app()));
    float x = 500;
    if (dragging) e.injectTouch(engine::TouchPhase::Began, {x, 160});
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (dragging) {
            x = x > 100 ? x - 3 : 500;
            e.injectTouch(engine::TouchPhase::Moved, {x, 160});
        }
        e.frame();
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ratioToBare"] = ms / bareMs;
    if (dragging) e.injectTouch(engine::TouchPhase::Ended, {x, 160});
    grid.remove();
    layer.removeSelf();
    e.frame();
}
BENCHMARK(BM_GridFrame)->Arg(0)->Arg(1)->ArgName("dragging")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
