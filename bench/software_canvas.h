// A stage drawn by SDL's software renderer onto a canvas surface in memory, as the
// headless app draws: 1136 × 640 pixels over a 568 × 320 content area. Owns a
// scratch folder for the pictures a benchmark writes, removed with the canvas.
#pragma once

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace bench {

constexpr int kPixelWidth = 1136, kPixelHeight = 640;
constexpr float kContentWidth = 568, kContentHeight = 320;

struct SoftwareCanvas {
    /// `name` prefixes the scratch folder (not made here); `format` is the canvas's SDL pixel format.
    SoftwareCanvas(const std::string& name, Uint32 format)
        : folder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          surface(SDL_CreateRGBSurfaceWithFormat(0, kPixelWidth, kPixelHeight, 32, format)),
          renderer(SDL_CreateSoftwareRenderer(surface)),
          stage(kContentWidth, kContentHeight, kPixelWidth, kPixelHeight, errors),
          textures(engine::RendererHandle(renderer), stage.pixelsPerUnit()) {}
    ~SoftwareCanvas() {
        stage.root().removeAll();
        stage.flush();
        textures.clear();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    std::filesystem::path folder;
    engine::UnhandledErrors errors;
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    engine::Stage stage;
    engine::TextureCache textures;
};

}  // namespace bench

// Why: the drawing and render benchmarks measure the same canvas; one set-up keeps
// their figures comparable and the teardown order (stage, textures, renderer,
// surface) in one place.
//
//     bench::SoftwareCanvas canvas("render-bench", SDL_PIXELFORMAT_ARGB8888);
//     engine::renderStage(canvas.stage, canvas.textures, engine::Color::white(), 0);
