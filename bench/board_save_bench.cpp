// What the board's save after a change costs, headless on the software renderer at
// 1136 × 640 pixels: the fills and drawing stored, data.json written and the
// thumbnail captured, for picture 2 with 0, 5,000 and 20,000 drawing pieces. It runs
// in the frame two seconds after the last change and never while a finger is on the
// picture; this is the time that one frame takes longer then.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/coloring/coloring_book.h"
#include "app/shell/app.h"
#include "bench/headless_app.h"
#include "engine/runtime/engine.h"

namespace {

void BM_SaveAfterAChange(benchmark::State& state) {
    static bench::HeadlessApp host("board-save-bench", true);
    auto board = std::make_unique<app::ColoringBook>(host.app(), app::BoardParams{.levelId = 2, .view = host.view()});
    host.runMs(1000);
    board->drawing().loadDrawing(bench::strokePieces(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        board->pressRandomColoring();  // a change, so the thumbnail is written too
        state.PauseTiming();
        host.runMs(2000);  // the run ends; the save it schedules is due later
        state.ResumeTiming();
        board->keepWork();
    }
    board.reset();
    host.engine().frame();
}
BENCHMARK(BM_SaveAfterAChange)->Arg(0)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
