#pragma once
// The device services of the platform the engine is built for. Each platform's
// implementation file in this folder defines its factory here (native_desktop.cpp,
// photo_gallery_desktop.cpp on the desktop); the engine makes one of each per run,
// and nothing else names a platform's class.

#include <memory>

#include "engine/sys/launch_options.h"
#include "engine/sys/native.h"
#include "engine/sys/photo_gallery.h"

struct SDL_Window;

namespace engine {
class UnhandledErrors;
}

namespace engine::platform {

/// The native services for a run in `mode`; alerts are modal to `window` (may be null).
std::unique_ptr<NativeServices> makeNativeServices(RunMode mode, UnhandledErrors& errors, SDL_Window* window);

/// The device's photo gallery, for the whole run.
std::unique_ptr<PhotoGallery> makePhotoGallery();

}  // namespace engine::platform
