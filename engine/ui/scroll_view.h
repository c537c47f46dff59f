#pragma once
// A scroll view: a clipped window onto a content group that a finger drags, with
// momentum after release. Content offsets are ≤ 0: (-100, 0) shows the content
// from x = 100 on. Children go into content().

#include <functional>
#include <optional>

#include "engine/display/container.h"
#include "engine/display/object.h"

namespace engine {

class Transitions;

enum class DragPhase { Began, Ended };

struct ScrollViewDef {
    float width = 0;
    float height = 0;
    bool horizontal = true;
    bool vertical = true;
    float scrollWidth = 0;   ///< width hint for the content; the content's own width when larger
    float scrollHeight = 0;
    float rightPadding = 0;  ///< extra room after the content
    float bottomPadding = 0;
    float friction = 0.972f;  ///< share of the speed kept per 1/60 s of momentum
    std::function<void(DragPhase)> onDrag;
};

class ScrollView : public Container {
public:
    ScrollView(Transitions& transitions, ScrollViewDef def);
    std::string_view typeName() const override { return "scrollView"; }

    Group& content() { return *content_; }
    Vec2 contentOffset() const { return {content_->x, content_->y}; }
    /// Moves to `offset` over `timeMs` (0: at once); `onComplete` when there.
    void scrollTo(Vec2 offset, double timeMs = 0, std::function<void()> onComplete = {});
    /// Width of the content as scrolled: the larger of the hint and the content's extent.
    float contentWidth() const;
    float contentHeight() const;

    /// A locked view does not follow the finger, nor does a touch stop its scrollTo.
    void setLocked(bool locked) { locked_ = locked; }
    bool locked() const { return locked_; }
    void setHorizontal(bool on) { def_.horizontal = on; }
    void setVertical(bool on) { def_.vertical = on; }
    void setScrollHeight(float h) { def_.scrollHeight = h; }
    void setDragListener(std::function<void(DragPhase)> listener) { def_.onDrag = std::move(listener); }

    /// Takes over a running touch as if it had begun on the view at `event.position`.
    void takeFocus(const TouchEvent& event);

    void advanceAnimation(double nowMs) override;
    Vec2 childOffset() const override {
        Rect b = localBounds();
        return {b.x0, b.y0};
    }

private:
    bool onTouch(const TouchEvent& event);
    Vec2 clamp(Vec2 offset) const;

    Transitions& transitions_;
    ScrollViewDef def_;
    Group* content_;
    bool locked_ = false;
    bool dragging_ = false;
    int dragTouch_ = 0;  // the one finger a drag follows; others are taken and ignored
    Vec2 touchStart_, offsetStart_;
    Vec2 velocity_;  ///< content units per ms
    Vec2 lastPoint_;
    double lastMs_ = 0;
    std::optional<double> momentumMs_;
};

}  // namespace engine
