// Compile time of the picture model compiler: on a generated drawing, stage by stage, and
// on every shipped picture whose drawing and sidecar are in assets/pictures.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include "tools/modelc/lineart.h"
#include "tools/modelc/model.h"
#include "tools/modelc/outline.h"
#include "tools/modelc/segment.h"
#include "tools/modelc/sidecar.h"

namespace {

namespace fs = std::filesystem;

// Times the steps that turn an SVG drawing into a picture model: loading the line art, segmenting
// it into regions, tracing outlines and compiling the whole. Four benchmarks share one synthetic
// drawing, written to the temporary folder on first use, and a sidecar whose frame count is itself
// found by segmenting that drawing once. Each does its preparation ahead of its timing loop, so a
// figure covers just the stage inside the loop. The shipped pictures are found on disk at
// start-up, so main must register them before it runs the benchmarks.
const cv::Size kCanvas{750, 1060};

// A picture-sized drawing: a big body with a belly of stripes, spots, and a row of
// scales along its back, about 30 regions.
std::string generatedSvg() {
    std::ostringstream svg;
    svg << "<svg xmlns='http://www.w3.org/2000/svg' width='750' height='1060'>"
        << "<g fill='#fff' stroke='#000' stroke-width='7' stroke-linejoin='round'>"
        << "<path d='M80 900 C60 600 200 300 380 260 C560 220 700 420 680 700 C670 880 560 980 380 990 C240 995 100 980 80 900 Z'/>"
        << "<ellipse cx='420' cy='700' rx='120' ry='220'/>";
    // Six open curves 55 units apart, from y 530 down to 805. They start and end at x 300 and 540,
    // the full width of the ellipse, so they cross its outline and cut the belly into bands.
    for (int i = 0; i < 6; ++i) svg << "<path fill='none' d='M300 " << 530 + 55 * i << " Q420 " << 545 + 55 * i << " 540 " << 530 + 55 * i << "'/>";
    for (int i = 0; i < 8; ++i) {
        const double a = 0.4 + 0.28 * i;
        // The angle runs from 2.6 to 4.56 radians, which takes the scales up the left side, from
        // about (123, 790) to about (334, 294).
        svg << "<circle cx='" << 380 + 300 * std::cos(a + 2.2) << "' cy='" << 620 + 330 * std::sin(a + 2.2) << "' r='22'/>";
    }
    // Centres lie about 42 units apart but the radius is 26, so each white-filled circle covers
    // part of the one before and leaves a narrow crescent of it.
    for (int i = 0; i < 10; ++i) svg << "<circle cx='" << 170 + 40 * i << "' cy='" << 250 - 12 * (i % 2) << "' r='26'/>";
    svg << "<circle cx='610' cy='140' r='70'/><circle cx='610' cy='140' r='30'/></g></svg>";
    return svg.str();
}

const fs::path& generatedDrawing() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "modelc_bench_generated.svg";
        // The unnamed stream closes at the end of this statement, so the text is flushed before
        // anyone gets the path.
        std::ofstream(p) << generatedSvg();
        return p;
    }();
    return path;
}

modelc::Sidecar generatedSidecar(int frames) {
    modelc::Sidecar s;
    s.canvas = kCanvas;
    s.sheet = {2048, 2048};
    s.frames = frames;
    return s;
}

// The frame count is one more than the number of regions, so 30 regions give 31 frames. The static
// keeps the result, so the extra segmentation runs once per process, in the set-up of whichever
// benchmark asks first.
int generatedFrames() {
    static const int frames = [] {
        modelc::SegmentOptions loose;
        // The count is not known yet: the 2 passed below is a placeholder, so the sidecar check
        // has to be off for this pass.
        loose.checkSidecar = false;
        const auto art = modelc::loadLineArt(generatedDrawing().string(), kCanvas, "generated");
        return int(modelc::segment(art, generatedSidecar(2), "generated", loose).regions.size()) + 1;
    }();
    return frames;
}

