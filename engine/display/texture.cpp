/*
 * Makes textures from image files, computed soft shapes and ready pixels, and hands out render
 * targets. Files pass through resolve(), decodeImage(), an optional blur and coverageOf() before
 * they are uploaded; the file cache holds them weakly, so a picture lives as long as somebody uses
 * it. Soft shapes are held strongly up to a limit, and render targets return to a pool when their
 * last user lets go. Coverage records, tile by tile, where a picture can show and where it is
 * solid.
 */
#include "engine/display/texture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/sdl.h"

namespace engine {

// Takes ownership of the handle, which the destructor destroys unless release() has taken it out
// first.
Texture::Texture(TextureHandle texture, int pixelWidth, int pixelHeight, float fileScale)
    : texture_(texture), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight), fileScale_(fileScale) {}

Texture::~Texture() {
    if (texture_) SDL_DestroyTexture(sdl(texture_));
}

TextureHandle Texture::release() {
    const TextureHandle t = texture_;
    // Emptied so that the destructor leaves the texture alone; from here the caller has to destroy
    // it.
    texture_ = TextureHandle();
    return t;
}

void Texture::useSampling(RendererHandle renderer, Sampling sampling) const {
    // The early return matters because a flush breaks up the renderer's batch of draws.
    if (sampling == sampling_ || !texture_) return;
    // The renderer applies a texture's sampling when it sends its queue, not per draw.
    SDL_RenderFlush(sdl(renderer));
    sampling_ = sampling;
    SDL_SetTextureScaleMode(sdl(texture_), sampling == Sampling::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

Texture::Coverage coverageOf(const SDL_Surface& surface) { return coverageOf(surface, 0, 0, surface.w, surface.h); }

// Describes a surface placed at (`left`, `top`) in a texture that may be larger. `solid` starts
// true for tiles wholly under the surface and is cleared by any pixel not fully opaque; `own`
// starts false and is set by any pixel with some alpha. Unsuitable input gives back a default
// Coverage.
Texture::Coverage coverageOf(const SDL_Surface& surface, int left, int top, int textureWidth, int textureHeight) {
    Texture::Coverage c;
    // Rows are read as 32-bit values below, so only four-byte pixels will do.
    if (surface.format->BytesPerPixel != 4 || surface.w <= 0 || surface.h <= 0 || textureWidth <= 0 ||
        textureHeight <= 0 || left < 0 || top < 0 || left + surface.w > textureWidth || top + surface.h > textureHeight) {
        return c;
    }
    const Uint32 amask = surface.format->Amask;
    const bool whole = left == 0 && top == 0 && surface.w == textureWidth && surface.h == textureHeight;
    // Without an alpha channel a surface filling the whole texture is opaque, and no tile grid is
    // needed.
    if (amask == 0) {
        c.opaque = whole;
        if (whole) return c;
    }
    const int T = Texture::kTile;
    // Rounded up, so a texture one texel wider than a tile gets two columns, the second mostly
    // outside it.
    c.columns = (textureWidth + T - 1) / T;
    c.rows = (textureHeight + T - 1) / T;
    std::vector<bool> own(static_cast<std::size_t>(c.columns * c.rows), false);
    // Tiles the surface does not reach wholly hold clear texels.
    c.solid.assign(own.size(), false);
    for (int ty = top / T; ty * T < top + surface.h; ++ty) {
        for (int tx = left / T; tx * T < left + surface.w; ++tx) {
            // The far edges are cut to the texture's size, so a partial tile at the right or
            // bottom border can still count as solid.
            const bool inside = tx * T >= left && ty * T >= top &&
                                std::min((tx + 1) * T, textureWidth) <= left + surface.w &&
                                std::min((ty + 1) * T, textureHeight) <= top + surface.h;
            c.solid[static_cast<std::size_t>(ty * c.columns + tx)] = inside;
        }
    }
    // Gathers the bitwise AND of all pixels; its alpha bits stay complete only if every pixel is
    // fully opaque.
    Uint32 all = amask;
    for (int y = 0; y < surface.h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface.pixels) +
                                                                 y * surface.pitch);
        const std::size_t tileRow = static_cast<std::size_t>((top + y) / T * c.columns);
        // Tiles by texture texels: the first and last may hold only part of a tile's row.
        for (int x = 0; x < surface.w;) {
            const int tx = (left + x) / T;
            // The tile's end in surface coordinates: were a tile 8 texels and `left` 3, the first
            // run would stop at x 5.
            const int end = std::min(surface.w, (tx + 1) * T - left);
            // OR finds any alpha in the run, AND finds whether all of it is full, so the inner
            // loop needs no branches.
            Uint32 any = 0, every = amask;
            for (; x < end; ++x) {
                any |= row[x];
                every &= row[x];
            }
            const std::size_t tile = tileRow + static_cast<std::size_t>(tx);
            // Pixels without an alpha channel always count as something to show.
            if (amask == 0 || (any & amask)) own[tile] = true;
            if ((every & amask) != amask) c.solid[tile] = false;
            all &= every;
        }
    }
    // Filtering carries a texel into the tiles beside its own: a tile shows when it or
    // a neighbour holds anything.
    c.shows.assign(own.size(), false);
    for (int ty = 0; ty < c.rows; ++ty) {
        for (int tx = 0; tx < c.columns; ++tx) {
            bool shows = false;
            for (int dy = -1; dy <= 1 && !shows; ++dy) {
                for (int dx = -1; dx <= 1 && !shows; ++dx) {
                    int nx = tx + dx, ny = ty + dy;
                    shows = nx >= 0 && ny >= 0 && nx < c.columns && ny < c.rows &&
                            own[static_cast<std::size_t>(ny * c.columns + nx)];
                }
            }
            c.shows[static_cast<std::size_t>(ty * c.columns + tx)] = shows;
        }
    }
    // Texels outside the surface are clear, so only a surface that is the whole texture can be opaque.
    c.opaque = whole && (amask == 0 || (all & amask) == amask);
    return c;
}

