/*
 * Builds labels, switches, sliders and buttons from display shapes and text, and turns touches on
 * the last three into state changes and callbacks. Their constructors add the child shapes first
 * and then run the same setters that later changes use, so the starting look and later looks come
 * from one place. A press takes the stage's focus for that touch, and its end gives the focus
 * back. Visible state is settled before a callback runs, and the callback is called through a
 * local copy because the widget may not outlive it.
 */
#include "engine/ui/widget_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace engine {
namespace {

// Scales red, green and blue but keeps alpha; a factor of 1 gives the colour back unchanged, which
// showPressed uses for the raised face.
Color darker(Color c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

// A cancelled touch also counts as an end, so focus is given back; callers test for Ended
// separately before they act on a tap.
bool ends(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }

// A focused widget still gets touches that have left it, so the position has to be tested against
// its own bounds.
bool over(const DisplayObject& object, Vec2 content) {
    return object.localBounds().contains(object.contentToLocal(content));
}

}  // namespace

// --- Label ---------------------------------------------------------------------------

Label::Label(FontLibrary& fonts, const WidgetTheme& theme, LabelDef def, float width)
    : Widget(def.place), width_(width) {
    name = def.name;
    // The group owns the Text; text_ only points at it. A size of zero or less takes the theme's.
    text_ = &add<Text>(fonts, TextDef{.text = std::move(def.text),
                                      .font = theme.font,
                                      .size = def.size > 0 ? def.size : theme.textSize,
                                      .align = def.align,
                                      .width = width,
                                      .color = def.color.value_or(theme.text)});
    text_->setAnchor(0, 0);
}

// The height may change with the text, but the window is not laid out again here;
// WidgetKit::setText does both.
void Label::setText(std::string text) { text_->setText(std::move(text)); }

const std::string& Label::text() const { return text_->text(); }

// Keeps the full given width even for short text: with 200 given, text 120 wide reports 200, and
// text 240 wide reports 240.
Vec2 Label::size() const { return {std::max(width_, text_->width()), text_->height()}; }

// --- Switch --------------------------------------------------------------------------

Switch::Switch(const WidgetTheme& theme, SwitchDef def, float width)
    : Widget(def.place), def_(std::move(def)), theme_(theme), on_(def_.on) {
    // The base class has already copied def.place, and def has since been moved from, so the body
    // reads def_ only.
    name = def_.name;
    pillHeight_ = def_.height > 0 ? def_.height : theme.switchHeight;
    // A height of 30 gives a pill 54 wide, or 40 when the window has room for only 40.
    pillWidth_ = 1.8f * pillHeight_;
    if (width > 0) pillWidth_ = std::min(pillWidth_, width);
    track_ = &add<RectShape>(pillWidth_, pillHeight_, pillHeight_ / 2);
    track_->setAnchor(0, 0);
    track_->setStrokeColor(darker(theme.switchOff, 0.8f));
    track_->setStrokeWidth(2);
    knob_ = &add<Circle>(pillHeight_ / 2 - 3);
    knob_->setFillColor(theme.switchKnob);
    knob_->y = pillHeight_ / 2;
    // Needs track_ and knob_ to exist, since it colours the one and places the other.
    setOn(on_);
    setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

void Switch::setOn(bool on) {
    on_ = on;
    track_->setFillColor(on ? theme_.switchOn : theme_.switchOff);
    track_->setStrokeColor(darker(on ? theme_.switchOn : theme_.switchOff, 0.8f));
    // The knob's centre stays half a height from either end: in a 54 × 30 pill it sits at 15 when
    // off and 39 when on.
    knob_->x = on ? pillWidth_ - pillHeight_ / 2 : pillHeight_ / 2;
}

Vec2 Switch::size() const { return {pillWidth_, pillHeight_}; }

bool Switch::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    if (event.phase == TouchPhase::Began) {
        tracking_ = true;
        if (onStage) onStage->setFocus(*this, event.id);
        return true;
    }
    if (!ends(event.phase)) return true;
    if (onStage) onStage->clearFocus(event.id);
    // Sliding off before lifting, a cancelled touch, or an end without a press leaves the state
    // alone. This must be worked out before tracking_ is cleared.
    bool toggles = tracking_ && event.phase == TouchPhase::Ended && over(*this, event.position);
    tracking_ = false;
    if (toggles) {
        setOn(!on_);
        // A copy: the handler may destroy the window and, off stage, this switch with it.
        auto onChange = def_.onChange;
        if (onChange) onChange(on_);
    }
    return true;
}

// --- Slider --------------------------------------------------------------------------

Slider::Slider(FontLibrary& fonts, const WidgetTheme& theme, SliderDef def, float width)
    : Widget(def.place), def_(std::move(def)) {
    name = def_.name;
    // snap passes these to std::clamp, which requires the lower bound not to exceed the upper.
    if (def_.maximum < def_.minimum) std::swap(def_.minimum, def_.maximum);
    trackWidth_ = width > 0 ? width : 160;
    height_ = theme.sliderHeight;
    float trackHeight = std::max(4.0f, height_ * 0.3f);
    float middle = height_ / 2;

    auto& track = add<RectShape>(trackWidth_, trackHeight, trackHeight / 2);
    track.setAnchor(0, 0.5f);
    track.y = middle;
    track.setFillColor(theme.sliderTrack);
    fill_ = &add<RectShape>(0, trackHeight, trackHeight / 2);
    fill_->setAnchor(0, 0.5f);
    fill_->y = middle;
    fill_->setFillColor(theme.sliderFill);

    double range = def_.maximum - def_.minimum;
    // More than 100 intervals draw no ticks at all: a range of 0 to 100 gets them with a tickStep
    // of 1 but not with 0.5.
    if (def_.tickStep > 0 && range > 0 && range / def_.tickStep <= 100) {
        // The small slack keeps the last tick when repeated addition overshoots: 0.2 added three
        // times comes out just above 0.6.
        for (double v = def_.minimum; v <= def_.maximum + def_.tickStep * 1e-6; v += def_.tickStep) {
            auto& tick = add<RectShape>(2, trackHeight + 8);
            tick.setFillColor(darker(theme.sliderTrack, 0.7f));
            tick.x = static_cast<float>((v - def_.minimum) / range) * trackWidth_;
            tick.y = middle;
        }
    }

    knobShadow_ = &add<Circle>(middle - 1);
    knobShadow_->setFillColor({0, 0, 0, 0.2f});
    knobShadow_->y = middle + 2;
    knob_ = &add<Circle>(middle - 1);
    knob_->setFillColor(theme.sliderKnob);
    knob_->y = middle;

    // The bubble's origin follows the knob. The box stands on that origin, 4 above the widget,
    // with the text at half its height of 28. The box must stay the first child, because showValue
    // fetches it by index.
    bubble_ = &add<Group>();
    bubble_->visible = false;
    bubble_->y = -4;
    auto& bubbleBox = bubble_->add<RectShape>(64, 28, 10);
    bubbleBox.setAnchor(0.5f, 1);
    bubbleBox.setFillColor(theme.bubbleFill);
    bubbleText_ = &bubble_->add<Text>(fonts, TextDef{.text = "", .font = theme.font, .size = 15,
                                                      .align = TextAlign::Center, .color = theme.bubbleText});
    bubbleText_->setAnchor(0.5f, 0.5f);
    bubbleText_->y = -14;

    // Comes after every part exists, since it moves them all. The bubble is still hidden, so
    // def_.format is not called yet.
    setValue(def_.value);
    setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

// Steps count from the minimum, not from zero, and a step that lands above the maximum is taken
// back. With 0 to 10 and step 4, the value 10 rounds to 12 and becomes 8.
double Slider::snap(double value) const {
    double lo = def_.minimum, hi = def_.maximum;
    double v = std::clamp(value, lo, hi);
    if (def_.step > 0) {
        v = lo + std::round((v - lo) / def_.step) * def_.step;
        if (v > hi) v -= def_.step;
    }
    // Sums of decimal steps drift (0.2 + 2 × 0.2 is not 0.6); formatters compare
    // against decimal limits, so round the drift away.
    return std::round(v * 1e9) / 1e9;
}

void Slider::setValue(double value) {
    value_ = snap(value);
    double range = def_.maximum - def_.minimum;
    // An empty range puts the knob at the left end instead of dividing by zero. With 0 to 200 on a
    // track of 160, the value 50 lands at 40.
    float fraction = range > 0 ? static_cast<float>((value_ - def_.minimum) / range) : 0.0f;
    float at = fraction * trackWidth_;
    knob_->x = at;
    knobShadow_->x = at;
    fill_->setSize(at, fill_->height());
    bubble_->x = at;
    showValue();
}

std::string Slider::valueText() const {
    if (def_.format) return def_.format(value_);
    char buffer[32];
    // "%g" keeps six significant digits, so 0.5 prints as "0.5" but 1234567 as "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value_);
    return buffer;
}

void Slider::showValue() {
    // A hidden bubble keeps its old text, so onTouch must make it visible before it calls
    // setValue.
    if (!bubble_->visible) return;
    bubbleText_->setText(valueText());
    auto& box = static_cast<RectShape&>(bubble_->child(0));
    box.setSize(std::max(44.0f, bubbleText_->width() + 20), 28);
}

bool Slider::bubbleShown() const { return bubble_->visible; }

Vec2 Slider::size() const { return {trackWidth_, height_}; }

bool Slider::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    if (event.phase == TouchPhase::Began) {
        dragging_ = true;
        if (onStage) onStage->setFocus(*this, event.id);
        // A press goes on to the drag code below, which moves the knob to the finger at once.
        bubble_->visible = def_.valueBubble;
    } else if (ends(event.phase)) {
        if (onStage) onStage->clearFocus(event.id);
        dragging_ = false;
        bubble_->visible = false;
        // The release position is not read; the value stays where the last press or move put it.
        return true;
    }
    if (!dragging_) return false;
    float along = contentToLocal(event.position).x / trackWidth_;
    double before = value_;
    // A finger past either end holds the limit. With 0 to 100 in steps of 10 and a track of 160, x
    // = 70 gives 43.75, which snaps to 40.
    setValue(def_.minimum + static_cast<double>(std::clamp(along, 0.0f, 1.0f)) * (def_.maximum - def_.minimum));
    // Both values are snapped, so moves within one step do not call the handler.
    if (value_ != before) {
        auto onChange = def_.onChange;
        if (onChange) onChange(value_);
    }
    return true;
}

// --- Button --------------------------------------------------------------------------

namespace {
constexpr float kEdgeDepth = 4;      ///< the darker rim under the face
// Space on each side of the caption when the button takes its width from the text.
constexpr float kCaptionPadding = 18;
}  // namespace

TextButton::TextButton(FontLibrary& fonts, const WidgetTheme& theme, TextButtonDef def, float width)
    : Widget(def.place), def_(std::move(def)), theme_(theme), fixedWidth_(width > 0), width_(width) {
    name = def_.name;
    height_ = def_.height > 0 ? def_.height : theme.buttonHeight;
    Color fill = def_.color.value_or(theme.buttonFill);
    float faceHeight = height_ - kEdgeDepth;
    float radius = std::min(theme.cornerRadius * 0.6f, faceHeight / 2);
    // An automatic width is still 0 here; 1 stands in until fitWidth has measured the caption. At
    // height 44 the face covers 0 to 40 and the edge 4 to 44.
    edge_ = &add<RectShape>(std::max(width_, 1.0f), faceHeight, radius);
    edge_->setAnchor(0, 0);
    edge_->y = kEdgeDepth;
    edge_->setFillColor(darker(fill, 0.72f));
    face_ = &add<RectShape>(std::max(width_, 1.0f), faceHeight, radius);
    face_->setAnchor(0, 0);
    face_->setFillColor(fill);
    caption_ = &add<Text>(fonts, TextDef{.text = def_.caption,
                                         .font = theme.font,
                                         .size = theme.buttonTextSize,
                                         .bold = true,
                                         .align = TextAlign::Center,
                                         .color = theme.buttonText});
    caption_->setAnchor(0.5f, 0.5f);
    fitWidth();
    setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

void TextButton::fitWidth() {
    float textWidth = caption_->width();
    // A caption 100 wide asks for 136; the theme's minimum wins if it is larger.
    if (!fixedWidth_) width_ = std::max(theme_.buttonMinWidth, textWidth + 2 * kCaptionPadding);
    float faceHeight = height_ - kEdgeDepth;
    edge_->setSize(width_, faceHeight);
    face_->setSize(width_, faceHeight);
    // A caption longer than a fixed width (a long translation) shrinks to fit.
    float room = width_ - 8;
    // At a fixed width of 80 the room is 72, so a caption 96 wide is scaled by 0.75.
    caption_->setScale(textWidth > room && textWidth > 0 ? room / textWidth : 1.0f);
    caption_->x = width_ / 2;
    // Sets the caption's height and keeps the pressed look if the text changes under a finger.
    showPressed(pressed_);
}

void TextButton::setText(std::string caption) {
    def_.caption = caption;
    caption_->setText(std::move(caption));
    fitWidth();
}

const std::string& TextButton::text() const { return caption_->text(); }

void TextButton::showPressed(bool pressed) {
    pressed_ = pressed;
    // Sinks by 3 of the 4 units, so a thin rim still shows.
    float sink = pressed ? kEdgeDepth - 1 : 0;
    face_->y = sink;
    // Starts from the base colour each time, so repeated presses do not darken the face further.
    face_->setFillColor(darker(def_.color.value_or(theme_.buttonFill), pressed ? 0.9f : 1.0f));
    caption_->y = sink + (height_ - kEdgeDepth) / 2;
}

bool TextButton::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    bool inside = over(*this, event.position);
    switch (event.phase) {
        case TouchPhase::Began: {
            tracking_ = true;
            if (onStage) onStage->setFocus(*this, event.id);
            showPressed(true);
            auto onPress = def_.onPress;
            if (onPress) onPress();
            break;
        }
        case TouchPhase::Moved:
            // Sliding off raises the button and sliding back presses it again; only the position
            // at the end decides about onRelease.
            if (tracking_) showPressed(inside);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (onStage) onStage->clearFocus(event.id);
            bool releases = tracking_ && inside && event.phase == TouchPhase::Ended;
            tracking_ = false;
            showPressed(false);
            // A copy: the handler may destroy the window and, off stage, this button with it.
            auto onRelease = def_.onRelease;
            if (releases && onRelease) onRelease();
            break;
        }
    }
    return true;
}

}  // namespace engine
