// art_jpeg: converts a rendered PNG into a JPEG for the resource folder.
//
//   art_jpeg INPUT.png OUTPUT.jpg QUALITY
//
// A JPEG has no alpha channel, so a source with any pixel that is not fully opaque
// is refused: its transparent parts would come out as an arbitrary colour.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

int fail(const std::string& message)
{
    std::fprintf(stderr, "art_jpeg: %s\n", message.c_str());
    return 1;
}

// Counts the pixels whose alpha is below 255 (the surface is 32-bit RGBA).
long countTranslucentPixels(const SDL_Surface& surface)
{
    long count = 0;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row = static_cast<const std::uint32_t*>(surface.pixels)
            + static_cast<std::ptrdiff_t>(y) * (surface.pitch / 4);
        for (int x = 0; x < surface.w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], surface.format, &r, &g, &b, &a);
            if (a != 255)
                ++count;
        }
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: art_jpeg INPUT.png OUTPUT.jpg QUALITY");
    const std::string input = argv[1];
    const std::string output = argv[2];
    const std::string qualityText = argv[3];

    int quality = 0;
    try {
        std::size_t used = 0;
        quality = std::stoi(qualityText, &used);
        if (used != qualityText.size())
            throw std::invalid_argument(qualityText);
    } catch (const std::exception&) {
        return fail("quality must be a whole number, got '" + qualityText + "'");
    }
    if (quality < 1 || quality > 100)
        return fail("quality must lie between 1 and 100, got " + qualityText);

    Surface loaded(IMG_Load(input.c_str()));
    if (!loaded)
        return fail("cannot read " + input + ": " + IMG_GetError());
    Surface rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba)
        return fail("cannot convert " + input + ": " + SDL_GetError());

    const long translucent = countTranslucentPixels(*rgba);
    if (translucent > 0)
        return fail(input + ": " + std::to_string(translucent)
            + " pixels are not opaque; a JPEG has no alpha, so give the picture an opaque background");

    // Written beside the target and renamed, so a failed run leaves no half file
    // that the build would take as up to date.
    const std::string partial = output + ".partial";
    if (IMG_SaveJPG(rgba.get(), partial.c_str(), quality) != 0) {
        std::remove(partial.c_str());
        return fail("cannot write " + output + ": " + IMG_GetError());
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::remove(partial.c_str());
        return fail("cannot move " + partial + " to " + output);
    }
    return 0;
}