namespace {

// The surface is only read and stays the caller's to free. Null, after a warning, when the
// renderer refuses.
std::shared_ptr<Texture> textureOf(RendererHandle renderer, SDL_Surface& surface, float fileScale) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl(renderer), &surface);
    if (!t) {
        log::warning("display", std::string("cannot create texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return std::make_shared<Texture>(TextureHandle(t), surface.w, surface.h, fileScale);
}

/// The texture of a soft shape's `surface`, which goes with the call.
std::shared_ptr<Texture> softTextureOf(RendererHandle renderer, SDL_Surface* surface) {
    // Soft shapes are computed directly in pixels, hence a scale of 1.
    auto texture = textureOf(renderer, *surface, 1);
    SDL_FreeSurface(surface);
    return texture;
}

}  // namespace

// The pool of spares is held by a shared pointer so that targets still in use can tell, through a
// weak one, whether the cache is gone.
TextureCache::TextureCache(RendererHandle renderer, float pixelsPerUnit)
    : renderer_(renderer), pixelsPerUnit_(pixelsPerUnit), spareTargets_(std::make_shared<std::vector<SpareTarget>>()) {}

TextureCache::~TextureCache() { clear(); }

void TextureCache::clear() {
    // These are weak references: textures in use elsewhere live on and are merely no longer found.
    // The spares are bare handles and have to be destroyed by hand.
    cache_.clear();
    for (const SpareTarget& spare : *spareTargets_) SDL_DestroyTexture(sdl(spare.texture));
    spareTargets_->clear();
}

namespace {

// Spare target textures kept at most; the renderer holds about as many anyway.
constexpr std::size_t kMostSpareTargets = 8;
constexpr int kTargetStep = 64;
// Limits only the rounding up; a request beyond it is still made at its own size.
constexpr int kMostTargetSide = 16384;

}  // namespace

// The result may be larger than asked for, and a reused target is not cleared here, so the caller
// has to clear or cover what it uses. The returned pointer's deleter puts the target back in the
// pool.
std::shared_ptr<Texture> TextureCache::targetTexture(int pixelWidth, int pixelHeight) {
    std::vector<SpareTarget>& spares = *spareTargets_;
    // The smallest spare that fits, unless it is more than twice the pixels asked for.
    auto best = spares.end();
    // Widened before multiplying, since two large sides could overflow an int.
    const long long wanted = static_cast<long long>(pixelWidth) * pixelHeight;
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        const long long area = static_cast<long long>(it->width) * it->height;
        // For 100 x 100, that is 10000 pixels, a spare of 128 x 128 (16384) will do, but one of
        // 200 x 128 (25600) is passed over as wasteful.
        if (it->width < pixelWidth || it->height < pixelHeight || area > 2 * wanted) continue;
        if (best == spares.end() || area < static_cast<long long>(best->width) * best->height) best = it;
    }
    SpareTarget chosen{TextureHandle(), pixelWidth, pixelHeight};
    if (best != spares.end()) {
        chosen = *best;
        // Taken out of the pool while in use, so that no two users share a target.
        spares.erase(best);
    } else {
        // Made in steps of size, so that a target asked for again a few pixels larger
        // (a strip built anew with other tilts) fits the texture it gave back.
        chosen.width = std::max(pixelWidth, std::min(kMostTargetSide, (pixelWidth + kTargetStep - 1) / kTargetStep * kTargetStep));
        chosen.height = std::max(pixelHeight, std::min(kMostTargetSide, (pixelHeight + kTargetStep - 1) / kTargetStep * kTargetStep));
        chosen.texture = TextureHandle(
            SDL_CreateTexture(sdl(renderer_), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, chosen.width, chosen.height));
        if (!chosen.texture) {
            log::warning("display", "cannot create a " + std::to_string(pixelWidth) + " x " +
                                        std::to_string(pixelHeight) + " render target: " + SDL_GetError());
            return nullptr;
        }
    }
    // A target can outlive the cache; a strong reference here would keep the pool alive with
    // nobody left to empty it.
    std::weak_ptr<std::vector<SpareTarget>> pool = spareTargets_;
    return std::shared_ptr<Texture>(
        new Texture(chosen.texture, chosen.width, chosen.height, pixelsPerUnit_), [pool](Texture* texture) {
            // The handle is taken out before the Texture is deleted, otherwise the destructor
            // would destroy what is about to be reused.
            const SpareTarget back{texture->release(), texture->pixelWidth(), texture->pixelHeight()};
            delete texture;
            auto spares = pool.lock();
            if (!spares) {
                SDL_DestroyTexture(sdl(back.texture));
                return;
            }
            spares->push_back(back);
            // New returns go to the back, so the front is the one that has lain unused longest.
            if (spares->size() > kMostSpareTargets) {
                SDL_DestroyTexture(sdl(spares->front().texture));
                spares->erase(spares->begin());
            }
        });
}

