#pragma once
// A display object that owns a render target texture: display objects are drawn
// into it once, and from then on it is shown like an image, at the cost of one
// texture however much was drawn into it.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/display/image.h"
#include "engine/display/pixels.h"

namespace engine {

class TextureCache;

struct RenderTargetDef {
    float width = 0;   ///< content units, > 0
    float height = 0;  ///< content units, > 0
    /// Pixel size; 0 takes the content size at the canvas's pixels per unit, rounded up.
    int pixelWidth = 0;
    int pixelHeight = 0;
    /// Learn, after each change, which tiles of it show (one read-back of the part drawn
    /// into), so that clear tiles are not drawn and an opaque target is copied, not blended.
    bool learnsCoverage = false;
};

class RenderTarget : public Image {
public:
    /// A clear target at the pixel density of `textures` (the canvas's). `textures`
    /// must outlive it. A renderer that cannot make the texture leaves it empty
    /// (`loaded()` false, with a warning): drawing into it and showing it do nothing.
    /// Throws ProgrammingError for a size that is not positive or exceeds kMaxPixels.
    RenderTarget(TextureCache& textures, RenderTargetDef def);
    ~RenderTarget() override;

    /// The largest side, in pixels, that any renderer here is asked for.
    static constexpr int kMaxPixels = 16384;

    std::string_view typeName() const override { return "renderTarget"; }

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    /// Replaces every pixel with `colour` (straight alpha).
    void clear(Color colour = Color::clear());
    /// Draws `object` as it would be drawn in a group at the target's top-left
    /// corner, with its own transform, tint and alpha. `placement` maps the
    /// object's parent coordinates to the target's content units; `parentAlpha`
    /// stands for the alpha of the groups above it. Hidden objects draw nothing.
    void draw(const DisplayObject& object, const Affine& placement = {}, float parentAlpha = 1);
    /// As draw, with `localToPixels` mapping the object's own coordinates straight to target pixels.
    void drawInPixels(const DisplayObject& object, const Affine& localToPixels, float parentAlpha = 1);
    /// As drawInPixels for children [from, to) of `group`, `parentToPixels` mapping the
    /// group's child coordinates to target pixels, in one binding of the target: many
    /// pieces cost one switch of the renderer's target, not one each.
    void drawChildrenInPixels(const Group& group, std::size_t from, std::size_t to, const Affine& parentToPixels,
                              float parentAlpha = 1);

    /// As drawChildrenInPixels, for children that colour nothing more than `reach` pixels
    /// beyond their bounds: once the target has been shown, only the pixels they can
    /// reach are converted between straight and premultiplied alpha, not all it holds.
    void addChildrenInPixels(const Group& group, std::size_t from, std::size_t to, const Affine& parentToPixels,
                             float reach);
    /// Clears `area` (target pixels) and draws again, clipped to it, the children [from,
    /// to) of `group` that can reach it, as drawChildrenInPixels would: the pixels there
    /// become what drawing every one of those children into a clear target gives, and
    /// every pixel outside stays as it is. `reach` is how far, in pixels, a child may
    /// draw beyond its bounds (a soft rim).
    void redrawChildrenWithin(PixelRect area, const Group& group, std::size_t from, std::size_t to,
                              const Affine& parentToPixels, float reach);

    /// The pixels with straight (not premultiplied) alpha, ARGB8888; no image, with a warning, when they cannot be read.
    Pixels readPixels() const;
    /// Brings the texture to what showing it needs: straight colours and, when it learns
    /// its coverage, the coverage of what was drawn. Showing it does this by itself.
    void settle() const;

    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;

private:
    // What the texture holds. Blending onto a clear target leaves colours multiplied
    // by their alpha; shown as an image they must be straight, and drawn over again
    // they must be premultiplied. Only partly transparent pixels differ between the
    // two, and opaque geometry makes none, so a target of opaque strokes is never read back.
    enum class Alpha { NoPartialAlpha, Premultiplied, Straight };

    void drawBound(float parentAlpha, const std::function<void(RenderContext&)>& drawing);
    /// Binds the target and draws, clipped to `clip` (target pixels) when given: -1 when
    /// the target cannot be bound, else 1 when partly transparent pixels may have been
    /// drawn and 0 when not. Leaves the alpha bookkeeping to the caller.
    int drawBound(const Rect* clip, const std::function<void(RenderContext&)>& drawing);
    /// What a draw into an area finds there.
    enum class Underneath { Kept, Cleared };
    /// Draws into a target that holds straight alpha, clipped to `area`, converting only
    /// that area: made premultiplied first when what is there is kept, made straight
    /// again after. The target holds straight alpha all along.
    void drawIntoStraightArea(PixelRect area, Underneath underneath, const std::function<void(RenderContext&)>& drawing);
    void makeStraight() const;
    void makePremultiplied();
    void addDrawn(Rect pixels);
    void changed();

    TextureCache& textures_;
    int pixelWidth_, pixelHeight_;
    mutable Alpha alpha_ = Alpha::NoPartialAlpha;
    bool learnsCoverage_;
    mutable bool coverageKnown_ = false;
    PixelRect drawn_;  ///< pixels drawn into since the last clear; the rest is clear
    std::uint64_t contentVersion_ = 0;  ///< counts clears and draws, so a frame fingerprint sees them
};

/// `texture` as the renderer draws it whole into `pixelWidth` × `pixelHeight` pixels,
/// filtering included, kept as a texture of that size with straight alpha and its
/// coverage: a layer shown at that size every frame is then drawn texel for pixel,
/// with the same pixels. Null on the software renderer (which draws scaled textures
/// its own way) and, with a warning, when the renderer cannot make it.
std::shared_ptr<Texture> drawnAtSize(TextureCache& textures, const Texture& texture, int pixelWidth, int pixelHeight);

}  // namespace engine

// Why it is shaped so: it is an Image whose texture the target owns, so everything
// that shows, moves, fades, tints or captures an image works on it unchanged. The
// straight/premultiplied bookkeeping lives here rather than in every caller, and
// is settled lazily when the target is shown or read, so a batch of draws costs at
// most one read-back. It remembers the rectangle drawn into since the last clear and
// shows and converts only that: an empty target costs nothing a frame. Its content is pixels only: the owner keeps what it drew
// (as the free drawing keeps its pieces) and redraws it after a clear.
// FIXME: renderers that lose their targets (SDL reports a render-targets reset on some GPU
// drivers) leave it blank until its owner redraws it.
//
// Usage:
//     auto& baked = layer.add<RenderTarget>(textures, RenderTargetDef{.width = 568, .height = 320});
//     baked.setAnchor(0, 0);
//     for (auto& piece : pieces) baked.draw(*piece);   // drawn once
//     // ... every frame draws one texture instead of the pieces
//     baked.clear();                                    // and redraw what remains
