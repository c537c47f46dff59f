// The app's widget theme, drawn: a settings-like window and the parents' gate.

#include "app/shell/app_theme.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/shell/app.h"
#include "engine/display/text.h"
#include "engine/runtime/engine.h"
#include "engine/ui/widget_kit.h"
#include "tests/engine/sys/temp_folder.h"

namespace app {
namespace {

using namespace engine;

// The fonts are build output, so this folder can be absent; the test looks in it before it makes
// an engine.
std::filesystem::path fontsFolder() { return std::filesystem::path(TEST_RESOURCE_DIR) / "Fonts"; }

// Reads the stored bytes directly, so the caller keeps x and y inside the surface and holds the
// lock: nothing here checks either.
Color pixelAt(SDL_Surface* surface, int x, int y) {
    Uint32 value = 0;
    // A row may be padded, so it starts at y times the pitch in bytes, not at y times the width.
    auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
    // Copies only the pixel's own bytes into a zeroed value, which serves three-byte and four-byte
    // formats alike on a little-endian machine and needs no aligned address.
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    // Scales 0 to 255 down to 0 to 1, so 51 becomes 0.2; the alpha is fixed at 1 and not read from
    // the surface.
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

// Renders a settings-like window and a parents' gate in the app's theme headless; the
// PNGs are drawn in the test's own folder, so that runs side by side cannot meet, and
// copied to the test temp folder for a look by eye.
TEST(AppTheme, SettingsWindowAndGateDrawInTheirColors) {
    if (!std::filesystem::exists(fontsFolder() / "fonts.json")) GTEST_SKIP() << "no built fonts";
    // Declared before the engine, so it is destroyed after it and the engine's folders exist for
    // as long as the engine does.
    engine::testing::TempFolder temp;
    // A fixed screen size and start time keep the drawing and the pixel positions below the same
    // on every run.
    Engine engine(LaunchOptions{.mode = RunMode::Headless,
                                .resources = TEST_RESOURCE_DIR,
                                .documents = temp / "documents",
                                .cache = temp / "cache",
                                .temporary = temp / "tmp",
                                .screen = {1136, 640},
                                .nowEpochSeconds = 1700000000},
                  appIdentity(), TEST_RESOURCE_DIR, nullptr);
    engine.background = {0.93f, 0.9f, 0.82f, 1};
    WidgetKit kit(engine.stage(), engine.appLayer(), engine.fonts(), engine.transitions(), engine.errors());
    kit.registerTheme(appWidgetTheme());
    // Loading goes by number, so the theme is registered first; a failure stops the test, since
    // every later check depends on the theme's colours.
    ASSERT_TRUE(kit.loadTheme(kAppThemeNumber));
    EXPECT_EQ(kit.theme().name, "bright");

    kit.createWindow("Window", {.centreHorizontally = false, .x = 60, .width = 420, .height = 300, .caption = "Settings"});
    kit.addLabel("Window", {.name = "musicSliderLabel", .place = {.x = 10, .y = 5, .width = 40}, .text = "Music"});
    kit.addSwitch("Window", {.name = "musicSwitch", .place = {.x = 70, .y = 3, .width = 50}, .on = true});
    kit.addLabel("Window", {.name = "soundSliderLabel", .place = {.x = 10, .y = 20, .width = 40}, .text = "Sound"});
    kit.addSwitch("Window", {.name = "soundSwitch", .place = {.x = 70, .y = 18, .width = 50}});
    kit.addLabel("Window", {.name = "speedSliderLabel", .place = {.x = 10, .y = 38, .width = 40}, .text = "Speed:"});
    // From -100 to 50 in steps of 50 the slider has four positions, -100, -50, 0 and 50, and
    // starts on the third.
    kit.addSlider("Window", {.name = "speedSlider", .place = {.x = 35, .y = 38, .width = 55},
                             .minimum = -100, .maximum = 50, .value = 0, .step = 50, .tickStep = 50});
    kit.addButton("Window", {.name = "rateButton", .place = {.x = 32.5f, .y = 58, .width = 35}, .caption = "Rate us"});
    kit.addButton("Window", {.name = "consentButton", .place = {.x = 7.5f, .y = 80, .width = 40}, .caption = "Privacy"});
    kit.addButton("Window", {.name = "okButton", .place = {.x = 65, .y = 80, .width = 20},
                             .caption = "OK", .color = Color{0.396f, 0.796f, 0.396f, 1}});
    // One frame draws the window before the shot; the gate does not exist yet, so this picture
    // shows the settings alone.
    engine.frame();
    std::filesystem::path folder = temp.path();
    ASSERT_TRUE(engine.saveScreenshot(folder / "app_theme_settings.png"));

    kit.createWindow("WIN_PARENT_LOCK", {.centreHorizontally = false, .x = 720, .width = 300, .minHeight = 50,
                                         .caption = "Ask your parents", .fadeInMs = 500, .modal = true,
                                         .margin = 20, .closeButton = true});
    kit.addLabel("WIN_PARENT_LOCK", {.place = {.width = 100}, .text = "3 + 2 = ?", .align = TextAlign::Center});
    // New lines at 4 and 7 give three rows of three: 1 to 3, 4 to 6 and 7 to 9.
    for (int n = 1; n <= 9; ++n) {
        kit.addButton("WIN_PARENT_LOCK", {.name = "BUT_" + std::to_string(n),
                                          .place = {.newLine = n == 4 || n == 7},
                                          .caption = std::to_string(n)});
    }
    kit.layout("WIN_PARENT_LOCK");
    // The frames have to outlast the 500 ms fade-in, or the fill would be sampled half blended; at
    // sixty frames a second, 40 of them last about 667 ms.
    for (int i = 0; i < 40; ++i) engine.frame();

    std::filesystem::path file = folder / "app_theme.png";
    ASSERT_TRUE(engine.saveScreenshot(file));
    SDL_Surface* shot = IMG_Load(file.c_str());
    ASSERT_NE(shot, nullptr);
    SDL_LockSurface(shot);
    // Inside the gate below its buttons: the window's fill at full strength.
    WidgetWindow* gate = kit.window("WIN_PARENT_LOCK");
    // Ten units above the bottom edge lies within the margin of 20, clear of the buttons. The
    // result is used directly as a pixel index, which relies on one pixel for each content unit.
    Vec2 body = gate->localToContent({gate->windowWidth() / 2, gate->windowHeight() - 10});
    Color seen = pixelAt(shot, static_cast<int>(body.x), static_cast<int>(body.y));
    Color fill = kit.theme().windowFill;
    // 0.02 is about five steps of an 8-bit channel, enough for rounding but not for another
    // colour.
    EXPECT_NEAR(seen.r, fill.r, 0.02f);
    EXPECT_NEAR(seen.g, fill.g, 0.02f);
    EXPECT_NEAR(seen.b, fill.b, 0.02f);
    // Behind the modal gate the background is shaded darker.
    Color behind = pixelAt(shot, 5, 5);
    // The unshaded red is 0.93, so the corner has to come out below 0.83.
    EXPECT_LT(behind.r, engine.background.r - 0.1f);
    SDL_UnlockSurface(shot);
    SDL_FreeSurface(shot);

    nlohmann::json state = engine.stateDump();
    // The quotes belong to the searched text, so a longer name that merely contains this one does
    // not match.
    EXPECT_NE(state.dump().find("\"WIN_PARENT_LOCK\""), std::string::npos);
    EXPECT_NE(state.dump().find("\"BUT_5\""), std::string::npos);
    EXPECT_NE(state.dump().find("\"musicSwitch\""), std::string::npos);

    std::error_code ignored;  // the copies are for people; a failed copy fails nothing
    for (const char* name : {"app_theme_settings.png", "app_theme.png"}) {
        std::filesystem::copy_file(folder / name, std::filesystem::path(::testing::TempDir()) / name,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

}  // namespace
}  // namespace app
