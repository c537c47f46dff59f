#pragma once
// The widgets a kit window holds: labels, switches, horizontal sliders and text
// buttons. Each is a display group named after the widget, with its origin at its
// top-left corner; the window places it (see widget_window.h). Widgets that follow
// a finger take the touch's focus from press to release, as ImageButton does.
//
// Handlers may destroy the window they belong to: a widget finishes its own state
// changes before it calls out and touches nothing of itself afterwards.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/types.h"
#include "engine/display/object.h"
#include "engine/display/text.h"
#include "engine/ui/widget_theme.h"

namespace engine {

class RectShape;
class Circle;

/// Where a widget goes in its window. Percentages are of the window's size: x of its
/// width from its left edge, y of the height under the caption bar from that bar's
/// lower edge. With neither x nor y the window's automatic layout places it.
struct Placement {
    std::optional<float> x;  ///< percent
    std::optional<float> y;  ///< percent
    float width = 0;         ///< percent of the window's width; 0: the widget's natural width
    bool newLine = false;    ///< automatic layout: start a new row with this widget

    bool positioned() const { return x.has_value() || y.has_value(); }
};

class Widget : public Group {
public:
    /// Width × height the widget takes in a layout, content units (unscaled).
    virtual Vec2 size() const = 0;
    const Placement& placement() const { return placement_; }

protected:
    explicit Widget(Placement placement) : placement_(placement) {}

private:
    Placement placement_;
};

// --- Label ---------------------------------------------------------------------------

struct LabelDef {
    std::string name;
    Placement place;
    std::string text;
    TextAlign align = TextAlign::Left;
    std::optional<Color> color;  ///< unset: the theme's text colour
    float size = 0;              ///< text size, content units; 0: the theme's
};

class Label : public Widget {
public:
    /// `width`: the wrapping width the window worked out (0: lines break only at "\n").
    Label(FontLibrary& fonts, const WidgetTheme& theme, LabelDef def, float width);
    std::string_view typeName() const override { return "label"; }

    void setText(std::string text);
    const std::string& text() const;
    Vec2 size() const override;

private:
    Text* text_;
    float width_;
};

// --- Switch --------------------------------------------------------------------------

struct SwitchDef {
    std::string name;
    Placement place;
    bool on = false;
    float height = 0;                      ///< content units; 0: the theme's
    std::function<void(bool on)> onChange;  ///< after a tap, with the new state
};

/// An on/off pill with a knob; a tap (press and release on it) toggles.
class Switch : public Widget {
public:
    /// `width`: the room the window gives it; the pill is 1.8 × its height wide, at most that.
    Switch(const WidgetTheme& theme, SwitchDef def, float width);
    std::string_view typeName() const override { return "switch"; }

    bool on() const { return on_; }
    /// Sets the state without a change event.
    void setOn(bool on);
    Vec2 size() const override;

private:
    bool onTouch(const TouchEvent& event);

    SwitchDef def_;
    WidgetTheme theme_;
    float pillWidth_, pillHeight_;
    RectShape* track_;
    Circle* knob_;
    bool on_;
    bool tracking_ = false;
};

// --- Slider --------------------------------------------------------------------------

struct SliderDef {
    std::string name;
    Placement place;
    double minimum = 0;
    double maximum = 100;
    double value = 0;
    double step = 0;      ///< values are minimum + n × step; 0: any value
    double tickStep = 0;  ///< a tick mark every tickStep along the track; 0: none
    std::function<std::string(double value)> format;  ///< value text; unset: the number
    bool valueBubble = true;  ///< show the value text above the knob while it is held
    std::function<void(double value)> onChange;  ///< each time the stepped value changes
};

/// A horizontal track with a knob; the finger drags the knob (a press on the
/// track moves it there first).
class Slider : public Widget {
public:
    /// `width`: track length, content units; 0: a default length.
    Slider(FontLibrary& fonts, const WidgetTheme& theme, SliderDef def, float width);
    std::string_view typeName() const override { return "slider"; }

    double value() const { return value_; }
    /// Sets the value (stepped and clamped) without a change event.
    void setValue(double value);
    /// The formatter's text for the current value.
    std::string valueText() const;
    bool bubbleShown() const;
    Vec2 size() const override;

private:
    bool onTouch(const TouchEvent& event);
    double snap(double value) const;
    void showValue();

    SliderDef def_;
    float trackWidth_, height_;
    RectShape* fill_;
    Circle* knobShadow_;
    Circle* knob_;
    Group* bubble_;
    Text* bubbleText_;
    double value_ = 0;
    bool dragging_ = false;
};

// --- Button --------------------------------------------------------------------------

struct TextButtonDef {
    std::string name;
    Placement place;
    std::string caption;
    std::optional<Color> color;  ///< unset: the theme's button colour
    float height = 0;            ///< content units; 0: the theme's
    std::function<void()> onPress;
    std::function<void()> onRelease;  ///< only when the finger is lifted over the button
};

/// A rounded button with a caption; pressed, it sinks onto its darker edge.
class TextButton : public Widget {
public:
    /// `width`: content units; 0: wide enough for the caption.
    TextButton(FontLibrary& fonts, const WidgetTheme& theme, TextButtonDef def, float width);
    std::string_view typeName() const override { return "button"; }

    void setText(std::string caption);
    const std::string& text() const;
    bool pressed() const { return pressed_; }
    Vec2 size() const override { return {width_, height_}; }

private:
    bool onTouch(const TouchEvent& event);
    void showPressed(bool pressed);
    void fitWidth();

    TextButtonDef def_;
    WidgetTheme theme_;
    bool fixedWidth_;
    float width_, height_;
    RectShape* edge_ = nullptr;
    RectShape* face_ = nullptr;
    Text* caption_;
    bool pressed_ = false;
    bool tracking_ = false;
};

}  // namespace engine
