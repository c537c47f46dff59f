/*
 * Lets display tests draw a stage and examine the result pixel by pixel. A test adds objects to
 * the stage's root, renders, and then looks at single pixels, counts them or takes their bounding
 * box, usually with a colour predicate. One screen class draws in software into a surface it owns;
 * the other uses a window's renderer and copies the pixels back on each render. Both take objects
 * and textures down before their renderer. Helpers for surfaces, PNG files and temporary folders
 * supply the images.
 */
#pragma once
// A stage drawn by the software renderer into a small surface, as the headless
// app draws, with the pixels read straight from that surface. Content units map
// to `pixelsPerUnit` pixels on both axes.

#include <SDL.h>
#include <gtest/gtest.h>
#include <SDL_image.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/capture.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/platform/sdl.h"

namespace engine::displaytest {

// Channels are ints rather than bytes so that differences can go below zero and -1 can stand for a
// place outside the surface.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Pixel, Pixel) = default;
};

// The tolerance applies to each channel separately, alpha included, and is inclusive: at 3, a red
// of 252 matches 255 and 251 does not.
inline bool near(Pixel p, Pixel q, int tolerance = 3) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance &&
           std::abs(p.a - q.a) <= tolerance;
}

// GoogleTest uses this operator to print pixels when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, Pixel p) {
    return out << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

/// Pixel rectangle: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct Box {
    // The end column and row are excluded, so the width is x1 - x0 and an empty box is all zeros.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(Box, Box) = default;
};

inline std::ostream& operator<<(std::ostream& out, Box b) {
    return out << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << ")";
}

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};

/// Pixel (x, y) of a 32-bit surface.
inline Pixel pixelOf(const SDL_Surface& surface, int x, int y) {
    // The pitch is in bytes and may exceed four times the width, so the row is found in bytes
    // before the cast to 32-bit pixels. Coordinates are not checked here; `Canvas::at` does that
    // for its callers.
    auto* row = static_cast<const std::uint8_t*>(surface.pixels) + y * surface.pitch;
    std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    std::uint8_t r, g, b, a;
    // The surface's own format decides the channel order, so the same code reads ABGR and ARGB
    // surfaces.
    SDL_GetRGBA(value, surface.format, &r, &g, &b, &a);
    return {r, g, b, a};
}

// Channels are narrowed to 8 bits without clamping, so 256 would be stored as 0.
inline void setPixel(SDL_Surface& surface, int x, int y, Pixel p) {
    auto* row = static_cast<std::uint8_t*>(surface.pixels) + y * surface.pitch;
    reinterpret_cast<std::uint32_t*>(row)[x] =
        SDL_MapRGBA(surface.format, static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                    static_cast<std::uint8_t>(p.b), static_cast<std::uint8_t>(p.a));
}


/// The headless app's canvas format (SDL's fastest for tinted blits).
constexpr Uint32 kAppCanvasFormat = SDL_PIXELFORMAT_ARGB8888;

// The format must be a 32-bit one, since the fill and the pixel helpers write whole 32-bit values.
inline SurfacePtr makeSurface(int w, int h, Pixel fill = {0, 0, 0, 0}, Uint32 format = SDL_PIXELFORMAT_ABGR8888) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format), &SDL_FreeSurface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixel(*s, x, y, fill);
    return s;
}

inline SurfacePtr loadPng(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // A file that cannot be loaded gives a null pointer, which the caller has to check.
    if (!loaded) return SurfacePtr(nullptr, &SDL_FreeSurface);
    // A PNG may load with another depth or channel order; converting it gives `pixelOf` the 32-bit
    // pixels it needs. The conversion makes a new surface, so the loaded one is freed separately.
    SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0), &SDL_FreeSurface);
    SDL_FreeSurface(loaded);
    return converted;
}

