/*
 * Builds a window as a stack of display objects, arranges its widgets and turns touches into
 * drags, callbacks and closing. The constructor adds the frame from back to front and ends with
 * layout(); each added widget goes through insertWidget(), which runs layout() again. layout()
 * settles the height first, because the frame, the percentage positions and the centring depend on
 * it. A touch that begins on the panel or the close button records state that its later phases
 * read, and both paths close the window through close().
 */
#include "engine/ui/widget_window.h"

#include <algorithm>
#include <cmath>

#include "engine/display/render.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// A cancelled touch counts as an end so that focus and flags are released; onCloseTouch() tests
// for Ended itself, so a cancelled touch does not press the button.
bool ends(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }

/// Covers the whole content area, wherever its window stands, shades it, and takes
/// every touch that nothing above it took.
class ScreenBlocker : public DisplayObject {
public:
    ScreenBlocker(Vec2 screen, Color shade) : screen_(screen) {
        fill_ = shade;
        hitTestable = true;
        setTouchHandler([](const TouchEvent&) { return true; });
    }
    std::string_view typeName() const override { return "blocker"; }

    // Converts the corners of the content area to local units, so the cover stays put while the
    // window moves or scales. For a window at (100, 50) with scale 2 in an 800 by 600 area, the
    // corners are (-50, -25) and (350, 275).
    Rect localBounds() const override {
        Vec2 size = screen_;
        if (Stage* s = stage()) size = {s->contentWidth(), s->contentHeight()};
        Vec2 a = contentToLocal({0, 0});
        Vec2 b = contentToLocal(size);
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override {
        Color c = fill_;
        c.a *= parentAlpha * alpha;
        // Only the drawing is skipped at zero alpha; the touch handler stays in place.
        if (c.a > 0) context.fillRect(localBounds(), world, c);
    }

private:
    Vec2 screen_;
};

}  // namespace

