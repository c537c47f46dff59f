#pragma once
// boardZoom: the colouring board's picture and drawing shown magnified, from 1× to
// 4×, and panned. The zoom is a way of showing, nothing more: region bodies, the
// probe, drawing records and the state dump's bounds stay in the unzoomed picture's
// content coordinates, so fills and saved drawings mean the same at every zoom.
// What is drawn passes through toScreen(); a touch point comes back through
// toPicture() before the board uses it.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "engine/core/types.h"
#include "engine/display/affine.h"
#include "engine/display/object.h"

namespace engine {
class Image;
class RenderTarget;
class TextureCache;
}  // namespace engine

namespace app {

class BoardZoom {
public:
    static constexpr float kMinScale = 1, kMaxScale = 4;
    /// One notch of the mouse wheel multiplies the scale by this.
    static constexpr float kWheelStep = 1.25f;

    BoardZoom() = default;
    /// `box` is the picture box; `picture` the picture's rectangle at 1×, centred in
    /// the box (content units).
    BoardZoom(engine::Rect box, engine::Rect picture) : box_(box), picture_(picture) {}

    float scale() const { return scale_; }
    /// How far the picture's centre has moved from its place at 1×, content units.
    engine::Vec2 pan() const { return pan_; }
    /// At 1× and not panned: what is shown and touched is exactly the unzoomed picture.
    bool atRest() const { return scale_ == 1 && pan_.x == 0 && pan_.y == 0; }

    /// Unzoomed picture coordinates to the screen's (both content units).
    engine::Affine toScreen() const;
    /// The unzoomed picture point under the screen point `screen`; unchanged at rest.
    engine::Vec2 toPicture(engine::Vec2 screen) const;

    /// Shows the picture at `scale` with its centre moved by `pan`, clamped: the scale
    /// to 1..4; on each axis a picture narrower than the box stays where it is at 1×,
    /// a wider one always covers the box, so it can never leave it. Non-finite values
    /// leave the zoom as it is.
    void set(float scale, engine::Vec2 pan);
    /// Multiplies the scale by `factor`, keeping the picture point under `screen`
    /// under it as far as the clamp allows (the mouse wheel).
    void zoomAt(engine::Vec2 screen, float factor);
    /// A two-finger gesture begins with the fingers at `a` and `b` (screen points).
    void beginPinch(engine::Vec2 a, engine::Vec2 b);
    /// The fingers have moved: the scale follows their distance, and the picture
    /// point that was between them at the beginning follows the point between them.
    void movePinch(engine::Vec2 a, engine::Vec2 b);
    void endPinch() { pinch_.reset(); }
    bool pinching() const { return pinch_.has_value(); }
    /// Back to 1×, not panned.
    void reset();

    /// {"scale": s, "pan": [x, y]} for the state dump.
    void describe(nlohmann::json& out) const;

private:
    struct Pinch {
        float scale;          // at the beginning
        float distance;       // between the fingers at the beginning
        engine::Vec2 anchor;  // the picture point between them at the beginning
    };

    engine::Rect box_, picture_;
    float scale_ = 1;
    engine::Vec2 pan_{0, 0};
    std::optional<Pinch> pinch_;
};

/// The board group. The children registered with zoomWith() (the picture's frames,
/// the drawing, the probe) are drawn through the zoom; the rest (catcher, palette,
/// toolbar, pickers) as they are. Owns the zoom; the state dump shows it as the
/// group's "zoom" while it is not at rest.
class ZoomingGroup : public engine::Group {
public:
    BoardZoom& zoom() { return zoom_; }
    const BoardZoom& zoom() const { return zoom_; }
    void zoomWith(const engine::DisplayObject& child) { zoomed_.push_back(child.ref()); }
    bool zooms(const engine::DisplayObject& child) const;
    /// While zoomed, `frames` (zoomed children showing frames of one sheet, in drawing
    /// order) are shown as one image: composed at the sheet's own resolution whenever
    /// one of them changes, and magnified once a frame instead of each of them over
    /// the others. `textures` must outlive the group.
    void composeWhileZoomed(engine::TextureCache& textures, const std::vector<const engine::Image*>& frames);
    /// Times the composed image was drawn again, for tests and benchmarks.
    std::uint64_t compositions() const { return compositions_; }
    /// Off: every frame is magnified on its own, as before (tests compare the two).
    bool composing = true;

    ZoomingGroup();
    ~ZoomingGroup() override;

    void draw(engine::RenderContext& context, const engine::Affine& world, float parentAlpha) const override;
    void describe(nlohmann::json& out) const override;

private:
    /// Draws the composed frames, children [from, to], at the first of them; false when they must be drawn
    /// one by one (faded, moving apart, fingerprinted, or no target to be had).
    bool drawComposed(engine::RenderContext& context, const engine::Affine& zoomed, float fade, std::size_t from,
                      std::size_t to) const;
    std::uint64_t framesState() const;

    BoardZoom zoom_;
    std::vector<engine::ObjectRef> zoomed_;
    engine::TextureCache* textures_ = nullptr;
    std::vector<engine::ObjectRef> frames_;
    // What is drawn is the drawing's own business: the composition is a cache of it.
    mutable std::unique_ptr<engine::RenderTarget> composed_;
    mutable std::uint64_t composedState_ = 0;
    mutable std::uint64_t compositions_ = 0;
};

}  // namespace app

// Why the zoom lives in drawing and not in the objects' transforms: the physics world
// places a region's body from its object's transform but keeps the outline's size, so
// magnifying the frames would move the bodies without growing them. Keeping every
// object at its 1× place and magnifying only at the moment of drawing leaves bodies,
// records and thumbnails (captured from the objects' own transforms) at 1×, and the
// board maps each touch point back once. Magnified one by one, the frames cost as
// many screens of pixels as overlap on screen (some 28 at 4×); composed at the sheet's
// resolution, which changes only with a fill, they cost one, and no frame's trimmed
// edge is smeared over its neighbour.
//
//     auto& board = view.add<app::ZoomingGroup>();
//     board.zoom() = app::BoardZoom(box, picture);
//     board.zoomWith(frameImage);
//     board.composeWhileZoomed(engine.textures(), {&frame1, &frame2, &lineArt});
//     board.zoom().beginPinch(a, b);
//     board.zoom().movePinch(a2, b2);                 // drawn larger from the next frame
//     engine::Vec2 p = board.zoom().toPicture(touch);  // where the probe goes
