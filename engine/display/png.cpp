/*
 * Turns an image into PNG bytes by giving SDL2_image a stream whose writes append to a string. A
 * deferred job owns its image and runs the same encoder when called, turning an empty result into
 * a failure with a message.
 */
#include "engine/display/png.h"

#include <SDL_image.h>

#include <memory>

#include "engine/platform/sdl.h"

namespace engine {

std::optional<std::string> encodePng(const Pixels& pixels) {
    SDL_Surface* surface = surfaceOf(pixels);
    if (!surface) return std::nullopt;
    std::string bytes;
    SDL_RWops* out = SDL_AllocRW();
    if (!out) return std::nullopt;
    out->hidden.unknown.data1 = &bytes;
    out->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
    };
    out->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
        // Appending only: the encoder asks where it is, never to move.
        auto* data = static_cast<std::string*>(rw->hidden.unknown.data1);
        // After 8 bytes are written, a zero offset from the current position or the end gives 8;
        // RW_SEEK_SET always gets -1.
        if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return static_cast<Sint64>(data->size());
        return -1;
    };
    out->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    out->write = [](SDL_RWops* rw, const void* from, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(from), size * count);
        // SDL counts objects, not bytes: size 4 and count 10 append 40 bytes and return 10.
        return count;
    };
    out->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    // The 1 makes SDL2_image close the stream, which frees it but leaves the string.
    const bool ok = IMG_SavePNG_RW(surface, out, 1) == 0;
    if (!ok) return std::nullopt;
    return bytes;
}

std::function<Result<std::string>()> pngContent(Pixels pixels) {
    // Shared, as a job's content must be copyable; only the writer's thread reads it.
    return [image = std::make_shared<const Pixels>(std::move(pixels))]() -> Result<std::string> {
        // Tested first because encodePng returns nullopt here without setting an SDL error.
        if (!*image) return Failure{"there is no picture to encode"};
        std::optional<std::string> png = encodePng(*image);
        if (!png) return Failure{std::string("cannot encode it as PNG: ") + IMG_GetError()};
        return std::move(*png);
    };
}

}  // namespace engine
