#pragma once
// Looks of the widget kit: colours, sizes and the font of windows and their widgets,
// kept in a small table of numbered themes: the engine's plain ones, and those an app
// registers with its widget kit. A window takes the kit's theme when it is created and
// keeps it; loading another theme later restyles only new windows.

#include <optional>
#include <string>

#include "engine/core/types.h"

namespace engine {

struct WidgetTheme {
    int number = 0;
    std::string name;
    std::string font;  ///< font name for every text of the kit; empty: the default font
    float scale = 1;   ///< window scale when a window does not set its own

    float cornerRadius = 8;  ///< of windows; buttons and bubbles use a share of it
    float spacing = 10;      ///< between widgets of the automatic layout, both ways

    Color windowFill;
    Color windowBorder;
    float borderWidth = 2;
    Color shadow;
    float shadowOffset = 5;  ///< downwards, content units
    Color modalShade;        ///< drawn over the screen behind a modal window

    Color captionFill;
    Color captionText;
    float captionHeight = 36;
    float captionTextSize = 18;

    Color text;  ///< labels
    float textSize = 16;

    Color buttonFill;
    Color buttonText;
    float buttonHeight = 40;
    float buttonMinWidth = 60;
    float buttonTextSize = 18;

    Color switchOn;
    Color switchOff;
    Color switchKnob;
    float switchHeight = 32;

    Color sliderTrack;
    Color sliderFill;  ///< the track left of the knob
    Color sliderKnob;
    Color bubbleFill;
    Color bubbleText;
    float sliderHeight = 30;

    Color closeFill;
    Color closeCross;
};

/// The engine's own theme numbered `number` (1 classic, 3 light), or nothing.
std::optional<WidgetTheme> widgetThemeByNumber(int number);

/// The theme a kit starts with (the app loads its own on start-up).
WidgetTheme defaultWidgetTheme();

}  // namespace engine
