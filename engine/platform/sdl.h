#pragma once
// The engine's own window onto SDL: what engine sources need to pass the engine's
// types to SDL and back. Only engine sources (and tests of them) include it; the
// engine's public headers name no SDL type.

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

#include "engine/core/types.h"
#include "engine/display/native_handles.h"
#include "engine/display/pixels.h"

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
inline TTF_Font* sdl(FontHandle font) { return static_cast<TTF_Font*>(font.get()); }

inline SDL_Rect toSdl(PixelRect r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }
/// `c` as 8-bit channels, its alpha multiplied by `alpha`.
SDL_Color toSdl(Color c, float alpha = 1.0f);

/// The engine's name for an SDL key.
std::string keyName(SDL_Keycode key);

}  // namespace engine
