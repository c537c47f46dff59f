// Cost of offering one touch to a display tree of 2,000 objects: the walk that
// finds the hit objects, then the handlers in stacking order.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/errors.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace {

using namespace engine;

constexpr int kGroups = 40;
constexpr int kPerGroup = 50;  // 40 × 50 = 2,000 squares

// Squares of 20 units on a 12-unit grid, so that neighbours overlap and one point
// hits up to four of them. Each group is a row; every square has a handler.
struct Tree {
    UnhandledErrors errors;
    Stage stage{800, 600, 800, 600, errors};

    Tree(bool nested, bool consuming) {
        for (int g = 0; g < kGroups; ++g) {
            Group* parent = &stage.root();
            if (nested) {
                parent = &stage.root().add<Group>();
                parent->setPosition({0, 12.0f * static_cast<float>(g)});
                parent->setTouchHandler([](const TouchEvent&) { return false; });
            }
            for (int i = 0; i < kPerGroup; ++i) {
                auto& r = parent->add<RectShape>(20, 20);
                r.setPosition({12.0f * static_cast<float>(i) + 10, (nested ? 0 : 12.0f * static_cast<float>(g)) + 10});
                r.setTouchHandler([consuming](const TouchEvent& e) {
                    benchmark::DoNotOptimize(e.position);
                    return consuming;
                });
            }
        }
    }
};

void dispatchAt(benchmark::State& state, Vec2 at, bool nested, bool consuming) {
    Tree tree(nested, consuming);
    TouchEvent event{TouchPhase::Began, at, at, 0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(tree.stage.dispatchTouch(event));
    state.counters["objects"] = static_cast<double>(kGroups * kPerGroup + (nested ? kGroups : 0));
    state.counters["candidates"] = static_cast<double>(tree.stage.touchCandidates(at).size());
}

void BM_FlatHitConsumedByTopmost(benchmark::State& state) { dispatchAt(state, {300, 240}, false, true); }
void BM_FlatHitFallsThroughAll(benchmark::State& state) { dispatchAt(state, {300, 240}, false, false); }
void BM_FlatMiss(benchmark::State& state) { dispatchAt(state, {790, 590}, false, true); }
void BM_NestedHitConsumedByTopmost(benchmark::State& state) { dispatchAt(state, {300, 240}, true, true); }
void BM_NestedHitFallsThroughAll(benchmark::State& state) { dispatchAt(state, {300, 240}, true, false); }
void BM_NestedMiss(benchmark::State& state) { dispatchAt(state, {790, 590}, true, true); }

// A touch held by focus skips the walk.
void BM_FocusedMove(benchmark::State& state) {
    Tree tree(true, true);
    tree.stage.setFocus(tree.stage.root().child(0));
    TouchEvent event{TouchPhase::Moved, {300, 240}, {0, 0}, 0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(tree.stage.dispatchTouch(event));
}

BENCHMARK(BM_FlatHitConsumedByTopmost);
BENCHMARK(BM_FlatHitFallsThroughAll);
BENCHMARK(BM_FlatMiss);
BENCHMARK(BM_NestedHitConsumedByTopmost);
BENCHMARK(BM_NestedHitFallsThroughAll);
BENCHMARK(BM_NestedMiss);
BENCHMARK(BM_FocusedMove);

}  // namespace

BENCHMARK_MAIN();
