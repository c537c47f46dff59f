#pragma once
// A window of the widget kit: a rounded panel with an optional caption bar, close
// button, drop shadow and modal blocker, holding named widgets. The window is a
// display group named after the window; its origin is the panel's top-left corner
// and its bounds are the panel's (shadow and blocker excluded).
//
// Widgets are placed by percentages of the window (see Placement) or, without a
// position, by the automatic layout: rows filled left to right, a row broken by a
// widget flagged newLine or by one that does not fit, rows centred, the inner margin
// kept free. A window of automatic height grows to hold the rows.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/display/text.h"
#include "engine/ui/widget_controls.h"
#include "engine/ui/widget_theme.h"

namespace engine {

using WindowTouchHandler = std::function<void(const TouchEvent&)>;

struct WindowDef {
    bool centreHorizontally = true;
    bool centreVertically = true;
    float x = 0;  ///< left edge in the layer, content units, when not centred horizontally
    float y = 0;  ///< top edge, when not centred vertically
    float width = 300;
    float height = 0;      ///< 0: automatic, grows with the automatic layout
    float minHeight = 50;  ///< of an automatic height
    std::string caption;   ///< no caption and no close button: no caption bar
    TextAlign captionAlign = TextAlign::Center;
    std::optional<float> scale;  ///< unset: the theme's
    double fadeInMs = 0;
    bool modal = false;  ///< a screen-wide blocker behind the window takes every other touch
    float margin = 10;   ///< inner margin of the automatic layout, content units
    bool shadow = true;
    bool closeButton = false;
    std::function<void()> onClose;  ///< after the user closed it (close button, slide-out)
    bool dragHorizontally = false;
    bool dragVertically = false;
    /// Released after a drag further than this share of the window's size, the window
    /// closes as by its close button; 0: never.
    float slideOutFactor = 0;
    /// Where a drag may start, window-local units; unset: the caption bar, or the whole
    /// window when there is none.
    std::optional<Rect> dragArea;
    bool toFrontOnTap = true;
    WindowTouchHandler onPress;    ///< a touch began on the window itself (not on a widget)
    WindowTouchHandler onDrag;     ///< that touch moved
    WindowTouchHandler onRelease;  ///< that touch ended
};

class WidgetWindow : public Group {
public:
    /// `screen`: the content area the window centres in and a modal blocker covers.
    WidgetWindow(FontLibrary& fonts, const WidgetTheme& theme, std::string windowName, WindowDef def, Vec2 screen);
    std::string_view typeName() const override { return "window"; }

    Label& addLabel(LabelDef def);
    Switch& addSwitch(SwitchDef def);
    Slider& addSlider(SliderDef def);
    TextButton& addButton(TextButtonDef def);

    /// The widget named `widgetName`, or null.
    Widget* widget(const std::string& widgetName) const;
    /// Widgets in the order they were added.
    std::vector<Widget*> widgets() const;
    /// Removes every widget; the window stays.
    void removeAll();

    /// Places the automatically laid-out widgets again, grows an automatic height and
    /// centres the window anew. Adding a widget does it; call it after changing one.
    void layout();

    /// Removes the window and runs onClose, as the close button does.
    void close();
    /// True from creation until it was removed from its layer.
    bool open() const { return parent() != nullptr; }

    const WindowDef& definition() const { return def_; }
    float windowWidth() const { return width_; }
    float windowHeight() const { return height_; }
    /// Height of the caption bar; 0 without one.
    float captionHeight() const { return captionHeight_; }

    Rect localBounds() const override { return {0, 0, width_, height_}; }

private:
    /// Puts `widget` above the others, in place of one of the same name.
    void insertWidget(std::unique_ptr<Widget> widget);
    float widthFor(const Placement& place) const;
    void placePositioned(Widget& w) const;
    void resizeFrame();
    bool onPanelTouch(const TouchEvent& event);
    bool onCloseTouch(const TouchEvent& event);

    FontLibrary& fonts_;
    WidgetTheme theme_;
    WindowDef def_;
    Vec2 screen_;
    float width_, height_, captionHeight_;
    float scale_;
    std::vector<ObjectRef> widgets_;
    // Frame pieces that follow the height; the widgets lie above all of them.
    RectShape* shadow_ = nullptr;
    RectShape* panel_ = nullptr;
    RectShape* border_ = nullptr;
    Group* closeButton_ = nullptr;
    bool pressed_ = false;
    bool dragging_ = false;
    bool closeTracking_ = false;
    Vec2 dragStart_, windowStart_;
};

}  // namespace engine