namespace {

std::filesystem::path withSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path out = file;
    out.replace_filename(file.stem().string() + suffix + file.extension().string());
    return out;
}

// Pixels per unit of the plain file, read off the name resolve() chose; an unchanged path means no
// larger variant was found.
float scaleOf(const std::filesystem::path& resolved, const std::filesystem::path& original) {
    if (resolved == original) return 1;
    return resolved.stem().string().ends_with("@4x") ? 4.0f : 2.0f;
}

}  // namespace

// Picks the largest variant that suits the screen and exists. At 3 pixels per unit with only an
// "@2x" file, the first test fails and the second finds it. The plain path is returned unchecked,
// so a missing file is reported by decodeImage().
std::filesystem::path TextureCache::resolve(const std::filesystem::path& file) const {
    std::error_code ec;
    if (pixelsPerUnit_ >= 3) {
        auto f = withSuffix(file, "@4x");
        if (std::filesystem::exists(f, ec)) return f;
    }
    if (pixelsPerUnit_ >= 1.5f) {
        auto f = withSuffix(file, "@2x");
        if (std::filesystem::exists(f, ec)) return f;
    }
    return file;
}

std::shared_ptr<Texture> TextureCache::load(const std::filesystem::path& file, ImageLimit limit) {
    return loadWith(file, 0, limit);
}

std::shared_ptr<Texture> TextureCache::loadBlurred(const std::filesystem::path& file, float radius, ImageLimit limit) {
    return loadWith(file, radius, limit);
}

