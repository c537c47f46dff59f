#pragma once
// Whether the platform lets the engine run work on threads of its own. The desktop
// (and any threaded port) does; a browser build without pthreads has one thread, the
// page's, so work meant for a background thread runs where it is handed over.

namespace engine::platform {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kBackgroundThreads = false;
#else
inline constexpr bool kBackgroundThreads = true;
#endif

}  // namespace engine::platform
