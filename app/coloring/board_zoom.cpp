/*
 * Turns a zoom state of scale, pan and an optional running pinch into drawing transforms and touch
 * coordinates, and draws a group whose registered children go through that zoom. Wheel and pinch
 * both end in set(), the one place where new values are clamped to the box. At rest the group
 * draws as a plain Group. Zoomed, draw() picks a transform for each child and, where the picture's
 * frames lie next to each other, hands them to drawComposed(). That keeps them flattened in a
 * cached render target, redrawn when the value of framesState() changes.
 */
#include "app/coloring/board_zoom.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/display/frame_fingerprint.h"
#include "engine/display/image.h"
#include "engine/display/render.h"
#include "engine/display/render_target.h"

namespace app {

using engine::Affine;
using engine::Vec2;

namespace {

// Fingers closer than this at the beginning of a pinch give no usable ratio.
constexpr float kShortestPinch = 1;

// Compared exactly, without a tolerance: frames that differ by the smallest step are drawn one by
// one rather than moved onto each other.
bool sameTransform(const Affine& x, const Affine& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// The pan on one axis: a picture no wider than the box stays at its 1× place, a wider
// one covers the box from edge to edge.
float clampAxis(float pan, float halfShown, float centre, float lo, float hi) {
    // This return also keeps the clamp below valid, since its lower limit passes its upper one
    // when the picture is narrower than the box.
    if (2 * halfShown <= hi - lo) return 0;
    // For a box from 0 to 100 with the picture's centre at 50 and half its shown width at 80, the
    // pan stays within -30 to 30; at 30 the picture's left edge is exactly at 0.
    return std::clamp(pan, hi - centre - halfShown, lo - centre + halfShown);
}

}  // namespace

// Read from right to left: the picture's centre goes to the origin, is scaled there, and goes back
// moved by the pan. toPicture() is the inverse written out, so a change to one needs the same
// change in the other.
Affine BoardZoom::toScreen() const {
    const Vec2 c = picture_.centre();
    return Affine::translation(c.x + pan_.x, c.y + pan_.y) * Affine::scaling(scale_, scale_) *
           Affine::translation(-c.x, -c.y);
}

Vec2 BoardZoom::toPicture(Vec2 screen) const {
    // At rest the point must come back bit for bit: records and probes are as before.
    if (atRest()) return screen;
    const Vec2 c = picture_.centre();
    return {c.x + (screen.x - c.x - pan_.x) / scale_, c.y + (screen.y - c.y - pan_.y) / scale_};
}

void BoardZoom::set(float scale, Vec2 pan) {
    if (!std::isfinite(scale) || !std::isfinite(pan.x) || !std::isfinite(pan.y)) return;
    // The scale is settled before the pan, whose limits depend on the size shown at the new scale.
    scale_ = std::clamp(scale, kMinScale, kMaxScale);
    const Vec2 c = picture_.centre();
    pan_.x = clampAxis(pan.x, scale_ * picture_.width() / 2, c.x, box_.x0, box_.x1);
    pan_.y = clampAxis(pan.y, scale_ * picture_.height() / 2, c.y, box_.y0, box_.y1);
}

// Solves toScreen() for the pan that leaves the anchor where it is. With the centre at 100, at
// rest, a factor of 2 at x = 140 gives a pan of 140 - 100 - 40 * 2 = -40, and the point is shown
// at 100 - 40 + 80 = 140 again.
void BoardZoom::zoomAt(Vec2 screen, float factor) {
    const Vec2 anchor = toPicture(screen);
    // Clamped here as well as in set(), because the pan must be worked out for the scale that will
    // really be used; otherwise the picture would slide at the limits.
    const float scale = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    const Vec2 c = picture_.centre();
    set(scale, screen - c - (anchor - c) * scale);
}

void BoardZoom::beginPinch(Vec2 a, Vec2 b) {
    // The anchor is taken through the zoom as it is now, so a pinch can begin on a picture already
    // magnified and panned.
    pinch_ = Pinch{scale_, std::hypot(b.x - a.x, b.y - a.y), toPicture((a + b) * 0.5f)};
}

void BoardZoom::movePinch(Vec2 a, Vec2 b) {
    if (!pinch_) return;
    const float distance = std::hypot(b.x - a.x, b.y - a.y);
    // Measured against the beginning of the pinch, not the last move, so rounding does not add up.
    // Begun at scale 1.5 with the fingers 100 apart, a distance of 200 gives 3, and 300 gives 4.5,
    // clamped to 4. Fingers that began too close together only pan.
    const float ratio = pinch_->distance < kShortestPinch ? 1 : distance / pinch_->distance;
    const float scale = std::clamp(pinch_->scale * ratio, kMinScale, kMaxScale);
    const Vec2 c = picture_.centre();
    set(scale, (a + b) * 0.5f - c - (pinch_->anchor - c) * scale);
}

void BoardZoom::reset() {
    scale_ = 1;
    pan_ = {0, 0};
    // A pinch still under way ends too, so later movePinch() calls do nothing until the next
    // beginPinch().
    pinch_.reset();
}

void BoardZoom::describe(nlohmann::json& out) const { out = {{"scale", scale_}, {"pan", {pan_.x, pan_.y}}}; }

// Defined here, where RenderTarget is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete its target.
ZoomingGroup::ZoomingGroup() = default;
ZoomingGroup::~ZoomingGroup() = default;

void ZoomingGroup::composeWhileZoomed(engine::TextureCache& textures, const std::vector<const engine::Image*>& frames) {
    textures_ = &textures;
    frames_.clear();
    for (const engine::Image* f : frames) frames_.push_back(f->ref());
    // The old composition belongs to the old frames; without it the next drawComposed() has to
    // build a new one.
    composed_.reset();
}

// Condenses what the composed image depends on into one number: which objects the frames are,
// their visibility, alpha, fill, transform and bounds. A further property that changes a frame's
// look must be added here, or the cached image stays as it was.
std::uint64_t ZoomingGroup::framesState() const {
    engine::FrameFingerprint state;
    auto add = [&](const auto& value) { state.add(&value, sizeof value); };
    for (const engine::ObjectRef& r : frames_) {
        const engine::DisplayObject* o = r.get();
        add(o);
        if (!o) continue;
        add(o->visible);
        add(o->alpha);
        const engine::Color fill = o->fillColor();
        add(fill);
        const Affine m = o->localTransform();
        add(m);
        const engine::Rect b = o->localBounds();
        add(b);
    }
    return state.value();
}

bool ZoomingGroup::drawComposed(engine::RenderContext& context, const Affine& zoomed, float fade, std::size_t from,
                                std::size_t to) const {
    // A fingerprint must see each frame's own change; a faded group would fade the
    // frames' overlaps once instead of each frame on its own.
    if (!textures_ || frames_.empty() || context.fingerprinting() || fade != 1) return false;
    // The first frame is the pattern the others must match, because its transform and bounds place
    // the whole composition. Hidden or fully transparent frames do not prevent composing, but a
    // partly transparent one does.
    const engine::Image* first = nullptr;
    for (const engine::ObjectRef& r : frames_) {
        const auto* image = dynamic_cast<const engine::Image*>(r.get());
        if (!image || !image->sheet() || !image->texture()) return false;
        if (!first) first = image;
        // One canvas, one place: composed, the frames keep their places to the texel.
        if (image->sheet() != first->sheet() || !sameTransform(image->localTransform(), first->localTransform()) ||
            !(image->localBounds() == first->localBounds()) || (image->visible && image->alpha != 1 && image->alpha > 0)) {
            return false;
        }
    }
    const engine::Rect bounds = first->localBounds();
    const Vec2 perUnit = first->sheet()->pixelsPerUnit();
    // Units times the sheet's pixels per unit: a frame 300 units wide at 2 pixels per unit needs
    // 600 pixels. The zoom plays no part, so pinching does not force a new composition.
    const int width = static_cast<int>(std::lround(bounds.width() * perUnit.x));
    const int height = static_cast<int>(std::lround(bounds.height() * perUnit.y));
    if (width <= 0 || height <= 0 || width > engine::RenderTarget::kMaxPixels ||
        height > engine::RenderTarget::kMaxPixels) {
        return false;
    }
    const std::uint64_t state = framesState();
    if (!composed_ || composedState_ != state) {
        // A new fill changes the state but not the size, so the target is kept and only cleared
        // and redrawn.
        if (!composed_ || composed_->pixelWidth() != width || composed_->pixelHeight() != height) {
            composed_ = std::make_unique<engine::RenderTarget>(
                *textures_, engine::RenderTargetDef{.width = bounds.width(), .height = bounds.height(),
                                                    .pixelWidth = width, .pixelHeight = height});
            composed_->setAnchor(0, 0);
        }
        if (!composed_->loaded()) return false;
        composed_->clear();
        // Each frame's texels land on the composition's one to one: copied, not resampled.
        const Affine toTexels = Affine::scaling(static_cast<float>(width) / bounds.width(),
                                                static_cast<float>(height) / bounds.height()) *
                                Affine::translation(-bounds.x0, -bounds.y0);
        // In the group's order; anything else in [from, to] is hidden (see draw()).
        for (std::size_t i = from; i <= to; ++i) composed_->drawInPixels(child(i), toTexels);
        composedState_ = state;
        ++compositions_;
    }
    // The frames' shared transform was left out while composing and is applied once here. The
    // target's top left corner is its anchor, hence the shift to the bounds' corner.
    composed_->draw(context, zoomed * first->localTransform() * Affine::translation(bounds.x0, bounds.y0), 1);
    return true;
}

bool ZoomingGroup::zooms(const engine::DisplayObject& child) const {
    return std::any_of(zoomed_.begin(), zoomed_.end(), [&](const engine::ObjectRef& r) { return r.get() == &child; });
}

void ZoomingGroup::draw(engine::RenderContext& context, const Affine& world, float parentAlpha) const {
    if (zoom_.atRest()) {
        Group::draw(context, world, parentAlpha);
        return;
    }
    const float a = parentAlpha * alpha;
    if (a <= 0) return;
    const Vec2 offset = childOffset();
    // The group's own offset stays outside the zoom, so the zoom works in the same coordinates as
    // the children's positions.
    const Affine base = world * Affine::translation(offset.x, offset.y);
    const Affine zoomed = base * zoom_.toScreen();
    std::vector<const engine::DisplayObject*> magnified, composed;
    for (const engine::ObjectRef& r : zoomed_) {
        if (const engine::DisplayObject* o = r.get()) magnified.push_back(o);
    }
    if (composing) {
        for (const engine::ObjectRef& r : frames_) {
            if (const engine::DisplayObject* o = r.get()) composed.push_back(o);
        }
    }
    // The composed frames stand in for the frames where the first of them is drawn, so
    // they must follow one another: anything drawn between them keeps them apart.
    auto isFrame = [&](const engine::DisplayObject& c) {
        return std::find(composed.begin(), composed.end(), &c) != composed.end();
    };
    // numChildren() stands for no frame found. With composing off the list is empty, the value
    // stays, and every child takes the ordinary path below.
    std::size_t firstFrame = numChildren(), lastFrame = 0;
    for (std::size_t i = 0; i < numChildren(); ++i) {
        if (!isFrame(child(i))) continue;
        firstFrame = std::min(firstFrame, i);
        lastFrame = i;
    }
    bool together = firstFrame < numChildren() && composed.size() == frames_.size();
    for (std::size_t i = firstFrame; together && i <= lastFrame; ++i) {
        const engine::DisplayObject& c = child(i);
        // With frames at 1, 2 and 4, a hidden child at 3 does no harm; a visible one there must be
        // drawn between the frames, so they are drawn singly.
        together = isFrame(c) || !c.visible || c.alpha <= 0;
    }
    bool framesDrawn = false;
    for (std::size_t i = 0; i < numChildren(); ++i) {
        const engine::DisplayObject& c = child(i);
        if (together && i >= firstFrame && i <= lastFrame) {
            // Tried once, at the first frame. If it returns false, this frame and the rest of the
            // range fall through and are drawn one by one in this same pass.
            if (i == firstFrame) framesDrawn = drawComposed(context, zoomed, a, firstFrame, lastFrame);
            if (framesDrawn) continue;
        }
        if (!c.visible || c.alpha <= 0) continue;
        bool inZoom = std::find(magnified.begin(), magnified.end(), &c) != magnified.end();
        // The child's own alpha is not multiplied in here: draw() takes the parent's alpha and
        // applies its own, as this method does above.
        c.draw(context, (inZoom ? zoomed : base) * c.localTransform(), a);
    }
}

void ZoomingGroup::describe(nlohmann::json& out) const {
    Group::describe(out);
    // At 1× the dump is what it was before the board could zoom.
    if (!zoom_.atRest()) zoom_.describe(out["zoom"]);
}

}  // namespace app
