#pragma once
// The device services of the platform the engine is built for. Each platform's
// implementation file in this folder defines its factory here (native_desktop.cpp,
// photo_gallery_desktop.cpp on the desktop; web_native.cpp, web_photo_gallery.cpp in
// the browser); the engine makes one of each per run, and nothing else names a
// platform's class.

#include <memory>

#include "engine/core/listeners.h"
#include "engine/input/keys.h"
#include "engine/sys/launch_options.h"
#include "engine/sys/native.h"
#include "engine/sys/photo_gallery.h"

struct SDL_Window;

namespace engine {
class FontLibrary;
class Stage;
class Transitions;
class UnhandledErrors;
}  // namespace engine

namespace engine::platform {

/// What the native services may use; each platform takes what it needs. The desktop
/// shows the system's message boxes, modal to `window` (may be null); a platform
/// without one (the browser) draws its alerts on `stage` with `fonts` and `transitions`,
/// and an open one takes the `keys` (the back key answers it).
struct NativeServicesContext {
    RunMode mode;
    UnhandledErrors& errors;
    SDL_Window* window;
    Stage& stage;
    FontLibrary& fonts;
    Transitions& transitions;
    Listeners<KeyEvent>& keys;
};

/// The native services for the run; everything in `context` outlives them.
std::unique_ptr<NativeServices> makeNativeServices(const NativeServicesContext& context);

/// The device's photo gallery, for the whole run.
std::unique_ptr<PhotoGallery> makePhotoGallery();

}  // namespace engine::platform