// `fonts` is kept by reference and must outlive the window, while the theme is copied. `def` has
// been moved from once the body runs, so the body reads def_.
WidgetWindow::WidgetWindow(FontLibrary& fonts, const WidgetTheme& theme, std::string windowName, WindowDef def,
                           Vec2 screen)
    : fonts_(fonts), theme_(theme), def_(std::move(def)), screen_(screen) {
    name = std::move(windowName);
    anchorX = anchorY = 0;
    width_ = std::max(1.0f, def_.width);
    // An automatic height starts from the minimum; the layout() call at the end replaces it with
    // the real one.
    height_ = def_.height > 0 ? def_.height : std::max(1.0f, def_.minHeight);
    // Either a caption or a close button is enough for a bar, so a window with only the button has
    // one with empty text.
    captionHeight_ = !def_.caption.empty() || def_.closeButton ? theme.captionHeight : 0;
    scale_ = def_.scale.value_or(theme.scale);
    setScale(scale_);
    x = def_.x;
    y = def_.y;
    float radius = theme.cornerRadius;

    // Added first, so the rest of the window lies above it and still gets its touches.
    if (def_.modal) {
        add<ScreenBlocker>(screen_, theme.modalShade);
    }
    if (def_.shadow) {
        shadow_ = &add<RectShape>(width_, height_, radius);
        shadow_->setAnchor(0, 0);
        shadow_->y = theme.shadowOffset;
        shadow_->setFillColor(theme.shadow);
    }
    panel_ = &add<RectShape>(width_, height_, radius);
    panel_->setAnchor(0, 0);
    panel_->setFillColor(theme.windowFill);
    panel_->setTouchHandler([this](const TouchEvent& e) { return onPanelTouch(e); });

    if (captionHeight_ > 0) {
        auto& bar = add<RectShape>(width_, captionHeight_, radius);
        bar.setAnchor(0, 0);
        bar.setFillColor(theme.captionFill);
        // Square lower corners: the bar meets the body in a straight line.
        auto& lower = add<RectShape>(width_, captionHeight_ / 2);
        lower.setAnchor(0, 0);
        lower.y = captionHeight_ / 2;
        lower.setFillColor(theme.captionFill);
        // A line in 80% of the caption colour, centred on the lower edge of the bar: with a height
        // of 30 it covers 29 to 31.
        auto& rule = add<RectShape>(width_, 2);
        rule.setAnchor(0, 0.5f);
        rule.y = captionHeight_;
        rule.setFillColor({theme.captionFill.r * 0.8f, theme.captionFill.g * 0.8f, theme.captionFill.b * 0.8f, 1});
        // The caption keeps clear of the close button on both sides, so that centred
        // text is centred on the window.
        float side = def_.closeButton ? captionHeight_ : theme.cornerRadius / 2 + 8;
        // With a close button, a bar 36 high and a window 300 wide, the text gets 300 - 2 * 36 =
        // 228 units.
        auto& caption = add<Text>(fonts_, TextDef{.text = def_.caption,
                                                  .font = theme.font,
                                                  .size = theme.captionTextSize,
                                                  .bold = true,
                                                  .align = def_.captionAlign,
                                                  .width = std::max(1.0f, width_ - 2 * side),
                                                  .color = theme.captionText});
        caption.name = "caption";
        // A caption too long for one line in the bar is set smaller rather than spill
        // out of it (a long word in one language, a short one in another).
        for (float size = theme.captionTextSize; caption.height() > captionHeight_ && size > theme.captionTextSize / 2;) {
            // The size is tested before the cut, so the last step may end just under half: from 18
            // the smallest result is about 8.6.
            size *= 0.9f;
            caption.setSize(size);
        }
        caption.setAnchor(0, 0.5f);
        caption.x = side;
        caption.y = captionHeight_ / 2;
    }
    // Added after the caption pieces so that they do not cover its stroke; the clear fill lets
    // them show through.
    border_ = &add<RectShape>(width_, height_, radius);
    border_->setAnchor(0, 0);
    border_->setFillColor(Color::clear());
    border_->setStrokeColor(theme.windowBorder);
    border_->setStrokeWidth(theme.borderWidth);

    if (def_.closeButton) {
        auto& button = add<Group>();
        closeButton_ = &button;
        button.name = "closeButton";
        // The button is centred in the square at the right end of the bar: (282, 18) for a width
        // of 300 and a bar of 36.
        button.x = width_ - captionHeight_ / 2;
        button.y = captionHeight_ / 2;
        float r = captionHeight_ * 0.34f;
        auto& disc = button.add<Circle>(r);
        disc.setFillColor(theme.closeFill);
        disc.setStrokeColor(theme.windowBorder);
        disc.setStrokeWidth(2);
        for (float angle : {45.0f, -45.0f}) {
            // The lower limit keeps the cross visible on low bars: a bar of 30 gives r = 10.2 and
            // a thickness of 2.24, raised to 2.5.
            auto& bar = button.add<RectShape>(r * 1.15f, std::max(2.5f, r * 0.22f), 1);
            bar.rotation = angle;
            bar.setFillColor(theme.closeCross);
        }
        button.setTouchHandler([this](const TouchEvent& e) { return onCloseTouch(e); });
    }
    // Must come after the frame is built, since resizeFrame() uses panel_ and border_ without a
    // null check.
    layout();
}

// --- Widgets ---------------------------------------------------------------------------

float WidgetWindow::widthFor(const Placement& place) const {
    // A percentage of the window's width: 100 in a window of 300 is 300, cut to 280 by margins of
    // 10 unless the widget is positioned. Without a width the result is 0.
    float w = place.width > 0 ? place.width / 100 * width_ : 0;
    // Rows of the automatic layout end at the inner margin.
    if (!place.positioned()) w = std::min(w, std::max(0.0f, width_ - 2 * def_.margin));
    return w;
}

// A widget with the same name is removed first, and the new one goes to the end of the order
// rather than into the old place. Unnamed widgets replace nothing.
void WidgetWindow::insertWidget(std::unique_ptr<Widget> widget) {
    if (!widget->name.empty()) {
        if (Widget* old = this->widget(widget->name)) old->removeSelf();
    }
    // The reference is taken before the move, which leaves `widget` null.
    widgets_.push_back(widget->ref());
    insert(std::move(widget));
    layout();
}

