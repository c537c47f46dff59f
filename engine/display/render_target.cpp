/*
 * Draws display objects into a texture and later shows that texture as an image, keeping track of
 * what its pixels hold. Drawing goes through the two drawBound overloads: a Binding points the
 * renderer at the texture, a callback draws with a fresh RenderContext, and the bounds it reports
 * widen drawn_. Blending leaves premultiplied colours, so settle reads drawn_ back and makes them
 * straight before the target is shown, and makePremultiplied undoes that before the next
 * whole-target draw. When only a small area changes, drawIntoStraightArea converts just that
 * rectangle. The state in alpha_ and drawn_ has to match the texture, since the conversions and
 * the showing rely on both.
 */
#include "engine/display/render_target.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/display/render.h"
#include "engine/display/texture.h"
#include "engine/platform/sdl.h"

namespace engine {
namespace {

// The canvas's own format: the software renderer blits between equal formats fastest.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

// An explicit pixel count wins; otherwise the scaled size is rounded up and is at least 1. At
// 1.875 pixels per unit, 10 units make 18.75 and so 19 pixels, while a product of 20.0005 gives
// 20, not 21.
int pixelSize(float units, int pixels, float pixelsPerUnit) {
    if (pixels > 0) return pixels;
    // A hair below a whole number is that number: 30 / 1.875 × 1.875 need not be exactly 30.
    return std::max(1, static_cast<int>(std::ceil(units * pixelsPerUnit - 1e-3f)));
}

// Has to run before pixelSize, whose cast to int needs a finite value in range. The size in units
// is checked even when a pixel count overrides it: at 2 pixels per unit, 8192 units just pass and
// 8193 throw, whatever pixelWidth says.
void checkDef(const RenderTargetDef& def, float pixelsPerUnit) {
    auto fits = [&](float units, int pixels) {
        return std::isfinite(units) && units > 0 && pixels >= 0 && pixels <= RenderTarget::kMaxPixels &&
               units * pixelsPerUnit <= static_cast<float>(RenderTarget::kMaxPixels);
    };
    if (!fits(def.width, def.pixelWidth) || !fits(def.height, def.pixelHeight)) {
        throw ProgrammingError("a render target needs a positive size of at most " +
                               std::to_string(RenderTarget::kMaxPixels) + " pixels a side; got " +
                               std::to_string(def.width) + " x " + std::to_string(def.height) + " units");
    }
}

// Called from the constructor's base initialiser, so a size that checkDef rejects throws before
// the target exists. A null texture is passed on, and the methods that draw or show then test for
// it.
std::shared_ptr<Texture> makeTexture(TextureCache& textures, const RenderTargetDef& def) {
    float ppu = textures.pixelsPerUnit();
    checkDef(def, ppu);
    int w = pixelSize(def.width, def.pixelWidth, ppu), h = pixelSize(def.height, def.pixelHeight, ppu);
    std::shared_ptr<Texture> texture = textures.targetTexture(w, h);
    if (!texture) return nullptr;
    static_assert(kFormat == SDL_PIXELFORMAT_ARGB8888, "target textures come in the canvas's format");
    SDL_SetTextureBlendMode(sdl(texture->native()), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(sdl(texture->native()), SDL_ScaleModeLinear);
    return texture;
}

// Points the renderer at a target for the scope and then back at what it drew into
// before, with that target's clipping, so that a target can be drawn into even
// while another one (a capture) is being drawn.
// The viewport is the target's own `width` × `height` pixels at the texture's
// corner: a texture reused at a larger size then draws exactly as one of that size.
class Binding {
public:
    // SDL gives a newly bound texture its own viewport and no clipping, so the old target, clip
    // and viewport are all read before the switch. Reading them afterwards would save the new
    // target's state instead.
    Binding(SDL_Renderer& renderer, SDL_Texture* target, int width, int height)
        : renderer_(renderer), previous_(SDL_GetRenderTarget(&renderer)) {
        clipped_ = SDL_RenderIsClipEnabled(&renderer) == SDL_TRUE;
        if (clipped_) SDL_RenderGetClipRect(&renderer, &clip_);
        SDL_RenderGetViewport(&renderer, &viewport_);
        // When this fails the old target is still current, so bound_ stays false and the
        // destructor leaves the renderer alone. Callers have to test bound() before drawing, or
        // they would draw into whatever was bound before.
        bound_ = SDL_SetRenderTarget(&renderer, target) == 0;
        if (!bound_) {
            log::warning("display", std::string("cannot draw into a render target: ") + SDL_GetError());
            return;
        }
        const SDL_Rect own{0, 0, width, height};
        SDL_RenderSetViewport(&renderer, &own);
    }
    // The target goes back first because viewport and clip apply to the target bound at the time;
    // set earlier, they would land on the one being left. A null clip rectangle turns clipping
    // off.
    ~Binding() {
        if (!bound_) return;
        SDL_SetRenderTarget(&renderer_, previous_);
        SDL_RenderSetViewport(&renderer_, &viewport_);
        SDL_RenderSetClipRect(&renderer_, clipped_ ? &clip_ : nullptr);
    }
    // A copy would put the old target back a second time, possibly in the middle of another scope.
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    bool bound() const { return bound_; }

private:
    SDL_Renderer& renderer_;
    SDL_Texture* previous_;
    // Meaningful only while clipped_ is true.
    SDL_Rect clip_{0, 0, 0, 0};
    SDL_Rect viewport_{0, 0, 0, 0};
    bool clipped_ = false;
    bool bound_ = false;
};

// The pitch counts bytes and may be more than 4 × width, so the offset is added to a byte pointer
// before the cast to pixels.
std::uint32_t* row(SDL_Surface& surface, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface.pixels) + y * surface.pitch);
}

// Applies `change(argb, alpha)` to every partly transparent pixel; true when there was one.
template <class Change>
bool forEachPartialPixel(SDL_Surface& surface, Change&& change) {
    bool any = false;
    for (int y = 0; y < surface.h; ++y) {
        std::uint32_t* p = row(surface, y);
        for (int x = 0; x < surface.w; ++x) {
            std::uint32_t a = p[x] >> 24;
            // Clear and opaque pixels are left as they are: opaque ones are the same in both
            // forms, and an alpha of 0 would make unpremultiplied divide by zero.
            if (a == 0 || a == 255) continue;
            any = true;
            p[x] = change(p[x], a);
        }
    }
    return any;
}

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xffu; }

