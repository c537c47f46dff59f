/*
 * Keeps a list of named windows that the layer owns, and passes widget calls on to the window with
 * the given name. Lookups first drop entries whose window has left the layer, so what remains is
 * the open windows in order of creation. Names in the list are unique because creating a window
 * first destroys its namesake. Themes are held by value: loading one replaces the current copy,
 * which is handed to windows created later.
 */
#include "engine/ui/widget_kit.h"

#include <algorithm>

#include "engine/anim/transitions.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/display/stage.h"

namespace engine {

// Every handler of a window runs inside the stage's touch dispatch, which already
// reports what escapes it; the kit has nothing of its own to guard.
WidgetKit::WidgetKit(Stage& stage, Group& layer, FontLibrary& fonts, Transitions& transitions,
                     UnhandledErrors& /*errors*/)
    : stage_(stage), layer_(layer), fonts_(fonts), transitions_(transitions), theme_(defaultWidgetTheme()) {
    if (layer.stage() != &stage) throw ProgrammingError("WidgetKit: the window layer is not on the stage");
}

// Numbers stay unique in the table. The current theme is a separate copy, so registering its
// number again shows only after the next loadTheme.
void WidgetKit::registerTheme(WidgetTheme theme) {
    std::erase_if(registered_, [&](const WidgetTheme& known) { return known.number == theme.number; });
    registered_.push_back(std::move(theme));
}

bool WidgetKit::loadTheme(int number) {
    auto mine = std::find_if(registered_.begin(), registered_.end(),
                             [&](const WidgetTheme& known) { return known.number == number; });
    // Registered themes win over the engine's. The match is copied, so moving it into theme_ below
    // leaves the table intact.
    auto found = mine != registered_.end() ? std::optional<WidgetTheme>(*mine) : widgetThemeByNumber(number);
    if (!found) {
        log::warning("ui", "no widget theme " + std::to_string(number) + "; keeping theme " +
                               std::to_string(theme_.number) + " (" + theme_.name + ")");
        return false;
    }
    theme_ = std::move(*found);
    return true;
}

void WidgetKit::setAllowedOrientations(std::vector<std::string> orientations) {
    orientations_ = std::move(orientations);
}

// Checks the parent as well as the reference, because a removed window can stay alive for a while
// after it has left the layer.
void WidgetKit::forgetClosed() {
    std::erase_if(windows_, [this](const OpenWindow& w) {
        DisplayObject* object = w.window.get();
        return !object || object->parent() != &layer_;
    });
}

WidgetWindow& WidgetKit::createWindow(const std::string& name, WindowDef def) {
    destroyWindow(name);
    // Both values are read now because def is moved into the window below.
    double fadeInMs = def.fadeInMs;
    bool modal = def.modal;
    auto& window = layer_.insert(std::make_unique<WidgetWindow>(fonts_, theme_, name, std::move(def),
                                                                Vec2{stage_.contentWidth(), stage_.contentHeight()}));
    windows_.push_back({name, window.ref()});
    if (fadeInMs > 0) {
        // A group at alpha 0 takes no touches; a modal window must block from the start.
        window.hitTestable = modal;
        // The alpha given is the starting point of the fade. The callback holds a weak reference,
        // as the window may be gone when the fade ends; otherwise it takes back the hit testing
        // that a modal window needed while transparent.
        transitions_.from(window, {.to = {{"alpha", 0.0f}},
                                   .timeMs = fadeInMs,
                                   .onComplete = [ref = window.ref()] {
                                       if (DisplayObject* faded = ref.get()) faded->hitTestable = false;
                                   }});
    }
    return window;
}

WidgetWindow* WidgetKit::window(const std::string& name) {
    forgetClosed();
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const OpenWindow& w) { return w.name == name; });
    return it == windows_.end() ? nullptr : it->window.as<WidgetWindow>();
}

bool WidgetKit::destroyWindow(const std::string& name) {
    WidgetWindow* found = window(name);
    if (!found) return false;
    // Only the list entry goes here; found stays valid because the layer owns the window until
    // removeSelf.
    std::erase_if(windows_, [&](const OpenWindow& w) { return w.name == name; });
    // Stops a fade that is still running before its window leaves the layer.
    transitions_.cancelAll(*found);
    found->removeSelf();
    return true;
}

void WidgetKit::destroyAll() {
    forgetClosed();
    // The list is emptied before any window goes, so a lookup made during the removals finds none
    // of them. Each reference is resolved again in the loop in case its window has gone meanwhile.
    auto open = std::move(windows_);
    windows_.clear();
    for (OpenWindow& w : open) {
        if (DisplayObject* object = w.window.get()) {
            transitions_.cancelAll(*object);
            object->removeSelf();
        }
    }
}

std::vector<std::string> WidgetKit::windowNames() {
    forgetClosed();
    std::vector<std::string> names;
    for (const OpenWindow& w : windows_) names.push_back(w.name);
    return names;
}

// Turns a failed lookup into an exception that names the calling operation. The reference is good
// only while the window lives.
WidgetWindow& WidgetKit::existing(const std::string& windowName, const char* operation) {
    WidgetWindow* found = window(windowName);
    if (!found) throw ProgrammingError(std::string("WidgetKit::") + operation + ": no open window \"" + windowName + "\"");
    return *found;
}

Label& WidgetKit::addLabel(const std::string& windowName, LabelDef def) {
    return existing(windowName, "addLabel").addLabel(std::move(def));
}

Switch& WidgetKit::addSwitch(const std::string& windowName, SwitchDef def) {
    return existing(windowName, "addSwitch").addSwitch(std::move(def));
}

Slider& WidgetKit::addSlider(const std::string& windowName, SliderDef def) {
    return existing(windowName, "addSlider").addSlider(std::move(def));
}

TextButton& WidgetKit::addButton(const std::string& windowName, TextButtonDef def) {
    return existing(windowName, "addButton").addButton(std::move(def));
}

void WidgetKit::layout(const std::string& windowName) { existing(windowName, "layout").layout(); }

void WidgetKit::removeAll(const std::string& windowName) {
    WidgetWindow* found = window(windowName);
    // Unlike the add calls and layout, a missing window is not an error here.
    if (!found) {
        log::warning("ui", "removeAll: no open window \"" + windowName + "\"");
        return;
    }
    found->removeAll();
}

Widget* WidgetKit::widget(const std::string& widgetName) {
    forgetClosed();
    // The list runs from oldest to newest, so walking it backwards lets the newest window win when
    // two hold a widget of the same name.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        auto* w = it->window.as<WidgetWindow>();
        if (Widget* found = w ? w->widget(widgetName) : nullptr) return found;
    }
    return nullptr;
}

bool WidgetKit::setText(const std::string& widgetName, std::string text) {
    Widget* found = widget(widgetName);
    if (!found) {
        log::warning("ui", "setText: no widget \"" + widgetName + "\"");
        return false;
    }
    // Only labels and buttons carry text; a switch or slider ends in the warning below and stays
    // unchanged.
    if (auto* label = dynamic_cast<Label*>(found)) {
        label->setText(std::move(text));
    } else if (auto* button = dynamic_cast<TextButton*>(found)) {
        button->setText(std::move(text));
    } else {
        log::warning("ui", "setText: \"" + widgetName + "\" is a " + std::string(found->typeName()) + ", which has no text");
        return false;
    }
    // New text can change the widget's size, so its neighbours may need new places. A widget whose
    // parent is not a window gets its text without a layout.
    if (auto* owner = dynamic_cast<WidgetWindow*>(found->parent())) owner->layout();
    return true;
}

}  // namespace engine
