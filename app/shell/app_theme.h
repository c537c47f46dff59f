#pragma once
// The colouring book's look for the widget kit (settings window, parents' gate,
// dialogs): registered with the kit at start-up under its own number.

#include "engine/ui/widget_theme.h"

namespace app {

/// The number the app's theme is registered and loaded under.
inline constexpr int kAppThemeNumber = 7;

/// The app's theme, "bright", numbered kAppThemeNumber.
engine::WidgetTheme appWidgetTheme();

}  // namespace app

// Why the app owns it: the engine keeps the theme mechanism and a plain theme for
// tools; how a children's app looks is the app's business.
//
//     kit.registerTheme(app::appWidgetTheme());
//     kit.loadTheme(app::kAppThemeNumber);