/// Writes a w × h PNG whose pixels come from `paint(x, y)`.
inline void writePng(const std::filesystem::path& file, int w, int h, const std::function<Pixel(int, int)>& paint) {
    SurfacePtr s = makeSurface(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixel(*s, x, y, paint(x, y));
    std::filesystem::create_directories(file.parent_path());
    IMG_SavePNG(s.get(), file.c_str());
}

/// A fresh folder, removed with its contents at the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test programs apart, the counter separates folders within
        // one process, and the random part avoids a folder left behind under a reused process id.
        path_ = std::filesystem::temp_directory_path() /
                ("display-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(std::random_device{}()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

class Canvas {
public:
    // The stage's size is the pixel size divided by the scale: 200 pixels at 2 pixels per unit
    // make a stage 100 units wide.
    Canvas(int pixelWidth, int pixelHeight, float pixelsPerUnit = 1, Uint32 format = SDL_PIXELFORMAT_ABGR8888)
        : surface_(makeSurface(pixelWidth, pixelHeight, {0, 0, 0, 0}, format)),
          renderer_(SDL_CreateSoftwareRenderer(surface_.get())),
          stage_(static_cast<float>(pixelWidth) / pixelsPerUnit, static_cast<float>(pixelHeight) / pixelsPerUnit,
                 pixelWidth, pixelHeight, errors_),
          textures_(RendererHandle(renderer_), stage_.pixelsPerUnit()) {}
    ~Canvas() {
        // Objects and textures go before the renderer that made them.
        stage_.root().removeAll();
        stage_.flush();
        // The stage and cache are members and outlive this body, so they are emptied by hand
        // before the renderer goes. The surface is freed later still, as the renderer draws into
        // it without owning it.
        textures_.clear();
        SDL_DestroyRenderer(renderer_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Stage& stage() { return stage_; }
    Group& root() { return stage_.root(); }
    TextureCache& textures() { return textures_; }
    SDL_Renderer& renderer() { return *renderer_; }

    void render(Color background = Color::black(), double nowMs = 0) {
        renderStage(stage_, textures_, background, nowMs);
        // SDL may queue drawing commands; presenting carries them out, so the surface holds the
        // finished picture when `at` reads it.
        SDL_RenderPresent(renderer_);
    }

    /// Every pixel, row by row.
    std::vector<Pixel> pixels() const {
        std::vector<Pixel> out;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) out.push_back(at(x, y));
        return out;
    }

    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    /// The pixel at (x, y); all -1 outside the surface.
    Pixel at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return {-1, -1, -1, -1};
        return pixelOf(*surface_, x, y);
    }

    /// How many pixels satisfy `test`.
    int count(const std::function<bool(Pixel)>& test) const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    /// Bounding box of the pixels that satisfy `test`; all zero when none do.
    Box extent(const std::function<bool(Pixel)>& test) const {
        // The box starts inside out, so the first match sets all four edges, and an x1 still at -1
        // means that nothing matched.
        int x0 = width(), y0 = height(), x1 = -1, y1 = -1;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (!test(at(x, y))) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) return {};
        // Adding one turns the last matching column and row into excluded ends: a single match at
        // (3, 4) gives {3, 4, 4, 5}.
        return {x0, y0, x1 + 1, y1 + 1};
    }

private:
    // The order of these members matters: the renderer is made from the surface, the stage takes
    // the error sink, and the texture cache needs both the renderer and the stage's scale.
    UnhandledErrors errors_;
    SurfacePtr surface_;
    SDL_Renderer* renderer_;
    Stage stage_;
    TextureCache textures_;
};

/// Test names for tables whose rows carry a `name`.
// A window's renderer (OpenGL through SDL's offscreen video driver, where the
// machine has one), for what only the GPU path draws.
class WindowedScreen {
public:
    // Each step runs only if the one before it succeeded, so on a machine without such a renderer
    // the pointers stay null and `ready` answers false.
    WindowedScreen(int pixelWidth, int pixelHeight) : width_(pixelWidth), height_(pixelHeight) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window_ = SDL_CreateWindow("display test", 0, 0, width_, height_, SDL_WINDOW_HIDDEN);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_) {
            // The stage has as many units as pixels, which matches the scale of 1 given to the
            // texture cache.
            stage_ = std::make_unique<Stage>(static_cast<float>(width_), static_cast<float>(height_), width_, height_, errors_);
            textures_ = std::make_unique<TextureCache>(RendererHandle(renderer_), 1.0f);
        }
    }
    ~WindowedScreen() {
        if (stage_) {
            stage_->root().removeAll();
            stage_->flush();
        }
        textures_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Check this before using the accessors or `render`, which dereference the pointers without a
    // test.
    bool ready() const { return renderer_ != nullptr; }
    Stage& stage() { return *stage_; }
    TextureCache& textures() { return *textures_; }

    SDL_Renderer& renderer() { return *renderer_; }

    std::vector<Pixel> render(double nowMs = 0) {
        renderStage(*stage_, *textures_, Color::black(), nowMs);
        std::vector<std::uint32_t> raw(static_cast<std::size_t>(width_ * height_));
        // The pixels are read before presenting, because the back buffer's contents are not
        // defined afterwards. The last argument is the row length in bytes, four per pixel.
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, raw.data(), width_ * 4);
        SDL_RenderPresent(renderer_);
        std::vector<Pixel> out;
        for (std::uint32_t p : raw) {
            // In this format red lies in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
            // 0xffff8000 becomes {255, 128, 0, 255}. Alpha is not taken from the read pixels but
            // set to 255.
            out.push_back({static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                           static_cast<int>(p & 0xff), 255});
        }
        return out;
    }

private:
    int width_, height_;
    UnhandledErrors errors_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<TextureCache> textures_;
};

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    // GoogleTest requires these names to be unique within a suite and made of letters, digits and
    // underscores.
    return row.param.name;
}

/// Pixels that are mostly the given colour.
inline std::function<bool(Pixel)> looksLike(Pixel colour, int tolerance = 40) {
    // The colour and tolerance are captured by value, so the predicate can outlive this call.
    return [=](Pixel p) { return near(p, colour, tolerance); };
}

}  // namespace engine::displaytest
