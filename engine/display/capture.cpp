/*
 * Draws a whole stage or a single object through a RenderTarget, reads the pixels back and writes
 * them as a PNG. An object is first measured in screen pixels by capturePixels, which then renders
 * it shifted into a target of just that size; captureToPng adds the saving step that
 * screenshotToPng shares. renderStage has no target of its own and draws wherever the renderer
 * points at the time. Both stage paths build the same root transform, so a screenshot lays out its
 * content as a frame does.
 */
#include "engine/display/capture.h"

#include <SDL_image.h>

#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/display/png.h"
#include "engine/display/render.h"
#include "engine/display/render_target.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/platform/sdl.h"
#include "engine/sys/files.h"

namespace engine {
namespace {

bool savePng(const Pixels& pixels, const std::filesystem::path& file) {
    std::error_code ec;
    // An error goes into ec and is not looked at here: the write below is still attempted, and its
    // own result decides what the caller gets.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Encoded first and replaced whole: a reader never sees half a file, and a write
    // that fails half-way (a full disk) keeps the old picture.
    auto png = encodePng(pixels);
    if (!png) {
        log::warning("display", "cannot encode " + file.string() + ": " + IMG_GetError());
        return false;
    }
    if (!replaceWholeFile(file, *png)) {
        log::warning("display", "cannot write " + file.string() + "; the file there is kept");
        return false;
    }
    return true;
}

}  // namespace

void renderStage(Stage& stage, TextureCache& textures, Color background, double nowMs) {
    SDL_Renderer& renderer = *sdl(textures.renderer());
    SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_BLEND);
    SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawColor(&renderer, bg.r, bg.g, bg.b, bg.a);
    // The clear fills the target with the draw colour set just above, so it has to come before the
    // root draws.
    SDL_RenderClear(&renderer);
    RenderContext context(textures.renderer(), stage.pixelsPerUnit());
    context.textures = &textures;
    context.nowMs = nowMs;
    Group& root = stage.root();
    // The root is given its finished matrix: its own local transform applies first, then content
    // units become pixels.
    root.draw(context, stage.contentToPixels() * root.localTransform(), 1.0f);
}

bool screenshotToPng(Stage& stage, TextureCache& textures, Color background, double nowMs,
                     const std::filesystem::path& file) {
    // Nothing draws by time: the frame's animations have advanced before this is called.
    static_cast<void>(nowMs);
    int w = stage.pixelWidth(), h = stage.pixelHeight();
    float ppu = stage.pixelsPerUnit();
    // The target is described twice, in content units and in pixels: 1080 pixels at 3 pixels per
    // unit make a width of 360 units.
    RenderTarget shot(textures, {.width = static_cast<float>(w) / ppu, .height = static_cast<float>(h) / ppu,
                                 .pixelWidth = w, .pixelHeight = h});
    if (!shot.loaded()) return false;
    shot.clear(background);
    Group& root = stage.root();
    shot.drawInPixels(root, stage.contentToPixels() * root.localTransform());
    Pixels pixels = shot.readPixels();
    return pixels && savePng(pixels, file);
}

Pixels capturePixels(Stage& stage, TextureCache& textures, const DisplayObject& object, std::string_view what) {
    Affine toPixels = stage.contentToPixels() * object.contentTransform();
    Rect px = toPixels.apply(object.localBounds());
    // Checked as floats: a broken transform (NaN, 1e30) must not reach an int conversion.
    float fw = std::ceil(px.width()), fh = std::ceil(px.height());
    // A side of 0.2 pixels has been rounded up to 1 and passes; a side of 0 stays 0 and fails, as
    // do NaN and infinity.
    auto fits = [](float pixels) {
        return std::isfinite(pixels) && pixels >= 1 && pixels <= static_cast<float>(RenderTarget::kMaxPixels);
    };
    if (!fits(fw) || !fits(fh) || !std::isfinite(px.x0) || !std::isfinite(px.y0)) {
        log::warning("display", "nothing to capture for " + std::string(what));
        return {};
    }
    int w = static_cast<int>(fw), h = static_cast<int>(fh);
    float ppu = stage.pixelsPerUnit();
    RenderTarget capture(textures, {.width = static_cast<float>(w) / ppu, .height = static_cast<float>(h) / ppu,
                                    .pixelWidth = w, .pixelHeight = h});
    if (!capture.loaded()) return {};
    // Drawn where it is on screen, shifted so its bounds start at 0, 0, and faded by its groups.
    Affine shifted = Affine::translation(-std::floor(px.x0), -std::floor(px.y0)) * toPixels;
    float inherited = 1;
    // The object's own alpha is left out of this product. Under a group at 0.5 inside one at 0.8
    // it is drawn with an inherited alpha of 0.4.
    for (const Group* p = object.parent(); p; p = p->parent()) inherited *= p->alpha;
    capture.drawInPixels(object, shifted, inherited);
    return capture.readPixels();
}

bool captureToPng(Stage& stage, TextureCache& textures, const DisplayObject& object, const std::filesystem::path& file) {
    // The target path doubles as the name that a warning about empty bounds reports.
    Pixels pixels = capturePixels(stage, textures, object, file.string());
    return pixels && savePng(pixels, file);
}

}  // namespace engine
