#include "engine/display/capture.h"

#include <SDL_image.h>

#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace engine {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Reads the renderer's current target into a surface.
SurfacePtr readPixels(SDL_Renderer& renderer, int w, int h) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888), &SDL_FreeSurface);
    if (!surface) return surface;
    if (SDL_RenderReadPixels(&renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, surface->pixels, surface->pitch) != 0) {
        log::warning("display", std::string("cannot read pixels: ") + SDL_GetError());
        return SurfacePtr(nullptr, &SDL_FreeSurface);
    }
    return surface;
}

bool savePng(SDL_Surface& surface, const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Written next to the target and renamed, so a reader never sees half a file.
    std::filesystem::path temporary = file;
    temporary += ".partial";
    if (IMG_SavePNG(&surface, temporary.c_str()) != 0) {
        log::warning("display", "cannot write " + file.string() + ": " + IMG_GetError());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        log::warning("display", "cannot write " + file.string() + ": " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

// Draws into a fresh target texture and hands the pixels over.
template <class Draw>
SurfacePtr renderOffscreen(SDL_Renderer& renderer, int w, int h, Draw&& draw) {
    SDL_Texture* target = SDL_CreateTexture(&renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        log::warning("display", std::string("cannot create a render target: ") + SDL_GetError());
        return SurfacePtr(nullptr, &SDL_FreeSurface);
    }
    SDL_Texture* previous = SDL_GetRenderTarget(&renderer);
    SDL_SetRenderTarget(&renderer, target);
    draw();
    SurfacePtr pixels = readPixels(renderer, w, h);
    SDL_SetRenderTarget(&renderer, previous);
    SDL_DestroyTexture(target);
    return pixels;
}

}  // namespace

void renderStage(Stage& stage, TextureCache& textures, Color background, double nowMs) {
    SDL_Renderer& renderer = textures.renderer();
    SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_BLEND);
    SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawColor(&renderer, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(&renderer);
    RenderContext context(renderer, stage.pixelsPerUnit());
    context.textures = &textures;
    context.nowMs = nowMs;
    Group& root = stage.root();
    root.draw(context, stage.contentToPixels() * root.localTransform(), 1.0f);
}

bool screenshotToPng(Stage& stage, TextureCache& textures, Color background, double nowMs,
                     const std::filesystem::path& file) {
    auto pixels = renderOffscreen(textures.renderer(), stage.pixelWidth(), stage.pixelHeight(),
                                  [&] { renderStage(stage, textures, background, nowMs); });
    return pixels && savePng(*pixels, file);
}

bool captureToPng(Stage& stage, TextureCache& textures, const DisplayObject& object, const std::filesystem::path& file) {
    Affine toPixels = stage.contentToPixels() * object.contentTransform();
    Rect px = toPixels.apply(object.localBounds());
    int w = pixelInt(std::ceil(px.width())), h = pixelInt(std::ceil(px.height()));
    if (w <= 0 || h <= 0) {
        log::warning("display", "nothing to capture for " + file.string());
        return false;
    }
    SDL_Renderer& renderer = textures.renderer();
    auto pixels = renderOffscreen(renderer, w, h, [&] {
        SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(&renderer, 0, 0, 0, 0);
        SDL_RenderClear(&renderer);
        RenderContext context(renderer, stage.pixelsPerUnit());
        context.textures = &textures;
        // Draw the object where it is on screen, shifted so its bounds start at 0, 0.
        Affine shifted = Affine::translation(-std::floor(px.x0), -std::floor(px.y0)) * toPixels;
        const Group* parent = object.parent();
        float inherited = 1;
        for (const Group* p = parent; p; p = p->parent()) inherited *= p->alpha;
        object.draw(context, shifted, inherited);
    });
    if (!pixels) return false;
    // Drawn over a clear target, the colours came out multiplied by their alpha.
    unpremultiplySurface(*pixels);
    return savePng(*pixels, file);
}

}  // namespace engine
