/*
 * Moves a content group inside a fixed view by finger, by momentum or by a transition. onTouch()
 * turns a drag into a clamped offset and measures the speed; on release it sets momentumMs_, and
 * advanceAnimation() carries the content on from there until friction or an edge stops it.
 * scrollTo() and a new touch on an unlocked view first end whatever motion is running, so that two
 * of them do not write the content's position at once. Event times and the frame time must come
 * from the same clock, because momentum subtracts one from the other.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/transitions.h"
#include "engine/display/stage.h"

namespace engine {

namespace {
/// Content layer of a scroll view; its origin is the view's top-left corner.
class ScrollContent : public Group {
public:
    std::string_view typeName() const override { return "group"; }
};

/// Covers the whole view beneath the content and draws nothing, so that a finger
/// on a bare part of the view drags it as one on an item does.
class ScrollBackground : public DisplayObject {
public:
    std::string_view typeName() const override { return "background"; }
    // Starts at 0, 0 rather than at the parent's own corner, because childOffset() already shifts
    // children to the view's top-left.
    Rect localBounds() const override {
        Rect box = parent() ? parent()->localBounds() : Rect{};
        return {0, 0, box.width(), box.height()};
    }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override {
        (void)context;
        (void)world;
        (void)parentAlpha;
    }
};
}  // namespace

ScrollView::ScrollView(Transitions& transitions, ScrollViewDef def)
    : Container(def.width, def.height), transitions_(transitions), def_(std::move(def)) {
    anchorX = 0;
    anchorY = 0;
    add<ScrollBackground>();
    content_ = &add<ScrollContent>();
    // Children are placed around a container's centre; shift the content so its
    // origin is the top-left corner of the view.
    content_->anchorX = content_->anchorY = 0;
    setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

// Measures to the content's right edge from its origin, not its span: items from 20 to 300 count
// as 300.
float ScrollView::contentWidth() const {
    Rect b = content_->localBounds();
    return std::max(def_.scrollWidth, b.x1);
}

float ScrollView::contentHeight() const {
    Rect b = content_->localBounds();
    return std::max(def_.scrollHeight, b.y1);
}

// Keeps the content from leaving a gap at either end. A view 320 wide with content of 1000 and
// padding of 20 gives minX = 320 - 1020 = -700, so -800 becomes -700 and 50 becomes 0. Content
// smaller than the view gives a minimum of 0 and stays put; std::clamp also needs that bound not
// to exceed 0. A switched-off axis keeps its present position.
Vec2 ScrollView::clamp(Vec2 offset) const {
    Rect box = localBounds();
    float minX = std::min(0.0f, box.width() - (contentWidth() + def_.rightPadding));
    float minY = std::min(0.0f, box.height() - (contentHeight() + def_.bottomPadding));
    return {def_.horizontal ? std::clamp(offset.x, minX, 0.0f) : content_->x,
            def_.vertical ? std::clamp(offset.y, minY, 0.0f) : content_->y};
}

// The offset is used as given, without clamp(), so the caller must keep it in range.
void ScrollView::scrollTo(Vec2 offset, double timeMs, std::function<void()> onComplete) {
    momentumMs_.reset();
    transitions_.cancelAll(*content_);
    if (timeMs <= 0) {
        content_->x = offset.x;
        content_->y = offset.y;
        if (onComplete) onComplete();
        return;
    }
    transitions_.to(*content_, {.to = {{"x", offset.x}, {"y", offset.y}}, .timeMs = timeMs,
                                .easing = easing::outQuad, .onComplete = std::move(onComplete)});
}

// Replays the event as a press at the present position, so the drag is measured from here and the
// content does not jump. While another finger is dragging, onTouch() ignores it.
void ScrollView::takeFocus(const TouchEvent& event) {
    TouchEvent began = event;
    began.phase = TouchPhase::Began;
    began.start = event.position;
    onTouch(began);
}

bool ScrollView::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    switch (event.phase) {
        case TouchPhase::Began:
            // A second finger during a drag would make the content jump between them.
            if (dragging_ && event.id != dragTouch_) return true;
            if (onStage) onStage->setFocus(*this, event.id);
            dragTouch_ = event.id;
            // A finger catches a moving view; a locked one keeps its scrollTo running.
            if (!locked_) {
                transitions_.cancelAll(*content_);
                momentumMs_.reset();
            }
            dragging_ = true;
            touchStart_ = event.position;
            // Read after the transition is cancelled, so the drag starts from where the content
            // came to a stop.
            offsetStart_ = contentOffset();
            velocity_ = {};
            lastPoint_ = event.position;
            lastMs_ = event.timeMs;
            if (def_.onDrag) def_.onDrag(DragPhase::Began);
            return true;
        case TouchPhase::Moved: {
            if (!dragging_) return false;
            if (event.id != dragTouch_) return true;
            if (!locked_) {
                // Reckoned from the start of the drag, not from the last move, so finger and
                // content stay together after an overshoot. From offset -10, a pull of 50 gives
                // 40, clamped to 0; going back to a pull of 20 gives 10, still 0.
                Vec2 target = clamp(offsetStart_ + (event.position - touchStart_));
                // At least 1 ms, so two events with the same time do not divide by zero.
                double dt = std::max(1.0, event.timeMs - lastMs_);
                Vec2 moved = event.position - lastPoint_;
                velocity_ = {def_.horizontal ? static_cast<float>(moved.x / dt) : 0.0f,
                             def_.vertical ? static_cast<float>(moved.y / dt) : 0.0f};
                content_->x = target.x;
                content_->y = target.y;
            }
            lastPoint_ = event.position;
            lastMs_ = event.timeMs;
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!dragging_) return false;
            if (event.id != dragTouch_) return true;
            dragging_ = false;
            if (onStage) onStage->clearFocus(event.id);
            // A finger that rested before lifting leaves no momentum.
            if (event.timeMs - lastMs_ > 100) velocity_ = {};
            // Momentum starts at the time of lifting, so the first frame moves the content only by
            // the time since then.
            if (!locked_ && (velocity_.x != 0 || velocity_.y != 0)) momentumMs_ = event.timeMs;
            if (def_.onDrag) def_.onDrag(DragPhase::Ended);
            return true;
    }
    return false;
}

void ScrollView::advanceAnimation(double nowMs) {
    Group::advanceAnimation(nowMs);
    if (!momentumMs_ || dragging_) return;
    double dt = nowMs - *momentumMs_;
    momentumMs_ = nowMs;
    if (dt <= 0) return;
    Vec2 next = contentOffset() + velocity_ * static_cast<float>(dt);
    Vec2 clamped = clamp(next);
    content_->x = clamped.x;
    content_->y = clamped.y;
    // Friction is given per 1/60 s, so the power makes slowing independent of the frame rate: a
    // frame of 33.3 ms keeps 0.972 squared, about 0.945.
    float keep = std::pow(def_.friction, static_cast<float>(dt / (1000.0 / 60.0)));
    velocity_ = velocity_ * keep;
    // An axis that met its edge stops, while the other one may glide on.
    if (clamped.x != next.x) velocity_.x = 0;
    if (clamped.y != next.y) velocity_.y = 0;
    // Below 0.005 units per ms, or 5 units a second, on both axes the glide ends.
    if (std::abs(velocity_.x) < 0.005f && std::abs(velocity_.y) < 0.005f) momentumMs_.reset();
}

}  // namespace engine
