#pragma once
// The full-screen placeholder that the stand-in ad plug-ins show while an
// interstitial or rewarded video plays, so a windowed run shows where an ad would be.

#include "app/ads/stand_in_ad_plugin.h"

namespace engine {
class Engine;
}

namespace app {

/// A placeholder drawn on the engine's app layer (above every scene): a dark
/// full-screen panel with `caption` that swallows touches and closes on a tap.
AdPlaceholder fullScreenAdPlaceholder(engine::Engine& engine);

}  // namespace app
