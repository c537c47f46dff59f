/*
 * Supplies the app's single widget theme as a plain value, with colours written as 0–255 channels
 * and converted to the engine's 0–1 floats by a local helper. Nothing is cached, so each call
 * builds a fresh, equal record.
 */
#include "app/shell/app_theme.h"

namespace app {
namespace {

// Channels aren't clamped, so keep them within 0–255. Alpha is already a 0–1 fraction and passes
// through unscaled, as in the 0.35f of the shadow.
constexpr engine::Color rgb(int r, int g, int b, float a = 1) {
    // The division has to be in floating point: between integers, each channel below 255 would
    // become 0. As written, 139 gives about 0.545.
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

}  // namespace

// Bright and round, for the parents of young children: a sky-blue window with a
// sunny caption bar, white text, big orange buttons and a white rim, like the
// stickers of a picture book.
engine::WidgetTheme appWidgetTheme() {
    // Designated initializers must follow the order in which WidgetTheme declares its members, so
    // a new entry goes at its declared place, not at the end. A member left out takes its default.
    return engine::WidgetTheme{.number = kAppThemeNumber,
                               .name = "bright",
                               .cornerRadius = 20,
                               .spacing = 12,
                               .windowFill = rgb(61, 139, 234),
                               .windowBorder = rgb(255, 255, 255),
                               .borderWidth = 4,
                               .shadow = rgb(14, 30, 70, 0.35f),
                               .shadowOffset = 6,
                               .modalShade = rgb(14, 22, 50, 0.35f),
                               .captionFill = rgb(255, 201, 60),
                               .captionText = rgb(31, 59, 115),
                               .captionHeight = 44,
                               .captionTextSize = 22,
                               .text = rgb(255, 255, 255),
                               .textSize = 19,
                               .buttonFill = rgb(255, 138, 61),
                               .buttonText = rgb(255, 255, 255),
                               .buttonHeight = 44,
                               .buttonMinWidth = 64,
                               .buttonTextSize = 20,
                               .switchOn = rgb(91, 209, 106),
                               .switchOff = rgb(150, 176, 214),
                               .switchKnob = rgb(255, 255, 255),
                               .switchHeight = 34,
                               .sliderTrack = rgb(34, 95, 178),
                               .sliderFill = rgb(255, 201, 60),
                               .sliderKnob = rgb(255, 255, 255),
                               .bubbleFill = rgb(255, 255, 255),
                               .bubbleText = rgb(31, 59, 115),
                               .sliderHeight = 32,
                               .closeFill = rgb(242, 84, 97),
                               .closeCross = rgb(255, 255, 255)};
}

}  // namespace app
