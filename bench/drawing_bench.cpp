// Frame time of a long free drawing, drawn live (every piece every frame) and baked
// (the pieces drawn once into one render target that the frame shows), headless on
// the software renderer as the app draws: 1136 × 640 pixels of the engine's canvas
// format over a 568 × 320 content area.
//
// The pieces are what a free drawing makes: a dot for the first point of a stroke,
// then per further point a line of the brush's width and a dot on the point, in the
// three brush sizes, with soft edges, strokes wandering over the whole picture. Each row prints the
// milliseconds per frame and the ratio to the empty stage of the same kind: without
// a picture (nothing but the background) and with a picture (a full-screen tinted
// image beneath the drawing, as the colouring board has). Baking runs once per
// configuration and is printed apart. A last table holds the soft-edged pieces against
// hard-edged ones (the yardstick), 20,000 and 80,000 of them: baking them, redrawing a
// whole target (as an undo did) and redrawing only where the last stroke lay (as an
// undo does now).
// The "blended" rows draw live with opaque geometry blended like translucent
// geometry, the way it was drawn before it overwrote its pixels.
//
//     build/bench/drawing_bench [seconds per row, default 1]

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/software_canvas.h"
#include "engine/core/errors.h"
#include "engine/display/capture.h"
#include "engine/display/image.h"
#include "engine/display/render.h"
#include "engine/display/render_target.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

using bench::kContentHeight;
using bench::kContentWidth;
using bench::kPixelHeight;
using bench::kPixelWidth;
constexpr int kPointsPerStroke = 200;

enum class Mode { Live, LiveBlended, Baked };

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Live: return "live";
        case Mode::LiveBlended: return "blended";
        case Mode::Baked: return "baked";
    }
    return "";
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An opaque white line-art-like picture the size of the screen, with a hole pattern
// of transparent pixels so that the tint blitter does real work.
std::filesystem::path writePicturePng(const std::filesystem::path& folder) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kPixelWidth, kPixelHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    for (int y = 0; y < kPixelHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < kPixelWidth; ++x) {
            bool ink = (x / 40 + y / 40) % 5 == 0;
            row[x] = SDL_MapRGBA(s->format, ink ? 0 : 255, ink ? 0 : 255, ink ? 0 : 255, 255);
        }
    }
    auto file = folder / "picture@2x.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return folder / "picture.png";
}

class Board {
public:
    Board(int pieces, Mode mode, bool picture, bool soft = true)
        : mode_(mode),
          canvas_("drawing-bench", SDL_PIXELFORMAT_ARGB8888) {
        Group& root = canvas_.stage.root();
        if (picture) {
            std::filesystem::create_directories(canvas_.folder);
            auto& image = root.add<Image>(canvas_.textures.load(writePicturePng(canvas_.folder)));
            image.setAnchor(0, 0);
            image.setFillColor({0.95f, 0.9f, 0.7f, 1});
        }
        drawing_ = &root.add<Group>();
        pieces_ = &drawing_->add<Group>();
        addStrokes(*pieces_, pieces, soft);
        if (mode == Mode::Baked) {
            baked_ = &drawing_->add<RenderTarget>(canvas_.textures,
                                                  RenderTargetDef{.width = kContentWidth, .height = kContentHeight});
            baked_->setAnchor(0, 0);
            // The pieces stay in the tree, as the drawing keeps them, but are not drawn.
            pieces_->visible = false;
            auto start = Clock::now();
            bake();
            bakeMs_ = msSince(start);
        }
    }
    void frame() {
        if (mode_ == Mode::LiveBlended) {
            // renderStage's steps, with the slower way for opaque geometry.
            SDL_SetRenderDrawColor(canvas_.renderer, 255, 255, 255, 255);
            SDL_RenderClear(canvas_.renderer);
            RenderContext context(canvas_.textures.renderer(), canvas_.stage.pixelsPerUnit());
            context.textures = &canvas_.textures;
            context.opaqueGeometry = OpaqueGeometry::Blend;
            canvas_.stage.root().draw(context, canvas_.stage.contentToPixels(), 1);
        } else {
            renderStage(canvas_.stage, canvas_.textures, Color::white(), 0);
        }
        SDL_RenderPresent(canvas_.renderer);
    }
    /// Redraws the whole target from the pieces, as an undo does; milliseconds.
    double rebake() {
        auto start = Clock::now();
        baked_->clear();
        bake();
        frame();  // the frame that shows it settles what is left to do
        return msSince(start);
    }
    /// Redraws only where the last stroke's pieces lie, as an undo of it does; milliseconds.
    double redrawLastStroke() {
        auto start = Clock::now();
        const std::size_t n = pieces_->numChildren(), from = n - std::min<std::size_t>(n, 2 * kPointsPerStroke - 1);
        const Affine toPixels = pixels();
        std::optional<Rect> area;
        for (std::size_t i = from; i < n; ++i) {
            const DisplayObject& c = pieces_->child(i);
            const Rect r = (toPixels * c.localTransform()).apply(c.localBounds());
            area = area ? Rect{std::min(area->x0, r.x0), std::min(area->y0, r.y0), std::max(area->x1, r.x1),
                               std::max(area->y1, r.y1)}
                        : r;
        }
        const int x0 = static_cast<int>(area->x0) - 3, y0 = static_cast<int>(area->y0) - 3;
        const int x1 = static_cast<int>(area->x1) + 4, y1 = static_cast<int>(area->y1) + 4;
        baked_->redrawChildrenWithin(PixelRect{x0, y0, x1 - x0, y1 - y0}, *pieces_, 0, from, toPixels, 3);
        frame();
        return msSince(start);
    }
    double bakeMs() const { return bakeMs_; }

private:
    Affine pixels() const {
        const float ppu = canvas_.textures.pixelsPerUnit();
        return Affine::scaling(ppu, ppu);
    }
    // In one binding of the target, as the drawing bakes its pieces.
    void bake() { baked_->drawChildrenInPixels(*pieces_, 0, pieces_->numChildren(), pixels()); }

