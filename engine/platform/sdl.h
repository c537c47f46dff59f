#pragma once
// The engine's own window onto SDL: what engine sources need to pass the engine's
// types to SDL and back. Only engine sources (and tests of them) include it; the
// engine's public headers name no SDL type.

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

#include "engine/core/types.h"
#include "engine/display/image_file.h"
#include "engine/display/native_handles.h"
#include "engine/display/pixels.h"
#include "engine/display/texture.h"

namespace engine {

struct Pixels::Image {
    explicit Image(SDL_Surface* s) : surface(s) {}
    ~Image() { SDL_FreeSurface(surface); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    SDL_Surface* surface;
};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

/// Takes `surface` over (null gives no image).
Pixels adoptSurface(SurfacePtr surface);
/// The surface behind `pixels`, still owned by them; null without an image.
SDL_Surface* surfaceOf(const Pixels& pixels);

/// What the display code's handles stand for here.
inline SDL_Renderer* sdl(RendererHandle renderer) { return static_cast<SDL_Renderer*>(renderer.get()); }
inline SDL_Texture* sdl(TextureHandle texture) { return static_cast<SDL_Texture*>(texture.get()); }
inline TTF_Font* sdl(FontHandle font) { return static_cast<TTF_Font*>(font.get()); }

// The textures' work on SDL's surfaces (defined with them, in display/texture.cpp).

/// What of `surface` (32-bit with alpha) shows: whether it is opaque, and its clear tiles.
Texture::Coverage coverageOf(const SDL_Surface& surface);
/// The same for a texture of `textureWidth` × `textureHeight` texels that is clear but
/// for `surface`, whose top-left texel is (`left`, `top`); unknown when it does not fit.
Texture::Coverage coverageOf(const SDL_Surface& surface, int left, int top, int textureWidth, int textureHeight);
/// Decodes a PNG or JPEG file whose header states at most `limit` pixels; null, with
/// `why` set, for anything else. The header is read from the same open file that is
/// then decoded, so what was checked is what is decoded. The caller frees the surface.
SDL_Surface* decodeImage(const std::filesystem::path& file, ImageLimit limit, std::string& why);
/// In-place Gaussian-like blur (three box passes) of a 32-bit surface.
void blurSurface(SDL_Surface& surface, float radius);
/// Divides the colours of a 32-bit surface by their alpha, in place: what was drawn
/// over a clear target becomes straight colours, as PNG files hold them.
void unpremultiplySurface(SDL_Surface& surface);

inline SDL_Rect toSdl(PixelRect r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }
/// `c` as 8-bit channels, its alpha multiplied by `alpha`.
SDL_Color toSdl(Color c, float alpha = 1.0f);

/// The engine's name for an SDL key.
std::string keyName(SDL_Keycode key);

}  // namespace engine
