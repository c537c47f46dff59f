// The colouring board while two fingers pinch and pan it, headless on the software
// renderer at 1136 × 640 pixels: the time of one frame (the fingers' moves, the
// engine's frame and the drawing of the stage) on picture 2, at 1× with an empty
// drawing and at 4× with 20,000 drawing pieces (baked into the drawing's render
// target, which is then drawn magnified), with the ratio to the first row and, for 4×,
// to 1× with the same drawing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "app/coloring/coloring_book.h"
#include "app/shell/app.h"
#include "bench/headless_app.h"
#include "engine/core/clock.h"
#include "engine/display/capture.h"
#include "engine/display/stage.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"

namespace {

namespace fs = std::filesystem;

using Host = bench::HeadlessApp;

Host& host() {
    static Host instance("zoom-bench", true);
    return instance;
}

// Arguments: drawing pieces, and the scale the fingers pinch to (1 or 4).
void BM_PinchFrame(benchmark::State& state) {
    Host& h = host();
    engine::Engine& e = h.engine();
    auto board = std::make_unique<app::ColoringBook>(h.app(), app::BoardParams{.levelId = 2, .view = h.view()});
    h.runMs(1000);
    const int pieces = static_cast<int>(state.range(0));
    board->drawing().loadDrawing(bench::strokePieces(pieces));

    // Two fingers 20 apart on the picture's centre, spread to the wanted scale.
    const float scale = static_cast<float>(state.range(1));
    const engine::Vec2 centre = board->pictureBox().centre();
    const float apart = 20 * scale;
    e.injectTouch(engine::TouchPhase::Began, centre - engine::Vec2{10, 0}, 0);
    e.injectTouch(engine::TouchPhase::Began, centre + engine::Vec2{10, 0}, 1);
    e.frame();
    e.injectTouch(engine::TouchPhase::Moved, centre - engine::Vec2{apart / 2, 0}, 0);
    e.injectTouch(engine::TouchPhase::Moved, centre + engine::Vec2{apart / 2, 0}, 1);
    e.frame();

    // Every frame the fingers slide a little, so the picture pans (and at 1× holds still).
    int step = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine::Vec2 shift{static_cast<float>(step % 40) - 20, static_cast<float>(step % 30) - 15};
        ++step;
        e.injectTouch(engine::TouchPhase::Moved, centre + shift - engine::Vec2{apart / 2, 0}, 0);
        e.injectTouch(engine::TouchPhase::Moved, centre + shift + engine::Vec2{apart / 2, 0}, 1);
        e.frame();
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["scale"] = board->zoom().scale();
    // The 1× empty row runs first; later rows print their cost against it.
    static double firstMs = 0;
    if (pieces == 0 && scale == 1) firstMs = ms;
    if (firstMs > 0) state.counters["ratioTo1xEmpty"] = ms / firstMs;
    // And each zoomed row against 1x with the same drawing.
    static std::map<int, double> atOne;
    if (scale == 1) atOne[pieces] = ms;
    if (scale != 1 && atOne.count(pieces)) state.counters["ratioTo1xSameDrawing"] = ms / atOne[pieces];

    e.injectTouch(engine::TouchPhase::Ended, centre, 0);
    e.injectTouch(engine::TouchPhase::Ended, centre, 1);
    board.reset();
    e.frame();
}
BENCHMARK(BM_PinchFrame)
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({20000, 1})
    ->Args({20000, 4})
    ->ArgNames({"pieces", "scale"})
    ->Unit(benchmark::kMillisecond);

// A region's tint changed while the board is at 4x (a tap or the wand): the frame that
// shows it, against a frame where nothing changed, in one run.
void BM_TintAtFourTimes(benchmark::State& state) {
    Host& h = host();
    engine::Engine& e = h.engine();
    auto board = std::make_unique<app::ColoringBook>(h.app(), app::BoardParams{.levelId = 2, .view = h.view()});
    h.runMs(1000);
    e.injectWheel(board->pictureBox().centre(), std::log(4.0f) / std::log(app::BoardZoom::kWheelStep) + 0.01f);
    e.frame();
    const bool tint = state.range(0) != 0;
    const engine::Color colours[] = {{1, 0, 0}, {0, 0, 1}};
    int step = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (tint) board->frame(5)->setFillColor(colours[++step % 2]);
        e.frame();
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    static double stillMs = 0;
    if (!tint) stillMs = ms;
    if (tint && stillMs > 0) state.counters["ratioToStill"] = ms / stillMs;
    board.reset();
    e.frame();
}
BENCHMARK(BM_TintAtFourTimes)->Arg(0)->Arg(1)->ArgNames({"tinted"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
