#include "app/coloring/board_zoom.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace app {

using engine::Affine;
using engine::Vec2;

namespace {

// Fingers closer than this at the beginning of a pinch give no usable ratio.
constexpr float kShortestPinch = 1;

// The pan on one axis: a picture no wider than the box stays at its 1× place, a wider
// one covers the box from edge to edge.
float clampAxis(float pan, float halfShown, float centre, float lo, float hi) {
    if (2 * halfShown <= hi - lo) return 0;
    return std::clamp(pan, hi - centre - halfShown, lo - centre + halfShown);
}

}  // namespace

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
    scale_ = std::clamp(scale, kMinScale, kMaxScale);
    const Vec2 c = picture_.centre();
    pan_.x = clampAxis(pan.x, scale_ * picture_.width() / 2, c.x, box_.x0, box_.x1);
    pan_.y = clampAxis(pan.y, scale_ * picture_.height() / 2, c.y, box_.y0, box_.y1);
}

void BoardZoom::zoomAt(Vec2 screen, float factor) {
    const Vec2 anchor = toPicture(screen);
    const float scale = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    const Vec2 c = picture_.centre();
    set(scale, screen - c - (anchor - c) * scale);
}

void BoardZoom::beginPinch(Vec2 a, Vec2 b) {
    pinch_ = Pinch{scale_, std::hypot(b.x - a.x, b.y - a.y), toPicture((a + b) * 0.5f)};
}

void BoardZoom::movePinch(Vec2 a, Vec2 b) {
    if (!pinch_) return;
    const float distance = std::hypot(b.x - a.x, b.y - a.y);
    const float ratio = pinch_->distance < kShortestPinch ? 1 : distance / pinch_->distance;
    const float scale = std::clamp(pinch_->scale * ratio, kMinScale, kMaxScale);
    const Vec2 c = picture_.centre();
    set(scale, (a + b) * 0.5f - c - (pinch_->anchor - c) * scale);
}

void BoardZoom::reset() {
    scale_ = 1;
    pan_ = {0, 0};
    pinch_.reset();
}

void BoardZoom::describe(nlohmann::json& out) const { out = {{"scale", scale_}, {"pan", {pan_.x, pan_.y}}}; }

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
    const Affine base = world * Affine::translation(offset.x, offset.y);
    const Affine zoomed = base * zoom_.toScreen();
    std::vector<const engine::DisplayObject*> magnified;
    for (const engine::ObjectRef& r : zoomed_) {
        if (const engine::DisplayObject* o = r.get()) magnified.push_back(o);
    }
    for (std::size_t i = 0; i < numChildren(); ++i) {
        const engine::DisplayObject& c = child(i);
        if (!c.visible || c.alpha <= 0) continue;
        bool inZoom = std::find(magnified.begin(), magnified.end(), &c) != magnified.end();
        c.draw(context, (inZoom ? zoomed : base) * c.localTransform(), a);
    }
}

void ZoomingGroup::describe(nlohmann::json& out) const {
    Group::describe(out);
    // At 1× the dump is what it was before the board could zoom.
    if (!zoom_.atRest()) zoom_.describe(out["zoom"]);
}

}  // namespace app
