// The picture grid, headless at 1136 × 640 pixels:
// - grid build time: background, strip, 18 framed and tilted items with their
//   thumbnails, and overlay, then torn down again (the level scene does this on
//   every visit, and each visit decodes the images afresh);
// - frame time with the grid showing, at rest and while a finger drags the strip
//   (touch dispatch, scrolling and animation; headless frames draw nothing).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/shell/app.h"
#include "app/shell/content_area.h"
#include "app/widgets/page_view.h"
#include "engine/runtime/engine.h"
#include "engine/display/stage.h"
#include "engine/scene/scene.h"

namespace {

namespace fs = std::filesystem;

// One headless app in a folder of its own.
class Host {
public:
    Host() : dir_(fs::temp_directory_path() / ("grid-bench-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "docs");
        engine::LaunchOptions options;
        options.mode = engine::RunMode::Headless;
        options.documents = dir_ / "docs";
        options.cache = dir_ / "cache";
        options.temporary = dir_ / "tmp";
        options.resources = BENCH_RESOURCE_DIR;
        options.settingsFile = fs::path(BENCH_SOURCE_DIR) / "res" / "settings.json";
        options.nowEpochSeconds = 1766000000;
        engine_ = std::make_unique<engine::Engine>(options, app::appIdentity(), BENCH_RESOURCE_DIR, app::contentAreaFor);
        engine_->scenes().registerScene("Start", [] { return std::make_unique<engine::Scene>(); });
        app_ = std::make_unique<app::App>(*engine_, "Start");
    }
    ~Host() {
        app_.reset();
        engine_.reset();
        fs::remove_all(dir_);
    }
    engine::Engine& engine() { return *engine_; }
    app::App& app() { return *app_; }

private:
    fs::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<app::App> app_;
};

Host& host() {
    static Host instance;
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
