// Frame time of the whole stage drawn by the software renderer, as the headless app
// draws it: 1136 × 640 pixels over a 568 × 320 content area, filled with tinted
// images and circles. Prints time per frame and objects per frame.
//
// The first row is the headline, on the engine's own canvas format (ARGB8888). The
// rows after it show where the time goes: images alone, circles alone, the same
// images untinted (the software blitter has a fast path only without colour
// modulation), turned by 15 degrees (drawn as textured triangles instead of blits),
// and the whole stage on an ABGR8888 canvas, which takes SDL's slow tinting blitter.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "bench/software_canvas.h"
#include "engine/core/errors.h"
#include "engine/display/capture.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace {

using namespace engine;

using bench::kContentHeight;
using bench::kContentWidth;

// A soft-edged white disc of 48 × 48 pixels (24 units at 2x), the kind of picture a
// tint is made for.
std::filesystem::path writeDiscPng(const std::filesystem::path& folder) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 48, 48, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < 48; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < 48; ++x) {
            float d = std::hypot(static_cast<float>(x) - 23.5f, static_cast<float>(y) - 23.5f);
            auto a = static_cast<std::uint8_t>(std::clamp((23.5f - d) * 128.0f, 0.0f, 255.0f));
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, a);
        }
    }
    auto file = folder / "disc@2x.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return folder / "disc.png";
}

// A headless screen with `images` images (tinted or white, turned or upright) and
// `circles` half-transparent circles, spread over the whole stage.
class Screen {
public:
    Screen(int images, int circles, bool tinted, bool turned, Uint32 canvasFormat)
        : canvas_("render-bench", canvasFormat) {
        std::filesystem::create_directories(canvas_.folder);
        auto disc = canvas_.textures.load(writeDiscPng(canvas_.folder));
        Group& root = canvas_.stage.root();
        for (int i = 0; i < images; ++i) {
            auto& image = root.add<Image>(disc);
            image.setPosition(spot(i, images));
            if (tinted) image.setFillColor(colour(i));
            if (turned) image.rotation = 15;
        }
        for (int i = 0; i < circles; ++i) {
            auto& circle = root.add<Circle>(static_cast<float>(4 + i % 9));
            circle.setPosition(spot(i * 7 + 3, circles));
            circle.setFillColor(colour(i + 5));
            circle.alpha = 0.8f;
        }
        objects_ = root.numChildren();
    }
    void frame(double nowMs) {
        renderStage(canvas_.stage, canvas_.textures, Color{0.9f, 0.9f, 1, 1}, nowMs);
        SDL_RenderPresent(canvas_.renderer);
    }
    std::size_t objects() const { return objects_; }

private:
    static Vec2 spot(int i, int count) {
        // A scattered but fixed layout over the whole content area.
        float t = static_cast<float>(i) / static_cast<float>(std::max(1, count));
        return {std::fmod(static_cast<float>(i) * 37.31f, kContentWidth), t * kContentHeight};
    }
    static Color colour(int i) {
        return {0.3f + 0.1f * static_cast<float>(i % 7), 0.2f + 0.1f * static_cast<float>(i % 5),
                0.4f + 0.1f * static_cast<float>(i % 3), 1};
    }

    bench::SoftwareCanvas canvas_;
    std::size_t objects_ = 0;
};

void renderFrames(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0,
                  state.range(3) != 0, state.range(4) != 0 ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888);
    double nowMs = 0;
    for (auto _ : state) {
        screen.frame(nowMs);
        nowMs += 1000.0 / 60;
    }
    state.counters["objects/frame"] = static_cast<double>(screen.objects());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(renderFrames)
    ->ArgNames({"images", "circles", "tinted", "turned", "abgrCanvas"})
    ->Args({5000, 5000, 1, 0, 0})
    ->Args({5000, 0, 1, 0, 0})
    ->Args({0, 5000, 1, 0, 0})
    ->Args({5000, 0, 0, 0, 0})
    ->Args({5000, 0, 1, 1, 0})
    ->Args({5000, 5000, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
