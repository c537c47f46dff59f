// The colouring board, headless on the software renderer at 1136 × 640 pixels:
// - board build time for a few pictures (the model read, bodies made, images placed);
// - touch-to-tint latency: frames from a touch beginning on a region until the
//   region's tint has changed (1 means the frame of the touch shows it);
// - frame time of the board on picture 2 with 0, 5,000 and 20,000 drawing pieces,
//   with the ratio to the empty drawing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/colouring/coloring_book.h"
#include "app/shell/app.h"
#include "bench/headless_app.h"
#include "engine/runtime/engine.h"
#include "engine/core/clock.h"
#include "engine/display/capture.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/physics/outline_description.h"
#include "engine/scene/scene.h"
#include "engine/sys/files.h"

namespace {

namespace fs = std::filesystem;

using Host = bench::HeadlessApp;

Host& host() {
    static Host instance("board-bench", true);
    return instance;
}

void BM_BoardBuild(benchmark::State& state) {
    Host& h = host();
    const app::BoardParams params{.levelId = static_cast<int>(state.range(0)), .view = h.view()};
    for (auto _ : state) {
        auto board = std::make_unique<app::ColoringBook>(h.app(), params);
        state.PauseTiming();
        board.reset();  // taken down without saving
        h.engine().frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoardBuild)->Arg(2)->Arg(13)->Arg(17)->Unit(benchmark::kMillisecond);

// The centroid of the largest fixture of the largest region: a point inside it.
engine::Vec2 pointInRegion(const app::ColoringBook& board, std::string& frame) {
    auto text = engine::readWholeFile(fs::path(BENCH_RESOURCE_DIR) / "Resource/Images/Coloring_Models/2/modelPhysics");
    auto outlines = engine::parseOutlineDescription(text.value_or(""));
    float best = 0;
    engine::Vec2 at;
    for (std::size_t i = 1; i < board.frameCount(); ++i) {
        const std::string& name = board.frame(i)->myID;
        if (name == "2_14") continue;
        for (const auto& f : outlines.value().physicsData(board.frame(i)->xScale).get(name)) {
            float area = 0, cx = 0, cy = 0;
            std::size_t n = f.shape.size() / 2;
            for (std::size_t k = 0; k < n; ++k) {
                float x0 = f.shape[2 * k], y0 = f.shape[2 * k + 1];
                float x1 = f.shape[2 * ((k + 1) % n)], y1 = f.shape[2 * ((k + 1) % n) + 1];
                float c = x0 * y1 - x1 * y0;
                area += c;
                cx += (x0 + x1) * c;
                cy += (y0 + y1) * c;
            }
            if (std::abs(area) > best) {
                best = std::abs(area);
                at = board.pictureBox().centre() + engine::Vec2{cx / (3 * area), cy / (3 * area)};
                frame = name;
            }
        }
    }
    return at;
}

void BM_TouchToTint(benchmark::State& state) {
    Host& h = host();
    auto board = std::make_unique<app::ColoringBook>(h.app(), app::BoardParams{.levelId = 2, .view = h.view()});
    h.runMs(1000);
    std::string frame;
    engine::Vec2 at = pointInRegion(*board, frame);
    std::size_t index = std::stoul(frame.substr(2));
    double frames = 0;
    for (auto _ : state) {
        board->pressUndo();  // white again, so the next touch changes the tint
        h.engine().injectTouch(engine::TouchPhase::Began, at);
        int n = 0;
        do {
            h.engine().frame();
            ++n;
        } while (board->frame(index)->myFill == engine::Color::white() && n < 60);
        frames += n;
        h.engine().injectTouch(engine::TouchPhase::Ended, at);
        h.engine().frame();
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    board.reset();
}
BENCHMARK(BM_TouchToTint)->Unit(benchmark::kMillisecond);


void BM_BoardFrame(benchmark::State& state) {
    Host& h = host();
    auto board = std::make_unique<app::ColoringBook>(h.app(), app::BoardParams{.levelId = 2, .view = h.view()});
    h.runMs(1000);
    // Strokes across the picture: dots and segments as a finger makes them.
    const int pieces = static_cast<int>(state.range(0));
    board->drawing().loadDrawing(bench::strokePieces(pieces));
    engine::Engine& e = h.engine();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // The empty drawing runs first; later rows print their cost against it.
    static double emptyMs = 0;
    if (pieces == 0) emptyMs = ms;
    if (emptyMs > 0) state.counters["ratioToEmpty"] = ms / emptyMs;
    board.reset();
    h.engine().frame();
}
BENCHMARK(BM_BoardFrame)->Arg(0)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
