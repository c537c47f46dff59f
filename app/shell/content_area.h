#pragma once
// The logical screen: 320 content units on the short side of a 3:2 screen, the long
// side growing with the aspect ratio; the area is stretched over the whole screen.

#include "engine/runtime/engine.h"

namespace app {

/// Content size in landscape for a screen of `pixelWidth` × `pixelHeight` (either orientation).
engine::ContentSize contentAreaFor(int pixelWidth, int pixelHeight);

}  // namespace app