Label& WidgetWindow::addLabel(LabelDef def) {
    // The width is read before `def` is moved into the widget. The window then owns the widget, so
    // the returned reference is good only while the widget exists; the other add methods work
    // alike.
    float w = widthFor(def.place);
    auto widget = std::make_unique<Label>(fonts_, theme_, std::move(def), w);
    Label& ref = *widget;
    insertWidget(std::move(widget));
    return ref;
}

Switch& WidgetWindow::addSwitch(SwitchDef def) {
    float w = widthFor(def.place);
    auto widget = std::make_unique<Switch>(theme_, std::move(def), w);
    Switch& ref = *widget;
    insertWidget(std::move(widget));
    return ref;
}

Slider& WidgetWindow::addSlider(SliderDef def) {
    float w = widthFor(def.place);
    auto widget = std::make_unique<Slider>(fonts_, theme_, std::move(def), w);
    Slider& ref = *widget;
    insertWidget(std::move(widget));
    return ref;
}

TextButton& WidgetWindow::addButton(TextButtonDef def) {
    float w = widthFor(def.place);
    auto widget = std::make_unique<TextButton>(fonts_, theme_, std::move(def), w);
    TextButton& ref = *widget;
    insertWidget(std::move(widget));
    return ref;
}

std::vector<Widget*> WidgetWindow::widgets() const {
    std::vector<Widget*> out;
    for (const ObjectRef& ref : widgets_) {
        auto* w = ref.as<Widget>();
        // A widget removed by other hands lingers until the end of the frame; it is gone.
        if (w && w->parent() == this) out.push_back(w);
    }
    return out;
}

Widget* WidgetWindow::widget(const std::string& widgetName) const {
    for (Widget* w : widgets()) {
        if (w->name == widgetName) return w;
    }
    return nullptr;
}

void WidgetWindow::removeAll() {
    // widgets() returns a separate list, so removing widgets does not disturb the loop. The
    // layout() below then shrinks an automatic height again.
    for (Widget* w : widgets()) w->removeSelf();
    widgets_.clear();
    layout();
}

// --- Layout ----------------------------------------------------------------------------

void WidgetWindow::placePositioned(Widget& w) const {
    // Vertical percentages count from below the caption: 50 in a window 236 high with a bar of 36
    // gives 36 + 100 = 136. A missing coordinate counts as 0.
    const Placement& place = w.placement();
    w.x = place.x.value_or(0) / 100 * width_;
    w.y = captionHeight_ + place.y.value_or(0) / 100 * (height_ - captionHeight_);
}

void WidgetWindow::layout() {
    // Rebuilding the list from widgets() drops references to widgets that were removed.
    std::vector<Widget*> all = widgets();
    widgets_.clear();
    for (Widget* w : all) widgets_.push_back(w->ref());

    float inner = std::max(0.0f, width_ - 2 * def_.margin);
    float gap = theme_.spacing;
    std::vector<std::vector<Widget*>> rows;
    float rowWidth = 0;
    for (Widget* w : all) {
        if (w->placement().positioned()) continue;
        float wide = w->size().x;
        // With 280 inside and a gap of 10, widgets of 150 and 100 share a row (260), and one of 50
        // would need 320 and starts the next. A widget wider than the space gets a row of its own.
        bool breaks = rows.empty() || (!rows.back().empty() && (w->placement().newLine || rowWidth + gap + wide > inner));
        if (breaks) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rowWidth += (rows.back().empty() ? 0 : gap) + wide;
        rows.back().push_back(w);
    }

    float top = captionHeight_ + def_.margin;
    float cursor = top;
    for (const auto& row : rows) {
        float rowHeight = 0, used = 0;
        for (Widget* w : row) {
            rowHeight = std::max(rowHeight, w->size().y);
            used += w->size().x;
        }
        // Each row holds at least one widget, so the unsigned subtraction cannot wrap.
        used += gap * static_cast<float>(row.size() - 1);
        // A row of 260 in 280 starts 10 units inside the margin; a row that is too wide starts at
        // the margin and runs over on the right.
        float left = def_.margin + std::max(0.0f, (inner - used) / 2);
        for (Widget* w : row) {
            Vec2 s = w->size();
            w->x = left;
            w->y = cursor + (rowHeight - s.y) / 2;
            left += s.x + gap;
        }
        cursor += rowHeight + gap;
    }
    // Takes off the gap added after the last row: rows of 40 and 30 with a gap of 10 give 80.
    float rowsHeight = rows.empty() ? 0 : cursor - gap - top;

    if (def_.height <= 0) height_ = std::max(def_.minHeight, top + rowsHeight + def_.margin);
    // Runs once height_ is final and before the positioned widgets, whose place depends on it.
    resizeFrame();
    for (Widget* w : all) {
        if (w->placement().positioned()) placePositioned(*w);
    }
    // Uses the scaled size: 300 wide at scale 2 on a screen of 800 gives x = 100. A window that
    // was dragged returns to the centre on the next layout.
    if (def_.centreHorizontally) x = (screen_.x - width_ * scale_) / 2;
    if (def_.centreVertically) y = (screen_.y - height_ * scale_) / 2;
}

