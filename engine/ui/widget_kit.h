#pragma once
// The UI widget kit: named windows with labels, switches, sliders and text buttons,
// numbered themes and the allowed device orientations. It is our own small layer
// standing in for the widget-kit package of the device platforms; the app reaches
// it through this header only.
//
// Windows are display groups in one layer (the app layer, above every scene). The
// kit finds them by name; a window that was removed some other way (its layer
// cleared) simply counts as gone.

#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/ui/widget_controls.h"
#include "engine/ui/widget_theme.h"
#include "engine/ui/widget_window.h"

namespace engine {

class Stage;
class FontLibrary;
class Transitions;
class UnhandledErrors;

class WidgetKit {
public:
    /// `layer` must be in `stage`'s tree (throws ProgrammingError otherwise): removal
    /// during touch dispatch is deferred only there. Starts with theme 1.
    WidgetKit(Stage& stage, Group& layer, FontLibrary& fonts, Transitions& transitions, UnhandledErrors& errors);
    WidgetKit(const WidgetKit&) = delete;
    WidgetKit& operator=(const WidgetKit&) = delete;

    /// Adds `theme` to this kit's table under its number, in place of an engine theme
    /// or an earlier registration with that number. Loads nothing.
    void registerTheme(WidgetTheme theme);
    /// Theme `number` (registered, else the engine's) for windows created from now on.
    /// An unknown number logs a warning and keeps the current theme; false then.
    bool loadTheme(int number);
    const WidgetTheme& theme() const { return theme_; }

    /// Recorded for the device builds ("landscapeRight", "portrait", ...); the desktop
    /// window is always landscape.
    void setAllowedOrientations(std::vector<std::string> orientations);
    const std::vector<std::string>& allowedOrientations() const { return orientations_; }

    /// Creates window `name` on top of the others. A window already open under that
    /// name is destroyed first, without its onClose. Fades in over def.fadeInMs.
    WidgetWindow& createWindow(const std::string& name, WindowDef def);
    /// The open window named `name`, or null.
    WidgetWindow* window(const std::string& name);
    /// Removes the window (safe from its own handlers; its onClose does not run).
    /// False when no such window is open.
    bool destroyWindow(const std::string& name);
    void destroyAll();
    /// Names of the open windows, oldest first.
    std::vector<std::string> windowNames();

    /// Widgets added by window name; throws ProgrammingError when no such window is open.
    Label& addLabel(const std::string& windowName, LabelDef def);
    Switch& addSwitch(const std::string& windowName, SwitchDef def);
    Slider& addSlider(const std::string& windowName, SliderDef def);
    TextButton& addButton(const std::string& windowName, TextButtonDef def);
    /// Lays the window out again (see WidgetWindow::layout); throws like the adds.
    void layout(const std::string& windowName);
    /// Removes every widget of the window; a warning when it is not open.
    void removeAll(const std::string& windowName);

    /// The widget named `widgetName` in the newest open window that has one, or null.
    Widget* widget(const std::string& widgetName);
    /// The same, as a switch, slider, ...; null when it is of another kind.
    template <class W>
    W* widgetAs(const std::string& widgetName) {
        return dynamic_cast<W*>(widget(widgetName));
    }
    /// Sets the text of a label or the caption of a button and lays its window out
    /// again. Logs a warning and returns false for an unknown name or another kind.
    bool setText(const std::string& widgetName, std::string text);

private:
    struct OpenWindow {
        std::string name;
        ObjectRef window;
    };
    WidgetWindow& existing(const std::string& windowName, const char* operation);
    void forgetClosed();

    Stage& stage_;
    Group& layer_;
    FontLibrary& fonts_;
    Transitions& transitions_;
    WidgetTheme theme_;
    std::vector<WidgetTheme> registered_;
    std::vector<std::string> orientations_;
    std::vector<OpenWindow> windows_;
};

}  // namespace engine

// Why it is shaped this way
// -------------------------
// The display tree owns windows and widgets; the kit keeps only names and weak
// references, so a window removed behind its back (a scene clearing the layer, a
// handler destroying its own window) leaves nothing dangling, and a lookup after
// that answers null. Handlers run inside the stage's touch dispatch, which guards
// them and defers destruction to the end of the frame; that is what makes "destroy
// my own window, then carry on" safe. Options are definition structs with defaults,
// so a call site names only what differs. Windows copy the theme when created:
// restyling open windows would mean rebuilding them, which no screen needs.
//
//     kit.registerTheme(myAppTheme());  // number 7
//     kit.loadTheme(7);
//     kit.createWindow("QUIZ_WINDOW", {.width = 300, .caption = "Quick quiz",
//                                          .fadeInMs = 500, .modal = true,
//                                          .margin = 20, .closeButton = true});
//     kit.addLabel("QUIZ_WINDOW", {.place = {.width = 100}, .text = "3 + 2 = ?",
//                                      .align = TextAlign::Center});
//     for (int n = 1; n <= 9; ++n) {
//         kit.addButton("QUIZ_WINDOW",
//                       {.name = "BUT_" + std::to_string(n),
//                        .place = {.newLine = n == 4 || n == 7},
//                        .caption = std::to_string(n),
//                        .onRelease = [&kit, n] {
//                            kit.destroyWindow("QUIZ_WINDOW");
//                            if (n == 5) openSettings();
//                        }});
//     }
//     kit.layout("QUIZ_WINDOW");