// On success the caller owns the surface; on failure the result is null and `why` completes a
// sentence beginning with "it". The header is judged before decoding, so a refused picture costs
// no pixel memory.
SDL_Surface* decodeImage(const std::filesystem::path& file, ImageLimit limit, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        why = "is not a file";
        return nullptr;
    }
    SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
    if (!in) {
        why = std::string("cannot be opened: ") + SDL_GetError();
        return nullptr;
    }
    std::optional<ImageHeader> header = readImageHeader([in](std::uint64_t offset, std::size_t count) {
        std::string bytes(count, '\0');
        if (SDL_RWseek(in, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) return std::string();
        // Shortened to what was really read, so the header reader sees the end of the file as a
        // short answer.
        bytes.resize(SDL_RWread(in, bytes.data(), 1, count));
        return bytes;
    });
    // The code below uses `header` without a test, so imageRefusal() has to refuse an absent one.
    if (std::optional<std::string> refusal = imageRefusal(header, limit)) {
        SDL_RWclose(in);
        why = *refusal;
        return nullptr;
    }
    // Reading the header moved the position, and the decoder starts wherever the stream stands.
    SDL_RWseek(in, 0, RW_SEEK_SET);
    // The decoder follows from the format found in the header, not from the file's extension.
    SDL_Surface* surface = header->format == ImageFormat::Png ? IMG_LoadPNG_RW(in) : IMG_LoadJPG_RW(in);
    SDL_RWclose(in);
    if (!surface) {
        why = std::string("does not decode: ") + IMG_GetError();
        return nullptr;
    }
    // The limit was checked against the header's size, so a picture that decodes to another size
    // has not been checked at all.
    if (static_cast<std::uint32_t>(surface->w) != header->width ||
        static_cast<std::uint32_t>(surface->h) != header->height) {
        SDL_FreeSurface(surface);
        why = "decodes to a size other than its header states";
        return nullptr;
    }
    return surface;
}

std::shared_ptr<Texture> TextureCache::loadWith(const std::filesystem::path& file, float blurRadius, ImageLimit limit) {
    std::filesystem::path resolved = resolve(file);
    // The radius is part of the key, so plain and blurred copies of one file are kept apart.
    std::string key = resolved.string() + "#" + std::to_string(blurRadius);
    if (auto it = cache_.find(key); it != cache_.end()) {
        // An entry whose texture has gone falls through to a new load, which then replaces it.
        if (auto alive = it->second.lock()) return alive;
    }
    std::string why;
    SDL_Surface* loaded = decodeImage(resolved, limit, why);
    if (!loaded) {
        log::warning("display", "cannot load image " + resolved.string() + ": it " + why);
        return nullptr;
    }
    // A single four-byte format with alpha, which both the blur and the coverage scan need.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) {
        log::warning("display", "cannot convert image " + resolved.string() + ": " + SDL_GetError());
        return nullptr;
    }
    // The radius is given in pixels of the plain file: 3 becomes 6 on an "@2x" file, so the blur
    // looks equally wide.
    if (blurRadius > 0) blurSurface(*surface, blurRadius * scaleOf(resolved, file));
    auto texture = textureOf(renderer_, *surface, scaleOf(resolved, file));
    // Measured after the blur, which spreads alpha into formerly clear tiles, and before the
    // surface is freed.
    if (texture) texture->setCoverage(coverageOf(*surface));
    SDL_FreeSurface(surface);
    if (texture) cache_[key] = texture;
    return texture;
}

namespace {

// Quarter pixels: finer than the eye sees, coarse enough that strokes share textures.
int quarters(float v) { return static_cast<int>(std::lround(v * 4)); }

// Soft shapes drawn while zooming come in many sizes; past this many the kept ones go.
constexpr std::size_t kMostSoftShapes = 1024;
// Rows of a soft band: the fade is sampled finely whatever the band's width.
constexpr int kBandRows = 256;

// Turns a share of 0 to 1 into an alpha byte; 0.5 becomes 128, and values outside the range are
// clamped.
std::uint8_t coverage(float inside) { return static_cast<std::uint8_t>(std::lround(std::clamp(inside, 0.0f, 1.0f) * 255)); }

}  // namespace