// The caption pieces and the close button need no update, because the width and the caption height
// are fixed at construction.
void WidgetWindow::resizeFrame() {
    if (shadow_) shadow_->setSize(width_, height_);
    panel_->setSize(width_, height_);
    border_->setSize(width_, height_);
}

// --- Touches ---------------------------------------------------------------------------

void WidgetWindow::close() {
    // Makes a second call do nothing, so onClose runs once.
    if (!open()) return;
    // The copy keeps the handler usable after the window is removed; inside it, open() is already
    // false.
    auto onClose = def_.onClose;
    removeSelf();
    if (onClose) onClose();
}

bool WidgetWindow::onCloseTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    if (event.phase == TouchPhase::Began) {
        closeTracking_ = true;
        // Focus brings the later phases here even when the finger leaves the button, so a release
        // outside can be told from a press.
        if (onStage) onStage->setFocus(*closeButton_, event.id);
        return true;
    }
    if (!ends(event.phase)) return true;
    if (onStage) onStage->clearFocus(event.id);
    bool closes = closeTracking_ && event.phase == TouchPhase::Ended &&
                  closeButton_->localBounds().contains(closeButton_->contentToLocal(event.position));
    closeTracking_ = false;
    // The flag is cleared before this call, and no member is used after it.
    if (closes) close();
    return true;
}

bool WidgetWindow::onPanelTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    Vec2 local = contentToLocal(event.position);
    WindowTouchHandler callback;
    bool slidesOut = false;
    if (event.phase == TouchPhase::Began) {
        pressed_ = true;
        if (onStage) onStage->setFocus(*panel_, event.id);
        if (def_.toFrontOnTap) toFront();
        Rect area = def_.dragArea.value_or(captionHeight_ > 0 ? Rect{0, 0, width_, captionHeight_} : localBounds());
        dragging_ = (def_.dragHorizontally || def_.dragVertically) && area.contains(local);
        // Moves are computed from these start values and not step by step, so no error builds up:
        // a window at 100 with a touch going from 50 to 80 stands at 130.
        dragStart_ = event.position;
        windowStart_ = {x, y};
        callback = def_.onPress;
    } else if (!pressed_) {
        // A phase without a Began on the panel is left for others to take.
        return false;
    } else if (event.phase == TouchPhase::Moved) {
        if (dragging_) {
            Vec2 moved = event.position - dragStart_;
            if (def_.dragHorizontally) x = windowStart_.x + moved.x;
            if (def_.dragVertically) y = windowStart_.y + moved.y;
        }
        callback = def_.onDrag;
    } else if (ends(event.phase)) {
        if (onStage) onStage->clearFocus(event.id);
        pressed_ = false;
        if (dragging_ && def_.slideOutFactor > 0) {
            Vec2 moved = event.position - dragStart_;
            // Movement is in content units, hence the factor scale_: a window 300 wide at scale 1
            // with a factor of 0.5 closes beyond 150 units, in either direction.
            slidesOut = (def_.dragHorizontally && std::abs(moved.x) > def_.slideOutFactor * width_ * scale_) ||
                        (def_.dragVertically && std::abs(moved.y) > def_.slideOutFactor * height_ * scale_);
        }
        dragging_ = false;
        callback = def_.onRelease;
    }
    // Runs after the window's own state is updated, from a local copy of the handler. Closing
    // waits until after it, so onRelease comes before onClose.
    if (callback) callback(event);
    if (slidesOut) close();
    return true;
}

}  // namespace engine
