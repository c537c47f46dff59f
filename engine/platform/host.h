#pragma once
// What the program around the engine decides: who runs the frame loop and when the
// app is hidden. On the desktop the engine owns the loop and the window reports
// minimising; in the browser the page owns the loop (one frame per animation frame),
// and a hidden tab or a page being left hides the app.

#include <functional>
#include <string>

namespace engine::platform {

/// Runs `frame` until it answers false, then `finished`. The desktop loops here and
/// returns after `finished`; the browser calls `frame` once per animation frame and
/// returns at once, so whatever the frames use must outlive the caller (the heap).
void runFrames(std::function<bool()> frame, std::function<void()> finished);

/// True where the host paces the frames itself (the browser): the engine must not
/// wait between frames there, as the page would freeze.
bool hostPacesFrames();

/// `handler(true)` when the host hides the app (the browser: a hidden tab, the page
/// being left), `handler(false)` when it shows it again. The desktop raises none (a
/// minimised window comes as a window event). One handler; empty unhooks it.
void onHostVisibility(std::function<void(bool hidden)> handler);

/// `handler` answers the state dump's text (what a script's `state` command writes)
/// when the host asks for it: the browser page, whose tests read what the desktop's
/// scenarios read from a file. The desktop asks for none. One handler; empty unhooks it.
void onHostStateRequest(std::function<std::string()> handler);

}  // namespace engine::platform

// Why hooks and not a loop of our own everywhere: a browser page may not block, so
// the page's animation frames drive the engine; each port says once here how its
// host runs, and the engine's frame code stays the same on every platform.
//
//     engine::platform::runFrames([&] { engine.frame(); return !engine.quitting(); },
//                                 [&] { finish(); });