std::shared_ptr<Texture> TextureCache::keepSoft(std::uint64_t key, std::shared_ptr<Texture> texture) {
    if (!texture) return nullptr;
    // Drops everything at once rather than tracking use; textures still held by a caller survive,
    // the others are made again on demand.
    if (soft_.size() >= kMostSoftShapes) soft_.clear();
    soft_[key] = texture;
    return texture;
}

// A white disc with a rim one pixel wide in its fade, centred off the middle by the given offset.
// Inputs are rounded first and the shape drawn from the rounded values, so equal keys mean equal
// pictures.
std::shared_ptr<Texture> TextureCache::softDisc(float radius, float offsetX, float offsetY) {
    // The centre to an eighth of a pixel: a quarter shows as a rim a shade off.
    const int r4 = std::max(1, quarters(radius)), x8 = quarters(2 * offsetX), y8 = quarters(2 * offsetY);
    // Bit 62 marks discs and bit 63 bands, as both share one map. Eight bits per offset tell apart
    // values from -16 to just under 16 pixels.
    const std::uint64_t key = (std::uint64_t{1} << 62) | (static_cast<std::uint64_t>(r4) << 16) |
                              (static_cast<std::uint64_t>(x8 & 0xff) << 8) | static_cast<std::uint64_t>(y8 & 0xff);
    if (auto found = soft_.find(key); found != soft_.end()) return found->second;
    // Radius 2.6 is stored as 10 quarters and drawn as 2.5; offset 0.3 is stored as 2 eighths and
    // drawn as 0.25.
    const float r = static_cast<float>(r4) / 4, ox = static_cast<float>(x8) / 8, oy = static_cast<float>(y8) / 8;
    // Room for the radius, half a pixel of fade and the offset, plus a clear pixel so that
    // filtering does not cut the rim. Radius 2.5 with offset 0.25 gives 4 + 1 = 5, a side of 10.
    const int half = static_cast<int>(std::ceil(r + 0.5f + std::max(std::abs(ox), std::abs(oy)))) + 1;
    const int side = 2 * half;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    const float cx = static_cast<float>(half) + ox, cy = static_cast<float>(half) + oy;
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // Alpha is full up to half a pixel inside the radius, half on it and gone half a pixel
            // outside. The colour stays white even where clear, so filtering does not darken the
            // rim.
            row[x] = (std::uint32_t{coverage(r + 0.5f - d)} << 24) | 0xffffffu;
        }
    }
    return keepSoft(key, softTextureOf(renderer_, surface));
}

// Distance from the band's middle to its texture's edge: the rounded half width, half a pixel of
// fade and one clear pixel, so 2 gives 3.5. The rounding has to match softBand().
float TextureCache::softBandReach(float halfWidth) {
    return static_cast<float>(std::max(1, quarters(halfWidth))) / 4 + 1.5f;
}

// The cross-section of a soft line, running down the rows. Both columns are alike, since nothing
// changes along the line.
std::shared_ptr<Texture> TextureCache::softBand(float halfWidth) {
    const int h4 = std::max(1, quarters(halfWidth));
    const std::uint64_t key = (std::uint64_t{2} << 62) | static_cast<std::uint64_t>(h4);
    if (auto found = soft_.find(key); found != soft_.end()) return found->second;
    const float h = static_cast<float>(h4) / 4, reach = softBandReach(halfWidth);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, kBandRows, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < kBandRows; ++y) {
        // Distance of the row's centre from the middle. With a reach of 3.5, row 0 lies at about
        // -3.49 and row 128 at about 0.01.
        const float d = -reach + (static_cast<float>(y) + 0.5f) * 2 * reach / kBandRows;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
        row[0] = row[1] = (std::uint32_t{coverage(h + 0.5f - std::abs(d))} << 24) | 0xffffffu;
    }
    return keepSoft(key, softTextureOf(renderer_, surface));
}

std::shared_ptr<Texture> TextureCache::fromPixels(const Pixels& pixels, float fileScale) {
    SDL_Surface* surface = surfaceOf(pixels);
    // The surface is not freed here; it still belongs to `pixels`.
    return surface ? textureOf(renderer_, *surface, fileScale) : nullptr;
}