// Divides each colour by alpha, rounding to nearest; `a` must not be 0. With alpha 128, a stored
// 64 becomes (64 × 255 + 64) / 128 = 128. A channel above its alpha would pass 255, so 130 gives
// 259 and is capped, or it would spill into the neighbouring channel.
std::uint32_t unpremultiplied(std::uint32_t argb, std::uint32_t a) {
    auto straight = [&](int shift) { return std::min(255u, (channel(argb, shift) * 255 + a / 2) / a) << shift; };
    return (a << 24) | straight(16) | straight(8) | straight(0);
}

// Multiplies each colour by alpha / 255, rounding to nearest: 128 at alpha 128 becomes 16511 / 255
// = 64, which unpremultiplied turns back into 128. Low alphas keep little: at alpha 1 a channel of
// 200 is stored as 1 and comes back as 255.
std::uint32_t premultiplied(std::uint32_t argb, std::uint32_t a) {
    auto times = [&](int shift) { return ((channel(argb, shift) * a + 127) / 255) << shift; };
    return (a << 24) | times(16) | times(8) | times(0);
}

// Copies `area` into a new surface whose pixel (0, 0) is the area's corner. SDL reads from the
// bound target, hence the Binding, which puts the former target back on return. A missing texture
// and any failure give a null surface, which callers have to test.
SurfacePtr readArea(TextureCache& textures, const Texture* texture, PixelRect area) {
    SurfacePtr none(nullptr, &SDL_FreeSurface);
    if (!texture) return none;
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, kFormat), &SDL_FreeSurface);
    if (!surface) {
        log::warning("display", std::string("cannot read a render target: ") + SDL_GetError());
        return none;
    }
    SDL_Renderer& renderer = *sdl(textures.renderer());
    Binding binding(renderer, sdl(texture->native()), texture->pixelWidth(), texture->pixelHeight());
    if (!binding.bound()) return none;
    const SDL_Rect rect = toSdl(area);
    if (SDL_RenderReadPixels(&renderer, &rect, kFormat, surface->pixels, surface->pitch) != 0) {
        log::warning("display", std::string("cannot read a render target: ") + SDL_GetError());
        return none;
    }
    return surface;
}

