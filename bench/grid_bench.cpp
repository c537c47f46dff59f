// The picture grid, headless at 1136 × 640 pixels:
// - grid build time: background, strip, 18 framed and tilted items with their
//   thumbnails, and overlay, then torn down again (the level scene does this on
//   every visit, and each visit decodes the images afresh);
// - frame time with the grid showing, at rest and while a finger drags the strip
//   (touch dispatch, scrolling and animation; headless frames draw nothing).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/shell/app.h"
#include "app/widgets/page_view.h"
#include "bench/headless_app.h"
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

void BM_GridFrame(benchmark::State& state) {
    Host& h = host();
    const bool dragging = state.range(0) != 0;
    app::PageView grid(h.app());
    auto& layer = h.engine().sceneLayer().add<engine::Group>();
    grid.create(layer, catalogueGrid(h.app()));
    float x = 500;
    if (dragging) h.engine().injectTouch(engine::TouchPhase::Began, {x, 160});
    for (auto _ : state) {
        if (dragging) {
            x = x > 100 ? x - 3 : 500;
            h.engine().injectTouch(engine::TouchPhase::Moved, {x, 160});
        }
        h.engine().frame();
        benchmark::DoNotOptimize(h.engine().stage().root().numChildren());
    }
    if (dragging) h.engine().injectTouch(engine::TouchPhase::Ended, {x, 160});
    grid.remove();
    layer.removeSelf();
    h.engine().frame();
}
BENCHMARK(BM_GridFrame)->Arg(0)->Arg(1)->ArgName("dragging")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
