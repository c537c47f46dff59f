#pragma once
// The pixels of a group's bottom children kept in a render target: a backdrop that
// stays still, or a strip that slides as a whole, costs one texture a frame however
// much it holds. The children stay in the tree as they are (touches, state dumps and
// transitions see no difference); only their drawing goes through the target, which
// is drawn again when what they would show changes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/display/affine.h"

namespace engine {

class Group;
class RenderContext;
struct HiddenCells;
class RenderTarget;
class TextureCache;

class LayerCache {
public:
    /// Caches children [0, count) of the group that owns it; `textures` must outlive it.
    LayerCache(TextureCache& textures, std::size_t count);
    ~LayerCache();
    LayerCache(const LayerCache&) = delete;
    LayerCache& operator=(const LayerCache&) = delete;

    std::size_t count() const { return count_; }

    /// Draws children [0, count) of `group`, `base` mapping the group's child
    /// coordinates to device pixels. False when they must be drawn live instead: the
    /// group is faded (a target cannot fade overlapping children as they fade one by
    /// one), or the target cannot be made.
    bool draw(RenderContext& context, const Group& group, const Affine& base, float alpha) const;

    /// Marks in `cells` the device pixels that the target, as it will show this frame,
    /// covers with opaque pixels inside `clip`; `base` as for draw.
    void addCover(RenderContext& context, const Group& group, const Affine& base, Rect clip, HiddenCells& cells) const;

    /// Times the target has been drawn again, for tests and benchmarks.
    std::uint64_t redraws() const { return redraws_; }

    /// The largest target, in pixels, a cache makes: beyond it the children are drawn live.
    static constexpr long long kMostPixels = 4096LL * 4096LL;

private:
    struct Placement {
        float fracX = 0, fracY = 0;  ///< the sub-pixel part the target's pixels were drawn with
        float shiftX = 0, shiftY = 0;  ///< whole pixels from the target's pixels to the screen's
        bool redraw = false;
    };
    Placement plan(const Group& group, const Affine& base, double nowMs) const;
    std::uint64_t contentHash(RenderContext& context, const Group& group, const Affine& toTarget) const;
    /// Draws the target again when it must; where it shows, in device pixels, or
    /// nothing when the children must be drawn live.
    std::optional<Affine> prepare(RenderContext& context, const Group& group, const Affine& base) const;
    bool redrawTarget(const Group& group, const Affine& toTarget, std::uint64_t hash) const;

    TextureCache& textures_;
    std::size_t count_;
    // Drawing changes nothing a user sees, so the cache is the drawing's own business.
    mutable std::unique_ptr<RenderTarget> target_;
    mutable Affine linear_;     ///< the scale and turn the target was drawn at
    mutable float fracX_ = 0, fracY_ = 0;
    mutable int originX_ = 0, originY_ = 0;  ///< target pixel (0, 0) in the drawn pixels' frame
    mutable std::uint64_t hash_ = 0;
    mutable std::uint64_t redraws_ = 0;
    mutable double seenMs_ = -1;
    mutable float seenX_ = 0, seenY_ = 0;
    mutable bool moving_ = false;
};

}  // namespace engine

// Why it is shaped so: a child that changes (an item pressed, an image swapped) must
// show at once, so every draw first takes a fingerprint of the cached children in
// the target's own pixels (geometry only, no pixel work) and draws the target again
// when it differs. While the group slides (a strip dragged) the target is shown moved
// by whole pixels, which is what lets it be reused; once it stands still it is drawn
// again at its exact sub-pixel place, so a resting screen shows the same pixels as
// drawing the children one by one. What the group's later children (a strip over a
// backdrop) cover with opaque pixels from their own caches is left out of the target
// as it is shown: on a renderer that pays for every pixel, the backdrop under the
// pictures costs nothing.
//
//     scene.cacheBottomChildren(engine.textures(), 2);  // background and overlay
