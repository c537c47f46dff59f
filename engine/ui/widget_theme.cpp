/*
 * Builds two plain looks as complete values and finds one of them by its number. Each look comes
 * from a function that makes a fresh WidgetTheme on every call, so callers get their own copy and
 * no state is shared. A field that such a function does not name keeps the default set in the
 * header, which is how light() gets sizes such as its spacing.
 */
#include "engine/ui/widget_theme.h"

#include <array>

namespace engine {
namespace {

// Takes channels from 0 to 255 and an alpha that is already 0 to 1; nothing is clamped. rgb(48,
// 52, 60) gives about 0.19, 0.20 and 0.24 with an opaque alpha of 1.
constexpr Color rgb(int r, int g, int b, float a = 1) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

// Plain and dark, square-ish: for tools and debugging screens.
WidgetTheme classic() {
    return WidgetTheme{.number = 1,
                       .name = "classic",
                       .cornerRadius = 4,
                       .spacing = 8,
                       .windowFill = rgb(48, 52, 60),
                       .windowBorder = rgb(120, 126, 138),
                       .borderWidth = 1,
                       .shadow = rgb(0, 0, 0, 0.4f),
                       .shadowOffset = 3,
                       .modalShade = rgb(0, 0, 0, 0.3f),
                       .captionFill = rgb(30, 33, 38),
                       .captionText = rgb(230, 230, 230),
                       .captionHeight = 30,
                       .captionTextSize = 16,
                       .text = rgb(230, 230, 230),
                       .textSize = 15,
                       .buttonFill = rgb(86, 92, 104),
                       .buttonText = rgb(240, 240, 240),
                       .buttonHeight = 34,
                       .buttonTextSize = 15,
                       .switchOn = rgb(80, 160, 230),
                       .switchOff = rgb(90, 94, 102),
                       .switchKnob = rgb(235, 235, 235),
                       .switchHeight = 26,
                       .sliderTrack = rgb(90, 94, 102),
                       .sliderFill = rgb(80, 160, 230),
                       .sliderKnob = rgb(235, 235, 235),
                       .bubbleFill = rgb(20, 22, 26),
                       .bubbleText = rgb(240, 240, 240),
                       .sliderHeight = 26,
                       .closeFill = rgb(150, 60, 60),
                       .closeCross = rgb(240, 240, 240)};
}

// Light and calm: white paper, grey caption.
WidgetTheme light() {
    // Designated initialisers must follow the order of the fields in WidgetTheme, so a new field
    // goes in at its declared place. Spacing and captionHeight are left to the header's 10 and 36,
    // where classic() sets 8 and 30; changing those defaults changes this look and not that one.
    return WidgetTheme{.number = 3,
                       .name = "light",
                       .cornerRadius = 10,
                       .windowFill = rgb(250, 250, 250),
                       .windowBorder = rgb(200, 200, 205),
                       .borderWidth = 1,
                       .shadow = rgb(0, 0, 0, 0.2f),
                       .modalShade = rgb(0, 0, 0, 0.2f),
                       .captionFill = rgb(232, 234, 238),
                       .captionText = rgb(40, 44, 52),
                       .text = rgb(40, 44, 52),
                       .buttonFill = rgb(66, 133, 244),
                       .buttonText = rgb(255, 255, 255),
                       .switchOn = rgb(66, 133, 244),
                       .switchOff = rgb(190, 194, 200),
                       .switchKnob = rgb(255, 255, 255),
                       .sliderTrack = rgb(210, 212, 218),
                       .sliderFill = rgb(66, 133, 244),
                       .sliderKnob = rgb(255, 255, 255),
                       .bubbleFill = rgb(40, 44, 52),
                       .bubbleText = rgb(255, 255, 255),
                       .closeFill = rgb(210, 212, 218),
                       .closeCross = rgb(40, 44, 52)};
}

}  // namespace

std::optional<WidgetTheme> widgetThemeByNumber(int number) {
    // The temporary array lives until the loop ends and the match is copied into the result. A
    // number such as 2 matches neither entry and gives an empty optional.
    for (const WidgetTheme& theme : std::array{classic(), light()}) {
        if (theme.number == number) return theme;
    }
    return std::nullopt;
}

// Calls the builder directly, so callers have no empty result to handle.
WidgetTheme defaultWidgetTheme() { return classic(); }

}  // namespace engine
