#pragma once
// The home screen: the title picture with a pulsing play button, the settings
// cogwheel and the social-network button (both behind the parental gate), a hidden
// corner button that cycles the log level, and the back key that must be pressed
// twice to leave the app. In the bottom-right corner a promo icon for another app of
// the maker slides in on every entry; it leads to the more-games screen or to that
// app's store page. The consent popup and the rating popup join in their marked
// places in create and enter.

#include "app/screens/scene_names.h"
#include "engine/runtime/engine.h"

namespace app {

class App;


/// Registers the menu under kMenuSceneName; `engine` and `app` must outlive it.
void registerMenuScene(engine::Engine& engine, App& app);

}  // namespace app

// Why it is shaped this way
// -------------------------
// The scene is built afresh on every visit but one (a return from the more-games
// screen only enters again), so everything a visit needs is made in create and only
// the fades, the key listener and the popups belong to enter. Its controls reach the
// rest of the app through the App object: the gate, the translation, the logger.
//
//     registerMenuScene(engine, colouringBook);
//     engine.scenes().gotoScene(kMenuSceneName);