    // Strokes of random walks in the three brush sizes and a few colours.
    static void addStrokes(Group& group, int pieces, bool soft) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0, kContentWidth), down(0, kContentHeight), step(-6, 6);
        const float sizes[] = {4, 10, 16};
        int made = 0, stroke = 0;
        while (made < pieces) {
            float size = sizes[stroke % 3];
            Color colour{0.2f * static_cast<float>(stroke % 5), 0.6f, 1 - 0.1f * static_cast<float>(stroke % 7), 1};
            Vec2 point{across(random), down(random)};
            auto dot = [&](Vec2 at) {
                auto& c = group.add<Circle>(size / 2);
                c.smooth = soft;  // soft-edged, as the free drawing's pieces are
                c.setPosition(at);
                c.setFillColor(colour);
                ++made;
            };
            dot(point);
            for (int i = 1; i < kPointsPerStroke && made < pieces; ++i) {
                Vec2 next{std::clamp(point.x + step(random), 0.0f, kContentWidth),
                          std::clamp(point.y + step(random), 0.0f, kContentHeight)};
                auto& line = group.add<Line>(point, next);
                line.smooth = soft;
                line.setStrokeWidth(size);
                line.setStrokeColor(colour);
                ++made;
                if (made < pieces) dot(next);
                point = next;
            }
            ++stroke;
        }
    }

    Mode mode_;
    bench::SoftwareCanvas canvas_;
    Group* drawing_ = nullptr;
    Group* pieces_ = nullptr;
    RenderTarget* baked_ = nullptr;
    double bakeMs_ = 0;
};

// Milliseconds per frame, from as many frames as fit in `seconds` (at least 5).
double msPerFrame(Board& board, double seconds) {
    board.frame();  // warm caches and settle the target
    int frames = 0;
    auto start = Clock::now();
    while (frames < 5 || msSince(start) < seconds * 1000) {
        board.frame();
        ++frames;
    }
    return msSince(start) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::max(0.05, std::atof(argv[1])) : 1.0;
    std::printf("%-8s %-8s %8s %12s %10s %10s\n", "picture", "mode", "pieces", "ms/frame", "x empty", "bake ms");
    for (bool picture : {false, true}) {
        double empty = 0;
        {
            Board board(0, Mode::Live, picture);
            empty = msPerFrame(board, seconds);
        }
        for (Mode mode : {Mode::Live, Mode::LiveBlended, Mode::Baked}) {
            for (int pieces : {0, 5000, 20000}) {
                if (mode == Mode::LiveBlended && pieces == 0) continue;
                Board board(pieces, mode, picture);
                double ms = msPerFrame(board, seconds);
                std::printf("%-8s %-8s %8d %12.3f %10.2f", picture ? "yes" : "no", modeName(mode), pieces, ms, ms / empty);
                if (mode == Mode::Baked) std::printf(" %10.2f", board.bakeMs());
                std::printf("\n");
            }
        }
    }
    std::printf("\n%-6s %8s %10s %8s %14s %8s %14s %8s\n", "edges", "pieces", "bake ms", "x hard", "redraw all ms",
                "x hard", "redraw area ms", "x hard");
    for (int pieces : {20000, 80000}) {
        double hard[3] = {0, 0, 0};
        for (bool soft : {false, true}) {
            Board board(pieces, Mode::Baked, true, soft);
            constexpr int kRounds = 5;
            double all = 0, area = 0;
            for (int i = 0; i < kRounds; ++i) all += board.rebake();
            for (int i = 0; i < kRounds; ++i) area += board.redrawLastStroke();
            const double figures[3] = {board.bakeMs(), all / kRounds, area / kRounds};
            if (!soft) std::copy(figures, figures + 3, hard);
            std::printf("%-6s %8d %10.2f %8.2f %14.2f %8.2f %14.2f %8.2f\n", soft ? "soft" : "hard", pieces, figures[0],
                        figures[0] / hard[0], figures[1], figures[1] / hard[1], figures[2], figures[2] / hard[2]);
        }
    }
    return 0;
}
