/*
 * Keeps the first children of a group as one off-screen picture and shows that picture until their
 * content, scale, rotation or sub-pixel position changes. For each use plan() splits the position
 * into a whole-pixel shift and a fraction, contentHash() tells whether the children look
 * different, and redrawTarget() renders them again if needed; prepare() runs these in order for
 * draw() and addCover(). A fingerprint walk stops at the hash and renders nothing. The const
 * methods update the cached state, so the order and time of calls matter.
 */
#include "engine/display/layer_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display/container.h"
#include "engine/display/frame_fingerprint.h"
#include "engine/display/object.h"
#include "engine/display/render.h"
#include "engine/display/render_target.h"
#include "engine/display/texture.h"

namespace engine {
namespace {

// Frames further apart than this are not one movement: a screenshot taken a while
// after a drag sees the strip at rest.
constexpr double kLongestFrameGapMs = 100;

// The translation is dropped because plan() handles position by itself.
Affine linearPart(const Affine& m) { return {m.a, m.b, m.c, m.d, 0, 0}; }

// Edges that went through a transform carry small float errors, so 9.9996 counts as 10.
bool wholePixel(float v) { return std::abs(v - std::round(v)) < 1e-3f; }

bool sameLinear(const Affine& x, const Affine& y) { return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d; }

// Widened to 64 bits so that two floats can share one hash word, the second shifted up by 32. Bit
// patterns are compared, not values: 0 and -0 differ.
std::uint64_t bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Without rotation, skew or mirroring, a transformed rectangle is exactly its bounds, which the
// cover test relies on.
bool upright(const Affine& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

Rect intersection(Rect a, Rect b) {
    // Rectangles that do not meet give a result with x1 below x0 or y1 below y0, which callers
    // must test for.
    return Rect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Marks the pixels that the caches in `object` and below cover with opaque pixels.
// Only what is drawn at full alpha, upright and unclipped but by upright containers
// counts; anything else covers nothing.
void addCovers(const DisplayObject& object, const Affine& world, RenderContext& context, Rect clip,
               HiddenCells& cells) {
    const auto* group = dynamic_cast<const Group*>(&object);
    if (!group || !object.visible || object.alpha != 1 || !upright(world)) return;
    if (dynamic_cast<const Container*>(group)) clip = intersection(clip, world.apply(group->localBounds()));
    // Written as negated comparisons so that NaN edges are turned away as well.
    if (!(clip.x1 > clip.x0) || !(clip.y1 > clip.y0)) return;
    const Vec2 offset = group->childOffset();
    const Affine base = world * Affine::translation(offset.x, offset.y);
    std::size_t first = 0;
    if (const LayerCache* cache = group->layerCache()) {
        cache->addCover(context, *group, base, clip, cells);
        // The cache has answered for its own children, so the loop goes on with those after them.
        first = std::min(cache->count(), group->numChildren());
    }
    for (std::size_t i = first; i < group->numChildren(); ++i) {
        const DisplayObject& c = group->child(i);
        addCovers(c, base * c.localTransform(), context, clip, cells);
    }
}

}  // namespace

LayerCache::LayerCache(TextureCache& textures, std::size_t count) : textures_(textures), count_(count) {}

LayerCache::~LayerCache() = default;

LayerCache::Placement LayerCache::plan(const Group&, const Affine& base, double nowMs) const {
    // The cache may be asked several times in one frame, by addCover() and then draw(). Only the
    // first call at a given time updates the movement; a second would compare the position with
    // itself and find the group at rest.
    if (nowMs != seenMs_) {
        moving_ = seenMs_ >= 0 && nowMs > seenMs_ && nowMs - seenMs_ <= kLongestFrameGapMs &&
                  (base.tx != seenX_ || base.ty != seenY_);
        seenMs_ = nowMs;
        seenX_ = base.tx;
        seenY_ = base.ty;
    }
    Placement p;
    // floor() keeps the fraction from 0 up to 1 for negative positions too: -0.25 becomes a shift
    // of -1 and a fraction of 0.75.
    const float fx = base.tx - std::floor(base.tx), fy = base.ty - std::floor(base.ty);
    const bool reusable = target_ && sameLinear(linear_, base);
    if (reusable && moving_) {
        // Sliding: the pixels as drawn, moved by whole pixels.
        p.fracX = fracX_;
        p.fracY = fracY_;
        // Drawn with a fraction of 0.25 and now at 40.6, the picture shifts by 40 and appears at
        // 40.25. The error is at most half a pixel and lasts only while sliding.
        p.shiftX = std::round(base.tx - fracX_);
        p.shiftY = std::round(base.ty - fracY_);
        return p;
    }
    p.fracX = fx;
    p.fracY = fy;
    p.shiftX = std::floor(base.tx);
    p.shiftY = std::floor(base.ty);
    // At rest the exact fraction counts again, so a strip that stops at 40.6 after sliding with
    // 0.25 is drawn anew once.
    p.redraw = !reusable || fx != fracX_ || fy != fracY_;
    return p;
}

// Runs the children's own drawing code into a fingerprint. `toTarget` carries the fraction but not
// the whole-pixel shift, so moving the group by whole pixels leaves the hash unchanged.
std::uint64_t LayerCache::contentHash(RenderContext& context, const Group& group, const Affine& toTarget) const {
    FrameFingerprint fingerprint;
    RenderContext walk(context.renderer(), context.pixelsPerUnit());
    walk.textures = context.textures;
    walk.nowMs = context.nowMs;
    walk.fingerprintInto(&fingerprint);
    const std::size_t n = std::min(count_, group.numChildren());
    for (std::size_t i = 0; i < n; ++i) {
        const DisplayObject& c = group.child(i);
        if (!c.visible || c.alpha <= 0) continue;
        c.draw(walk, toTarget * c.localTransform(), 1.0f);
    }
    // Added apart from the children, so that the scale and rotation count even when none of them
    // is visible.
    fingerprint.add(bits(toTarget.a) ^ (bits(toTarget.b) << 32));
    fingerprint.add(bits(toTarget.c) ^ (bits(toTarget.d) << 32));
    return fingerprint.value();
}

// Measures the visible children, makes the target large enough and draws them into it. False means
// that it cannot be done: the bounds are not finite, the area is too large or the target failed to
// load. The hash is stored only on success.
bool LayerCache::redrawTarget(const Group& group, const Affine& toTarget, std::uint64_t hash) const {
    const std::size_t n = std::min(count_, group.numChildren());
    std::optional<Rect> bounds;
    for (std::size_t i = 0; i < n; ++i) {
        const DisplayObject& c = group.child(i);
        if (!c.visible || c.alpha <= 0) continue;
        Rect r = (toTarget * c.localTransform()).apply(c.localBounds());
        if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1)) return false;
        if (!bounds) {
            bounds = r;
        } else {
            bounds = Rect{std::min(bounds->x0, r.x0), std::min(bounds->y0, r.y0), std::max(bounds->x1, r.x1),
                          std::max(bounds->y1, r.y1)};
        }
    }
    if (!bounds) bounds = Rect{0, 0, 1, 1};  // nothing to show: a clear pixel
    // A pixel of margin where an edge falls inside a pixel: the rasteriser decides
    // coverage by pixel centres. Edges on whole pixels need none, so a layer that fills
    // the screen gets a target of the screen's size, drawn texel for pixel.
    auto low = [](float v) { return wholePixel(v) ? std::round(v) : std::floor(v) - 1; };
    auto high = [](float v) { return wholePixel(v) ? std::round(v) : std::ceil(v) + 1; };
    // Bounds from 0.5 to 99.5 become -1 to 101, a width of 102. Doubles let the size check below
    // run before anything is converted to int.
    const double x0 = low(bounds->x0), y0 = low(bounds->y0);
    const double w = high(bounds->x1) - x0, h = high(bounds->y1) - y0;
    if (w > RenderTarget::kMaxPixels || h > RenderTarget::kMaxPixels || w * h > static_cast<double>(kMostPixels)) {
        return false;
    }
    const int pw = static_cast<int>(w), ph = static_cast<int>(h);
    const float ppu = textures_.pixelsPerUnit();
    if (!target_ || target_->pixelWidth() < pw || target_->pixelHeight() < ph) {
        // The target never shrinks on either side: one of 200 × 100 that must hold 150 × 300
        // becomes 200 × 300. Layers that vary in size thus settle on one target.
        const int tw = std::max(pw, target_ ? target_->pixelWidth() : 0);
        const int th = std::max(ph, target_ ? target_->pixelHeight() : 0);
        target_ = std::make_unique<RenderTarget>(
            textures_, RenderTargetDef{.width = static_cast<float>(tw) / ppu,
                                       .height = static_cast<float>(th) / ppu,
                                       .pixelWidth = tw,
                                       .pixelHeight = th,
                                       .learnsCoverage = true});
        target_->setAnchor(0, 0);
    }
    if (!target_->loaded()) return false;
    // Where the target's corner lies relative to the shift; often negative because of the margin.
    // prepare() adds it back.
    originX_ = static_cast<int>(x0);
    originY_ = static_cast<int>(y0);
    // The target may still hold the last drawing and may be larger than the new one.
    target_->clear();
    target_->drawChildrenInPixels(group, 0, n,
                                  Affine::translation(static_cast<float>(-x0), static_cast<float>(-y0)) * toTarget);
    hash_ = hash;
    ++redraws_;
    return true;
}

// Brings the target up to date and returns the matrix that puts it on screen, or nothing when it
// cannot be drawn.
std::optional<Affine> LayerCache::prepare(RenderContext& context, const Group& group, const Affine& base) const {
    const Placement p = plan(group, base, context.nowMs);
    const Affine toTarget = Affine::translation(p.fracX, p.fracY) * linearPart(base);
    // Computed even when a redraw is already certain, because redrawTarget() stores it for the
    // next comparison.
    const std::uint64_t hash = contentHash(context, group, toTarget);
    if (p.redraw || !target_ || hash != hash_) {
        if (!redrawTarget(group, toTarget, hash)) {
            // Without a target the next plan() finds nothing to reuse, so stale pixels cannot be
            // shown.
            target_.reset();
            return std::nullopt;
        }
        linear_ = linearPart(base);
        fracX_ = p.fracX;
        fracY_ = p.fracY;
    }
    const float ppu = textures_.pixelsPerUnit();
    // The target's size is in content units, so scaling by pixels per unit gives one texel per
    // pixel. An origin of -1 with a shift of 40 puts its corner at 39.
    return Affine::translation(static_cast<float>(originX_) + p.shiftX, static_cast<float>(originY_) + p.shiftY) *
           Affine::scaling(ppu, ppu);
}

bool LayerCache::draw(RenderContext& context, const Group& group, const Affine& base, float alpha) const {
    // Fading the finished picture would differ from fading each child where children overlap, so
    // only full alpha is handled.
    if (alpha != 1) return false;
    if (std::min(count_, group.numChildren()) == 0) return true;
    if (context.fingerprinting()) {
        const Placement p = plan(group, base, context.nowMs);
        const Affine toTarget = Affine::translation(p.fracX, p.fracY) * linearPart(base);
        context.noteContentVersion(contentHash(context, group, toTarget));
        // The shift is missing from the content hash, so it is noted separately; otherwise a
        // scroll by whole pixels would go unnoticed.
        context.noteContentVersion(bits(p.shiftX) ^ (bits(p.shiftY) << 32));
        return true;
    }
    const std::optional<Affine> shown = prepare(context, group, base);
    if (!shown) return false;
    // What the later children cover for certain is not drawn beneath them.
    HiddenCells cells;
    const Rect screen = context.targetPixels();
    cells.columns = static_cast<int>(std::ceil(screen.x1 / HiddenCells::kCell));
    cells.rows = static_cast<int>(std::ceil(screen.y1 / HiddenCells::kCell));
    cells.cells.assign(static_cast<std::size_t>(std::max(0, cells.columns * cells.rows)), false);
    // Only children after the cached ones are drawn above them and can hide them.
    for (std::size_t i = std::min(count_, group.numChildren()); i < group.numChildren(); ++i) {
        const DisplayObject& c = group.child(i);
        addCovers(c, base * c.localTransform(), context, screen, cells);
    }
    const bool anyHidden = std::find(cells.cells.begin(), cells.cells.end(), true) != cells.cells.end();
    const HiddenCells* outer = context.hidden;
    // A set of hidden cells already in force stays in use. The old pointer is put back after
    // drawing, since `cells` ends with this call.
    if (anyHidden && !outer) context.hidden = &cells;
    target_->draw(context, *shown, 1.0f);
    context.hidden = outer;
    return true;
}

void LayerCache::addCover(RenderContext& context, const Group& group, const Affine& base, Rect clip,
                          HiddenCells& cells) const {
    if (std::min(count_, group.numChildren()) == 0) return;
    // May redraw the target ahead of this cache's own draw(), which then finds it current if
    // nothing changed.
    const std::optional<Affine> shown = prepare(context, group, base);
    if (!shown || !target_ || !target_->texture()) return;
    target_->settle();
    const Texture::Coverage& coverage = target_->texture()->coverage();
    if (coverage.columns == 0 || coverage.solid.empty()) return;
    // Shown texel for pixel at a whole-pixel offset: texel (x, y) lands on pixel (x + dx, y + dy).
    const float dx = shown->tx, dy = shown->ty;
    constexpr int T = Texture::kTile, C = HiddenCells::kCell;
    const int width = target_->pixelWidth(), height = target_->pixelHeight();
    auto solid = [&](int x0, int y0, int x1, int y1) {  // a texel rectangle, in the target
        // Texels outside the target are unknown and count as not solid. The test also keeps the
        // tile indices below from being negative.
        if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) return false;
        // Each tile that the rectangle touches must be solid, even if only a corner of it is
        // needed.
        for (int ty = y0 / T; ty * T < y1; ++ty) {
            for (int tx = x0 / T; tx * T < x1; ++tx) {
                if (!coverage.tileSolid(tx, ty)) return false;
            }
        }
        return true;
    };
    for (int row = 0; row < cells.rows; ++row) {
        for (int column = 0; column < cells.columns; ++column) {
            const float x0 = static_cast<float>(column * C), y0 = static_cast<float>(row * C);
            // A cell cut by the clip is not fully covered, so it is left out.
            if (x0 < clip.x0 || y0 < clip.y0 || x0 + C > clip.x1 || y0 + C > clip.y1) continue;
            // Maps the cell back into the target: with dx at 39, a cell starting at pixel 64
            // starts at texel 25. The offsets are whole numbers, so the cast loses nothing.
            const int tx0 = static_cast<int>(x0 - dx), ty0 = static_cast<int>(y0 - dy);
            // Cells are only ever set here, so the covers of several caches add up.
            if (solid(tx0, ty0, tx0 + C, ty0 + C)) cells.cells[static_cast<std::size_t>(row * cells.columns + column)] = true;
        }
    }
}

}  // namespace engine