void BM_RenderDrawing(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(modelc::loadLineArt(generatedDrawing().string(), kCanvas, "generated"));
}

void BM_Segment(benchmark::State& state) {
    const auto art = modelc::loadLineArt(generatedDrawing().string(), kCanvas, "generated");
    const auto sidecar = generatedSidecar(generatedFrames());
    for (auto _ : state) benchmark::DoNotOptimize(modelc::segment(art, sidecar, "generated"));
}

void BM_TraceOutlines(benchmark::State& state) {
    const auto art = modelc::loadLineArt(generatedDrawing().string(), kCanvas, "generated");
    const auto s = modelc::segment(art, generatedSidecar(generatedFrames()), "generated");
    std::size_t fixtures = 0;
    for (auto _ : state) {
        const auto outlines = modelc::traceOutlines(s.labels, int(s.regions.size()));
        // Starting again at zero in every iteration makes the counter the total of one pass,
        // whatever number of iterations the library picks.
        fixtures = 0;
        for (const auto& o : outlines) fixtures += o.pieces.size();
    }
    state.counters["regions"] = double(s.regions.size());
    state.counters["fixtures"] = double(fixtures);
}

void BM_CompileGenerated(benchmark::State& state) {
    const auto sidecar = generatedSidecar(generatedFrames());
    // The generated drawing is a stress test with many narrow regions, not a picture for a
    // finger: measure the whole compile without stopping at the finger-size and area checks.
    modelc::CompileOptions options;
    options.thinIsError = options.smallIsError = options.coverageIsError = false;
    for (auto _ : state) {
        // Loading sits inside the loop here, so this figure includes rendering as well as
        // compiling.
        const auto art = modelc::loadLineArt(generatedDrawing().string(), kCanvas, "generated");
        benchmark::DoNotOptimize(modelc::compilePicture("0", art, sidecar, options));
    }
}

BENCHMARK(BM_RenderDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Segment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TraceOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileGenerated)->Unit(benchmark::kMillisecond);

// One benchmark per shipped picture: render, segment, trace, pack (no files written).
void registerShippedPictures() {
    const fs::path dir = fs::path(BENCH_SOURCE_DIR) / "assets" / "pictures";
    std::error_code error;
    for (int id = 1; id <= 18; ++id) {
        const fs::path drawing = dir / (std::to_string(id) + ".svg");
        const fs::path sidecarPath = dir / (std::to_string(id) + ".json");
        // With an error code, exists() returns false instead of throwing, so a picture lacking
        // either file is passed over.
        if (!fs::exists(drawing, error) || !fs::exists(sidecarPath, error)) continue;
        benchmark::RegisterBenchmark(("BM_CompilePicture/" + std::to_string(id)).c_str(),
                                     [=](benchmark::State& state) {
                                         try {
                                             const std::string name = std::to_string(id);
                                             // Read ahead of the timing loop, so parsing the
                                             // sidecar is not part of the figure.
                                             const auto sidecar = modelc::loadSidecar(sidecarPath.string(), name);
                                             // Timed whole, also while a picture is being redrawn.
                                             modelc::CompileOptions lenient;
                                             lenient.thinIsError = lenient.smallIsError = lenient.coverageIsError = false;
                                             std::size_t fixtures = 0;
                                             for (auto _ : state) {
                                                 const auto art = modelc::loadLineArt(drawing.string(), sidecar.canvas, name);
                                                 fixtures = std::size_t(modelc::compilePicture(name, art, sidecar, lenient).report.fixtures);
                                             }
                                             state.counters["fixtures"] = double(fixtures);
                                         } catch (const std::exception& e) {
                                             // An exception from loading or compiling marks this
                                             // one picture as failed, and the remaining benchmarks
                                             // still run.
                                             state.SkipWithError(e.what());
                                         }
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1); // as the build runs it
    registerShippedPictures();
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv; anything left over, such as a mistyped
    // flag, ends the run with status 1 before any measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
