#pragma once
// The parents' settings window: music and sound switches that act at once, a button
// to rate the app in the store, a button to the maker's data-policy page, and OK
// (or the back key) back to the scene it came from. Everything reaches data.json
// when the scene is left. Further controls stand behind configuration flags.

#include <string>
#include <vector>

#include "app/screens/scene_names.h"
#include "engine/runtime/engine.h"

namespace app {

class App;
class Translation;


/// The speed slider's word for `value` (-100 to 50): "Very Slow", "Slow", "Normal", "Fast".
std::string speedText(double value);
/// The size slider's word for `value` (0.2 to 1): "Tiny" ... "BIG!".
std::string sizeText(double value);
/// The delay slider's options: string 78, then the 2nd to 4th of `cardFlipTimes`
/// (milliseconds) in seconds followed by string 79.
std::vector<std::string> delayOptions(const std::vector<double>& cardFlipTimes, const Translation& text);

/// Registers the settings under kSettingSceneName and limits the kit's windows to the
/// landscape orientations; `engine` and `app` must outlive it.
void registerSettingScene(engine::Engine& engine, App& app);

}  // namespace app

// Why it is shaped this way
// -------------------------
// Every control writes the global state and the audio volumes in its own change
// handler, so nothing has to be gathered when the window closes; the one save on
// exit covers every way out (OK, the back key, a scene change from elsewhere).
// The scene parameters it was entered with travel back to the previous scene, so the
// level scene finds its own parameters again, with `fromMenu` false.
//
//     registerSettingScene(engine, colouringBook);
//     parentLock.open([&scenes] { scenes.gotoScene(kSettingSceneName, {.effect = engine::SceneEffect::Fade,
//                                                                     .timeMs = 100}); });
