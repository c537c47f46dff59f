// What the board's save after a change costs the frame that runs it, headless on the
// software renderer at 1136 × 640 pixels, for picture 2 with 0, 5,000 and 20,000
// drawing pieces. It runs two seconds after the last change and never while a finger
// is on the picture; this is the time that one frame takes longer then.
// - waiting: the frame stores the work, makes data.json's text, reads the thumbnail
//   back and waits until the engine's writer has written and flushed data.json and
//   encoded and written the thumbnail: the frame as it was when the board wrote the
//   files itself.
// - handing over: the same save as the autosave runs it now: the frame hands both files
//   to the writer and goes on; the writer's thread does the rest meanwhile.
// Each row gives wall time (the frame's lateness) and the frame thread's CPU time; the
// handing-over rows give their ratio to the waiting row of the same size, in one run.
// The last two rows add 180,000 pieces drawn on the other pictures (data.json of about
// 17 MB), which every save writes too.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <map>
#include <utility>
#include <memory>

#include "app/coloring/coloring_book.h"
#include "app/shell/app.h"
#include "bench/headless_app.h"
#include "engine/runtime/engine.h"
#include "engine/sys/file_writer.h"

namespace {

enum Save : int { kWaiting = 0, kHandingOver = 1 };

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_SaveAfterAChange(benchmark::State& state) {
    static bench::HeadlessApp host("board-save-bench", true);
    const int pieces = static_cast<int>(state.range(0));
    const auto save = static_cast<Save>(state.range(1));
    const int otherPieces = static_cast<int>(state.range(2));
    // Each row opens the picture afresh with its own drawing, not on top of the one the
    // row before saved.
    app::GlobalState& globals = host.app().state();
    globals.fillData.erase(2);
    globals.drawData.erase(2);
    globals.drawBox.erase(2);
    for (int id = 1; id <= 18; ++id) {
        if (id == 2) continue;
        if (otherPieces > 0) {
            globals.drawData[id] = bench::strokePieces(otherPieces / 17);
        } else {
            globals.drawData.erase(id);
        }
    }
    auto board = std::make_unique<app::ColoringBook>(host.app(), app::BoardParams{.levelId = 2, .view = host.view()});
    host.runMs(1000);
    board->drawing().loadDrawing(bench::strokePieces(pieces));
    if (board->drawing().getDrawGroupInfo().size() != static_cast<std::size_t>(pieces)) {
        state.SkipWithError("the drawing does not hold the row's pieces");
        return;
    }
    engine::FileWriter& writer = host.engine().writer();
    double wallMs = 0, cpuMs = 0;
    for (auto _ : state) {
        board->pressRandomColoring();  // a change, so the thumbnail is written too
        host.runMs(2000);              // the run ends; the save it schedules is due later
        const double cpu0 = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        board->keepWork();
        if (save == kWaiting) writer.flush();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpuMs += threadCpuMs() - cpu0;
        wallMs += ms;
        state.SetIterationTime(ms / 1e3);
        writer.flush();  // the next change finds the writer idle, as two seconds later it is
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frameThreadCpuMs"] = cpuMs / n;
    // The waiting row of each size runs first; the handing-over row prints against it.
    const auto row = std::pair{pieces, otherPieces};
    static std::map<std::pair<int, int>, double> waitingMs;
    if (save == kWaiting) waitingMs[row] = wallMs / n;
    if (save == kHandingOver && waitingMs.count(row)) state.counters["ratioToWaiting"] = wallMs / n / waitingMs[row];
    board.reset();
    host.engine().frame();
}
BENCHMARK(BM_SaveAfterAChange)
    ->ArgNames({"pieces", "handOver", "elsewhere"})
    ->Args({0, kWaiting, 0})
    ->Args({0, kHandingOver, 0})
    ->Args({5000, kWaiting, 0})
    ->Args({5000, kHandingOver, 0})
    ->Args({20000, kWaiting, 0})
    ->Args({20000, kHandingOver, 0})
    ->Args({20000, kWaiting, 180000})
    ->Args({20000, kHandingOver, 180000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