// `pixels` must hold at least the area's size, start at its corner and be in the texture's own
// format, because SDL_UpdateTexture copies bytes without converting them.
bool uploadArea(const Texture& texture, PixelRect area, const SDL_Surface& pixels) {
    const SDL_Rect rect = toSdl(area);
    if (SDL_UpdateTexture(sdl(texture.native()), &rect, pixels.pixels, pixels.pitch) != 0) {
        log::warning("display", std::string("cannot update a render target: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool softwareRenderer(SDL_Renderer& renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(&renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

}  // namespace

// Draws `texture` once into a new target at one context unit per pixel, then measures the coverage
// of the result. The size check comes after the early return, so a size of 0 throws
// ProgrammingError only where a texture would really be made.
std::shared_ptr<Texture> drawnAtSize(TextureCache& textures, const Texture& texture, int pixelWidth, int pixelHeight) {
    SDL_Renderer& renderer = *sdl(textures.renderer());
    if (!sdl(texture.native()) || softwareRenderer(renderer)) return nullptr;
    checkDef(RenderTargetDef{.width = static_cast<float>(pixelWidth) / textures.pixelsPerUnit(),
                             .height = static_cast<float>(pixelHeight) / textures.pixelsPerUnit(),
                             .pixelWidth = pixelWidth,
                             .pixelHeight = pixelHeight},
             textures.pixelsPerUnit());
    // Of exactly this size, not a spare one: an image shows the whole of its texture.
    SDL_Texture* made = SDL_CreateTexture(&renderer, kFormat, SDL_TEXTUREACCESS_TARGET, pixelWidth, pixelHeight);
    if (!made) {
        log::warning("display", std::string("cannot create a texture to draw into: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    auto out = std::make_shared<Texture>(TextureHandle(made), pixelWidth, pixelHeight, textures.pixelsPerUnit());
    {
        Binding binding(renderer, sdl(out->native()), pixelWidth, pixelHeight);
        if (!binding.bound()) return nullptr;
        SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(&renderer, 0, 0, 0, 0);
        // A newly created texture has undefined contents, so it is wiped before anything is drawn.
        SDL_RenderClear(&renderer);
        // Drawn as a frame draws it, but copied rather than blended: the target keeps the
        // filtered colours themselves, which blend on the screen as the texture's would.
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        // The blend mode belongs to the source texture, which others may be showing, so it is
        // remembered here and put back after the draw. BLEND stands in if the query fails.
        SDL_GetTextureBlendMode(sdl(texture.native()), &mode);
        SDL_SetTextureBlendMode(sdl(texture.native()), SDL_BLENDMODE_NONE);
        RenderContext context(textures.renderer(), 1);
        context.textures = &textures;
        context.drawTexture(texture, PixelRect{0, 0, texture.pixelWidth(), texture.pixelHeight()},
                            Rect{0, 0, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)}, Affine{},
                            Color::white());
        // SDL may queue draws; this one is sent off before the source texture gets its own blend
        // mode back.
        SDL_RenderFlush(&renderer);
        SDL_SetTextureBlendMode(sdl(texture.native()), mode);
    }
    // Read after the Binding above has ended, as readArea makes its own. A failed read only leaves
    // the texture without coverage; it is still returned.
    if (SurfacePtr pixels = readArea(textures, out.get(), PixelRect{0, 0, pixelWidth, pixelHeight})) {
        out->setCoverage(coverageOf(*pixels));
    }
    return out;
}

RenderTarget::RenderTarget(TextureCache& textures, RenderTargetDef def)
    : Image(makeTexture(textures, def), def.width, def.height), textures_(textures), learnsCoverage_(def.learnsCoverage) {
    // The texture may be larger (a spare one reused): only this many of its pixels are the target's.
    float ppu = textures.pixelsPerUnit();
    // The same calculation as in makeTexture, so the size asked for and the size recorded agree.
    // Viewport, clamping and scaling below use these two, not the texture's own size.
    pixelWidth_ = pixelSize(def.width, def.pixelWidth, ppu);
    pixelHeight_ = pixelSize(def.height, def.pixelHeight, ppu);
    // A new target texture holds whatever the driver had; start from a known clear one.
    clear();
}

RenderTarget::~RenderTarget() = default;

// Coverage measured from the old pixels would be wrong for new ones, so it is dropped here and
// settle measures it again. Calling this twice for one operation, as draw does through
// drawInPixels, is harmless: the version only has to differ from the last one shown.
void RenderTarget::changed() {
    ++contentVersion_;
    if (coverageKnown_ && texture()) texture()->setCoverage({});
    coverageKnown_ = false;
}

void RenderTarget::clear(Color colour) {
    changed();
    if (!texture()) return;
    SDL_Renderer& renderer = *sdl(textures_.renderer());
    Binding binding(renderer, sdl(texture()->native()), pixelWidth_, pixelHeight_);
    if (!binding.bound()) return;
    // Kept premultiplied while it is drawn into, like everything blended onto it.
    Color c{colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a};
    SDL_Color sdl = toSdl(c);
    SDL_SetRenderDrawColor(&renderer, sdl.r, sdl.g, sdl.b, sdl.a);
    // SDL_RenderClear ignores viewport and clip, so a larger reused texture is wiped beyond the
    // target's own pixels too.
    SDL_RenderClear(&renderer);
    // Decided by the byte written rather than by the float passed in, since the byte is what the
    // texture holds. At 0 or 255 straight and premultiplied colours agree, so no conversion is
    // due; half-transparent red, stored as (0.5, 0, 0, 0.5), needs one before it is shown.
    alpha_ = sdl.a == 0 || sdl.a == 255 ? Alpha::NoPartialAlpha : Alpha::Premultiplied;
    // Set only after a successful binding, so a clear that could not happen leaves the record of
    // the old pixels in place.
    drawn_ = sdl.a == 0 ? PixelRect{} : PixelRect{0, 0, pixelWidth_, pixelHeight_};
}

void RenderTarget::draw(const DisplayObject& object, const Affine& placement, float parentAlpha) {
    changed();
    float ppu = textures_.pixelsPerUnit();
    // Read from right to left: the object's own transform, then `placement`, then content units to
    // pixels. With both transforms identity and 2 pixels per unit, local (10, 5) lands on pixel
    // (20, 10).
    drawInPixels(object, Affine::scaling(ppu, ppu) * placement * object.localTransform(), parentAlpha);
}

void RenderTarget::drawInPixels(const DisplayObject& object, const Affine& localToPixels, float parentAlpha) {
    changed();
    // Only visibility and the object's alpha are tested here; drawBound turns away a parentAlpha
    // of 0, and the object multiplies in its own alpha when it draws.
    if (!object.visible || object.alpha <= 0) return;
    drawBound(parentAlpha, [&](RenderContext& context) { object.draw(context, localToPixels, parentAlpha); });
}

void RenderTarget::drawChildrenInPixels(const Group& group, std::size_t from, std::size_t to,
                                        const Affine& parentToPixels, float parentAlpha) {
    changed();
    // Lets a caller pass an end beyond the last child; the test below then covers an empty or
    // reversed range.
    to = std::min(to, group.numChildren());
    if (from >= to) return;
    drawBound(parentAlpha, [&](RenderContext& context) {
        for (std::size_t i = from; i < to; ++i) {
            const DisplayObject& c = group.child(i);
            if (!c.visible || c.alpha <= 0) continue;
            c.draw(context, parentToPixels * c.localTransform(), parentAlpha);
        }
    });
}

namespace {

// The whole pixels `children` [from, to) of `group` can colour, `reach` beyond their bounds.
std::optional<PixelRect> pixelsReached(const Group& group, std::size_t from, std::size_t to,
                                       const Affine& parentToPixels, float reach) {
    std::optional<Rect> area;
    for (std::size_t i = from; i < to; ++i) {
        const DisplayObject& c = group.child(i);
        if (!c.visible || c.alpha <= 0) continue;
        const Rect r = (parentToPixels * c.localTransform()).apply(c.localBounds());
        area = area ? Rect{std::min(area->x0, r.x0), std::min(area->y0, r.y0), std::max(area->x1, r.x1),
                           std::max(area->y1, r.y1)}
                    : r;
    }
    // An empty rectangle means that no child shows, and drawIntoStraightArea then does nothing. It
    // differs from nullopt below, which means the reach cannot be bounded.
    if (!area) return PixelRect{};
    constexpr float kFarthest = static_cast<float>(RenderTarget::kMaxPixels);
    for (float v : {area->x0, area->y0, area->x1, area->y1}) {
        // Checked before the casts to int, which are undefined for infinite or very large floats.
        if (!std::isfinite(v) || std::abs(v) > kFarthest) return std::nullopt;
    }
    // Rounded outwards so that partly touched pixels count. Bounds from 10.4 to 20.2 with a reach
    // of 1.5 give floor(8.9) = 8 and ceil(21.7) = 22, a width of 14.
    const int x0 = static_cast<int>(std::floor(area->x0 - reach)), y0 = static_cast<int>(std::floor(area->y0 - reach));
    const int x1 = static_cast<int>(std::ceil(area->x1 + reach)), y1 = static_cast<int>(std::ceil(area->y1 + reach));
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void RenderTarget::addChildrenInPixels(const Group& group, std::size_t from, std::size_t to,
                                       const Affine& parentToPixels, float reach) {
    to = std::min(to, group.numChildren());
    if (from >= to) return;
    const std::optional<PixelRect> area = pixelsReached(group, from, to, parentToPixels, reach);
    // Converting a small area pays only while the target holds straight alpha; in the other states
    // a plain draw converts nothing. Without a bounded area the plain draw is used as well, and it
    // converts everything drawn so far.
    if (alpha_ != Alpha::Straight || !area) {
        drawChildrenInPixels(group, from, to, parentToPixels);
        return;
    }
    ++contentVersion_;
    drawIntoStraightArea(*area, Underneath::Kept, [&](RenderContext& context) {
        for (std::size_t i = from; i < to; ++i) {
            const DisplayObject& c = group.child(i);
            if (!c.visible || c.alpha <= 0) continue;
            c.draw(context, parentToPixels * c.localTransform(), 1);
        }
    });
}

void RenderTarget::redrawChildrenWithin(PixelRect area, const Group& group, std::size_t from, std::size_t to,
                                        const Affine& parentToPixels, float reach) {
    ++contentVersion_;
    // Cut to the target: an area of x = -5 and width 20 becomes 0 to 15. One that lies wholly
    // outside ends here.
    const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
    const int x1 = std::min(pixelWidth_, area.x + area.w), y1 = std::min(pixelHeight_, area.y + area.h);
    if (x1 <= x0 || y1 <= y0) return;
    to = std::min(to, group.numChildren());
    const Rect within{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
    auto redraw = [&](RenderContext& context) {
        SDL_Renderer& renderer = *sdl(textures_.renderer());
        const SDL_Rect cleared{x0, y0, x1 - x0, y1 - y0};
        // With blending on, a fully transparent fill would change nothing; NONE writes the zeros.
        // It is a filled rectangle because SDL_RenderClear would wipe the whole target.
        SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(&renderer, 0, 0, 0, 0);
        SDL_RenderFillRect(&renderer, &cleared);
        // Each pixel is its own sum of the children over it, so drawing only those that
        // reach the area, clipped to it, gives there what drawing them all gives.
        context.pushClip(within, Affine{});
        for (std::size_t i = from; i < to; ++i) {
            const DisplayObject& c = group.child(i);
            if (!c.visible || c.alpha <= 0) continue;
            const Affine toPixels = parentToPixels * c.localTransform();
            const Rect r = toPixels.apply(c.localBounds());
            // Skips children that cannot touch the area even with their reach. For an area
            // starting at x = 100 and a reach of 3, a child ending at 98 is drawn (101) and one
            // ending at 96 is skipped (99).
            if (r.x1 + reach < within.x0 || r.x0 - reach > within.x1 || r.y1 + reach < within.y0 ||
                r.y0 - reach > within.y1) {
                continue;
            }
            c.draw(context, toPixels, 1);
        }
        context.popClip();
    };
    if (alpha_ == Alpha::Straight) {
        // Cleared spares the first read-back: `redraw` wipes the area before drawing, so its old
        // pixels need not be premultiplied.
        drawIntoStraightArea(PixelRect{x0, y0, x1 - x0, y1 - y0}, Underneath::Cleared, redraw);
    } else {
        drawBound(1, redraw);
    }
}

void RenderTarget::drawIntoStraightArea(PixelRect area, Underneath underneath,
                                        const std::function<void(RenderContext&)>& drawing) {
    if (!texture()) return;
    const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
    const int x1 = std::min(pixelWidth_, area.x + area.w), y1 = std::min(pixelHeight_, area.y + area.h);
    if (x1 <= x0 || y1 <= y0) return;
    const PixelRect rect{x0, y0, x1 - x0, y1 - y0};
    // Kept pixels have to be premultiplied before anything blends over them. If they cannot be
    // read or written back, the drawing is given up before it starts.
    if (underneath == Underneath::Kept) {
        SurfacePtr under = readArea(textures_, texture().get(), rect);
        if (!under) return;
        forEachPartialPixel(*under, premultiplied);
        if (!uploadArea(*texture(), rect, *under)) return;
    }
    // The clip is essential: outside the area the texture still holds straight colours, and
    // blending onto those would give wrong ones.
    const Rect clip{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
    // Only a failed binding stops here. A result of 0 still goes on to the conversion, because the
    // kept pixels were premultiplied above even if the new drawing was opaque.
    if (drawBound(&clip, drawing) < 0) return;
    SurfacePtr drawn = readArea(textures_, texture().get(), rect);
    if (!drawn) return;
    forEachPartialPixel(*drawn, unpremultiplied);
    uploadArea(*texture(), rect, *drawn);
}

void RenderTarget::drawBound(float parentAlpha, const std::function<void(RenderContext&)>& drawing) {
    if (!texture() || parentAlpha <= 0) return;
    // Must come before the drawing, which blends correctly only onto premultiplied colours.
    if (alpha_ == Alpha::Straight) makePremultiplied();
    // Opaque drawing, reported as 0, leaves the state alone, so a target without partial alpha
    // stays so and needs no conversion when shown.
    if (drawBound(nullptr, drawing) > 0) alpha_ = Alpha::Premultiplied;
}

int RenderTarget::drawBound(const Rect* clip, const std::function<void(RenderContext&)>& drawing) {
    SDL_Renderer& renderer = *sdl(textures_.renderer());
    Binding binding(renderer, sdl(texture()->native()), pixelWidth_, pixelHeight_);
    if (!binding.bound()) return -1;
    RenderContext context(textures_.renderer(), textures_.pixelsPerUnit());
    context.textures = &textures_;
    // addDrawn below depends on these bounds: pixels missing from drawn_ would be neither shown
    // nor converted.
    context.measureDrawnBounds = true;
    if (clip) context.pushClip(*clip, Affine{});
    drawing(context);
    if (clip) context.popClip();
    if (auto bounds = context.drawnBounds()) addDrawn(*bounds);
    // Capped at 1 before the cast, so that a huge count cannot turn negative and look like the -1
    // of a failed binding.
    return static_cast<int>(std::min<std::size_t>(context.translucentDraws(), 1));
}

void RenderTarget::addDrawn(Rect pixels) {
    // A pixel of margin: the rasteriser decides coverage by pixel centres and truncates.
    auto clampTo = [](float v, int limit) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit))); };
    // Without usable bounds the whole target is taken: too large an area only costs time, while
    // too small a one would hide pixels.
    if (!std::isfinite(pixels.x0) || !std::isfinite(pixels.y0) || !std::isfinite(pixels.x1) || !std::isfinite(pixels.y1)) {
        drawn_ = PixelRect{0, 0, pixelWidth_, pixelHeight_};
        return;
    }
    // Clamped as floats before the cast, so a far-off edge cannot overflow an int. On a target 100
    // pixels wide, 10.3 to 20.6 becomes 9 to 22.
    int x0 = clampTo(std::floor(pixels.x0) - 1, pixelWidth_), y0 = clampTo(std::floor(pixels.y0) - 1, pixelHeight_);
    int x1 = clampTo(std::ceil(pixels.x1) + 1, pixelWidth_), y1 = clampTo(std::ceil(pixels.y1) + 1, pixelHeight_);
    if (x1 <= x0 || y1 <= y0) return;
    // An empty rectangle sits at the origin, and a union with it would stretch the area to the
    // top-left corner.
    if (drawn_.empty()) {
        drawn_ = PixelRect{x0, y0, x1 - x0, y1 - y0};
    } else {
        const int left = std::min(drawn_.x, x0), top = std::min(drawn_.y, y0);
        drawn_ = PixelRect{left, top, std::max(drawn_.x + drawn_.w, x1) - left, std::max(drawn_.y + drawn_.h, y1) - top};
    }
}

void RenderTarget::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    // Only the part drawn into is shown: blending clear pixels costs as much as any.
    if (!texture() || drawn_.empty()) return;
    // Must come before drawTexture: premultiplied colours blended as straight ones would be
    // multiplied by alpha twice and look too dark.
    settle();
    Rect b = localBounds();
    // Content units per target pixel, used to place drawn_ within the local bounds. For 568 units
    // over 1136 pixels the scale is 0.5, so a drawn area starting at pixel 100 begins 50 units
    // from the left edge.
    float sx = b.width() / static_cast<float>(pixelWidth_), sy = b.height() / static_cast<float>(pixelHeight_);
    Rect local{b.x0 + static_cast<float>(drawn_.x) * sx, b.y0 + static_cast<float>(drawn_.y) * sy,
               b.x0 + static_cast<float>(drawn_.x + drawn_.w) * sx, b.y0 + static_cast<float>(drawn_.y + drawn_.h) * sy};
    Color tint = fillColor();
    tint.a *= parentAlpha * alpha;
    context.noteContentVersion(contentVersion_);
    context.drawTexture(*texture(), drawn_, local, world, tint);
}

// Outside the drawn area every pixel is clear, so only that area is converted and
// measured: one read-back for both.
void RenderTarget::settle() const {
    // Nothing to do while the colours can be shown as they are and coverage is either not wanted
    // or already known.
    if (alpha_ != Alpha::Premultiplied && (!learnsCoverage_ || coverageKnown_)) return;
    if (drawn_.empty()) {
        alpha_ = Alpha::NoPartialAlpha;
        return;
    }
    SurfacePtr surface = readArea(textures_, texture().get(), drawn_);
    // The state is left as it was, so the next showing tries again; a failed upload below does the
    // same.
    if (!surface) return;
    if (alpha_ == Alpha::Premultiplied) {
        bool partial = forEachPartialPixel(*surface, unpremultiplied);
        // No pixel was partly transparent after all, so the surface is unchanged and needs no
        // upload.
        if (!partial) {
            alpha_ = Alpha::NoPartialAlpha;
        } else if (uploadArea(*texture(), drawn_, *surface)) {
            alpha_ = Alpha::Straight;
        } else {
            return;
        }
    }
    if (learnsCoverage_) {
        // The surface holds only drawn_, so its offset and the full size are passed along to place
        // it within the target.
        texture()->setCoverage(coverageOf(*surface, drawn_.x, drawn_.y, pixelWidth_, pixelHeight_));
        coverageKnown_ = true;
    }
}

// The reverse of settle's conversion, needed when a target that has been shown is drawn into
// again. Pixels outside drawn_ are clear and the same in both forms, so they are not read.
void RenderTarget::makePremultiplied() {
    if (drawn_.empty()) {
        alpha_ = Alpha::NoPartialAlpha;
        return;
    }
    SurfacePtr surface = readArea(textures_, texture().get(), drawn_);
    if (!surface) return;
    forEachPartialPixel(*surface, premultiplied);
    if (uploadArea(*texture(), drawn_, *surface)) alpha_ = Alpha::Premultiplied;
}

// Converts the copy that was read, not the texture, so alpha_ stays as it is and later draws can
// go on blending. The whole target is read, clear parts included.
Pixels RenderTarget::readPixels() const {
    SurfacePtr surface = readArea(textures_, texture().get(), PixelRect{0, 0, pixelWidth_, pixelHeight_});
    if (surface && alpha_ == Alpha::Premultiplied) forEachPartialPixel(*surface, unpremultiplied);
    return adoptSurface(std::move(surface));
}

}  // namespace engine
