// The colouring board, headless on the software renderer at 1136 × 640 pixels:
// - board build time for a few pictures (the model read, bodies made, images placed);
// - opening a board whose saved drawing has 0, 20,000 and 80,000 pieces: the longest
//   frame from the one that builds it through the entrance (a long drawing is baked a
//   slice a frame there), with the ratio to the empty drawing's longest frame;
// - undoing a stroke of 40 points on a drawing of 0, 20,000 and 80,000 pieces, to the end of
//   the frame that shows it, with the ratio to the empty drawing;
// - touch-to-tint: the time from a touch beginning on a region to the end of the
//   frame that shows its new tint, drawing included, and how many frames that took
//   (1 means the frame of the touch);
// - frame time of the board on picture 2 at 1x and 4x with 0, 5,000 and 20,000
//   drawing pieces, with the ratio to the empty drawing at 1x and, for 4x, to 1x with
//   the same drawing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "app/coloring/coloring_book.h"
#include "app/coloring/free_draw.h"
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

// The board's drawing layer, found by name under `view`.
const app::DrawingLayer* drawingLayerIn(engine::Group& view) {
    for (std::size_t i = 0; i < view.numChildren(); ++i) {
        if (auto* layer = dynamic_cast<const app::DrawingLayer*>(&view.child(i)); layer && layer->name == "drawing")
            return layer;
        if (auto* group = dynamic_cast<engine::Group*>(&view.child(i))) {
            if (const app::DrawingLayer* found = drawingLayerIn(*group)) return found;
        }
    }
    return nullptr;
}

// The opening frame (the board built, the restored drawing handed to its layer, the
// stage drawn) and the frames of the entrance after it, each one update and one draw;
// a long drawing is baked a slice a frame there. Every row runs the same frames, at
// least until the drawing is baked: the reported time is the longest of them.
void BM_BoardOpenWithDrawing(benchmark::State& state) {
    Host& h = host();
    const int pieces = static_cast<int>(state.range(0));
    h.app().state().drawData[2] = bench::strokePieces(pieces);
    const app::BoardParams params{.levelId = 2, .view = h.view()};
    constexpr int kEntranceFrames = 45;  // 0.75 s: past 80,000 pieces' slices
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
    double longestMs = 0, firstMs = 0, laterMs = 0, bakeFrames = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto board = std::make_unique<app::ColoringBook>(h.app(), params);
        engine::renderStage(h.engine().stage(), h.engine().textures(), engine::Color::black(), 0);
        const double first = msSince(start);
        double later = 0;
        const app::DrawingLayer* layer = drawingLayerIn(*h.view());
        int frames = 1, baking = 0;
        while (frames < kEntranceFrames || (layer && layer->baking())) {
            baking += layer && layer->baking();
            auto t = Clock::now();
            h.engine().frame();
            engine::renderStage(h.engine().stage(), h.engine().textures(), engine::Color::black(), 0);
            later = std::max(later, msSince(t));
            ++frames;
        }
        const double longest = std::max(first, later);
        state.SetIterationTime(longest / 1000);
        longestMs += longest;
        laterMs += later;
        firstMs += first;
        bakeFrames += baking;
        state.PauseTiming();
        board.reset();
        h.engine().frame();
        state.ResumeTiming();
    }
    h.app().state().drawData.erase(2);
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    longestMs /= n;
    state.counters["firstFrameMs"] = firstMs / n;
    state.counters["laterFrameMs"] = laterMs / n;  // the longest after the first
    state.counters["framesBaking"] = bakeFrames / n;
    // The empty drawing runs first; later rows are held against its frames.
    static double emptyMs = 0, emptyLaterMs = 0;
    if (pieces == 0) {
        emptyMs = longestMs;
        emptyLaterMs = laterMs / n;
    }
    if (pieces > 0 && emptyMs > 0) {
        state.counters["longestToEmpty"] = longestMs / emptyMs;
        state.counters["laterToEmpty"] = laterMs / n / emptyLaterMs;
    }
}
BENCHMARK(BM_BoardOpenWithDrawing)->Arg(0)->Arg(20000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UndoStroke(benchmark::State& state) {
    Host& h = host();
    engine::Engine& e = h.engine();
    const int pieces = static_cast<int>(state.range(0));
    auto board = std::make_unique<app::ColoringBook>(h.app(), app::BoardParams{.levelId = 2, .view = h.view()});
    h.runMs(1000);
    board->drawing().loadDrawing(bench::strokePieces(pieces));
    board->pressModeSwitch();
    h.runMs(600);
    const engine::Vec2 centre = board->pictureBox().centre();
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A stroke of 40 points across the middle of the picture, as a finger draws it.
        e.injectTouch(engine::TouchPhase::Began, centre - engine::Vec2{60, 20});
        for (int i = 1; i < 40; ++i) {
            e.injectTouch(engine::TouchPhase::Moved, centre + engine::Vec2{3.0f * static_cast<float>(i) - 60,
                                                                             std::sin(static_cast<float>(i) / 4) * 20});
        }
        e.injectTouch(engine::TouchPhase::Ended, centre + engine::Vec2{60, 0});
        e.frame();
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        board->pressUndo();
        e.frame();
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ms /= static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    static double emptyMs = 0;
    if (pieces == 0) emptyMs = ms;
    state.counters["ms"] = ms;
    if (pieces > 0 && emptyMs > 0) state.counters["ratioToEmpty"] = ms / emptyMs;
    board.reset();
    e.frame();
}
BENCHMARK(BM_UndoStroke)->Arg(0)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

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
    engine::Engine& e = h.engine();
    // The board prints a line per touched region: buffered, it costs what a device's
    // log costs, not a terminal's.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board->pressUndo();  // white again, so the next touch changes the tint
        e.frame();
        state.ResumeTiming();
        e.injectTouch(engine::TouchPhase::Began, at);
        int n = 0;
        do {
            e.frame();
            engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
            ++n;
        } while (board->frame(index)->myFill == engine::Color::white() && n < 60);
        frames += n;
        state.PauseTiming();
        e.injectTouch(engine::TouchPhase::Ended, at);
        e.frame();
        state.ResumeTiming();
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
    const float scale = static_cast<float>(state.range(1));
    if (scale != 1) {
        // The mouse wheel at the picture's centre, as many notches as reach the scale.
        e.injectWheel(board->pictureBox().centre(), std::log(scale) / std::log(app::BoardZoom::kWheelStep) + 0.01f);
        e.frame();
    }
    state.counters["scale"] = board->zoom().scale();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine::renderStage(e.stage(), e.textures(), engine::Color::black(), e.clock().nowMs());
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // The empty drawing at 1x runs first; later rows print their cost against it.
    static double emptyMs = 0;
    if (pieces == 0 && scale == 1) emptyMs = ms;
    if (emptyMs > 0) state.counters["ratioTo1xEmpty"] = ms / emptyMs;
    static std::map<int, double> atOne;
    if (scale == 1) atOne[pieces] = ms;
    if (scale != 1 && atOne.count(pieces)) state.counters["ratioTo1xSameDrawing"] = ms / atOne[pieces];
    board.reset();
    h.engine().frame();
}
BENCHMARK(BM_BoardFrame)
    ->Args({0, 1})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Args({0, 4})
    ->Args({20000, 4})
    ->ArgNames({"pieces", "scale"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