namespace {

// Straight alpha to premultiplied and back. The blur runs on premultiplied colours, so
// that the clear pixels around a shape (black at alpha 0) do not darken its edges.
template <class Change>
void forEachPixel(SDL_Surface& surface, Change&& change) {
    for (int y = 0; y < surface.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface.pixels) + y * surface.pitch);
        for (int x = 0; x < surface.w; ++x) {
            std::uint8_t c[4];
            SDL_GetRGBA(row[x], surface.format, &c[0], &c[1], &c[2], &c[3]);
            change(c);
            row[x] = SDL_MapRGBA(surface.format, c[0], c[1], c[2], c[3]);
        }
    }
}

void premultiply(std::uint8_t* c) {
    // Adding 127 rounds to nearest: 200 at alpha 128 becomes 25727 / 255 = 100.
    for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>((c[ch] * c[3] + 127) / 255);
}

void unpremultiply(std::uint8_t* c) {
    // A clear pixel has no colour to recover, and dividing by its alpha would be a division by
    // zero.
    if (c[3] == 0) return;
    // Capped at 255 because rounding can leave a colour slightly above its alpha, which would
    // overflow the byte.
    for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(std::min(255, (c[ch] * 255 + c[3] / 2) / c[3]));
}

}  // namespace

// Blurs in place, with colours premultiplied for the duration. Surfaces without four-byte pixels
// are left untouched, as the passes step four bytes at a time.
void blurSurface(SDL_Surface& surface, float radius) {
    if (radius <= 0 || surface.format->BytesPerPixel != 4) return;
    // Three box blurs approximate a Gaussian; box width from the standard deviation.
    int box = std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * radius * radius / 3.0 + 1.0))) / 2);
    int w = surface.w, h = surface.h;
    int window = 2 * box + 1;
    SDL_LockSurface(&surface);
    forEachPixel(surface, premultiply);
    auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max(w, h)) * 4);
    // One box blur along `count` lines; `at` maps line and position to a pixel, so the same code
    // serves rows and columns.
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            // The line is copied first because results overwrite the pixels that later sums still
            // need.
            for (int k = 0; k < length; ++k) std::copy_n(at(i, k), 4, &line[static_cast<std::size_t>(k) * 4]);
            int sum[4] = {0, 0, 0, 0};
            for (int k = -box; k <= box; ++k) {
                // Positions beyond the ends repeat the edge pixel, so the window always holds the
                // same number of samples.
                int kk = std::clamp(k, 0, length - 1);
                for (int ch = 0; ch < 4; ++ch) sum[ch] += line[static_cast<std::size_t>(kk) * 4 + ch];
            }
            for (int k = 0; k < length; ++k) {
                std::uint8_t* out = at(i, k);
                // Rounded, not truncated: six passes of truncation would dim the picture.
                for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<std::uint8_t>((sum[ch] + window / 2) / window);
                // Slides the window by one pixel, adding the one that enters and dropping the one
                // that leaves, so the cost does not grow with the radius.
                int add = std::min(k + box + 1, length - 1), drop = std::max(k - box, 0);
                for (int ch = 0; ch < 4; ++ch)
                    sum[ch] += line[static_cast<std::size_t>(add) * 4 + ch] - line[static_cast<std::size_t>(drop) * 4 + ch];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int row, int col) { return pixels + row * surface.pitch + col * 4; });
        pass(w, h, [&](int col, int row) { return pixels + row * surface.pitch + col * 4; });
    }
    // Goes back to straight alpha, which the blend mode set in textureOf() expects.
    forEachPixel(surface, unpremultiply);
    SDL_UnlockSurface(&surface);
}

// For surfaces whose colours are already multiplied by alpha; running it on straight colours would
// brighten the half-clear pixels.
void unpremultiplySurface(SDL_Surface& surface) {
    if (surface.format->BytesPerPixel != 4) return;
    SDL_LockSurface(&surface);
    forEachPixel(surface, unpremultiply);
    SDL_UnlockSurface(&surface);
}

}  // namespace engine
