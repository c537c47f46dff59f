// The browser host: the page's animation frames run the engine, the page's
// visibility and its leaving hide the app, the page may read the state dump, and the
// documents folder (IndexedDB
// behind emscripten's IDBFS, mounted by the page's start-up code in web/pre.js) is
// copied to lasting storage after every write.

#include <emscripten.h>

#include <string>
#include <utility>

#include "engine/platform/host.h"
#include "engine/platform/platform.h"

namespace engine::platform {

namespace {

struct FrameLoop {
    std::function<bool()> frame;
    std::function<void()> finished;
};

EM_JS(void, tellPageRunEnded, (), {
    if (Module.colouringBookEnded) Module.colouringBookEnded();
});

void runOneFrame(void* argument) {
    auto* loop = static_cast<FrameLoop*>(argument);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    auto finished = std::move(loop->finished);
    delete loop;
    finished();
    // A page cannot close itself: it says that the app has ended.
    tellPageRunEnded();
}

std::function<void(bool)>& visibilityHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

std::function<std::string()>& stateHandler() {
    static std::function<std::string()> handler;
    return handler;
}

// A tab that goes hidden, and a page being left (closed, reloaded, navigated away),
// hide the app; a tab shown again, or a page brought back from the back-forward
// cache, shows it. Both events may come for one leaving: the engine ignores repeats.
EM_JS(void, listenToPageVisibility, (), {
    if (Module.colouringBookVisibilityHooked) return;
    Module.colouringBookVisibilityHooked = true;
    var tell = function(hidden) { _colouringBookHostVisibility(hidden ? 1 : 0); };
    document.addEventListener('visibilitychange', function() { tell(document.visibilityState === 'hidden'); });
    window.addEventListener('pagehide', function() { tell(true); });
    window.addEventListener('pageshow', function(e) { if (e.persisted) tell(false); });
});

EM_JS(void, tellPageFileReplaced, (const char* file), {
    if (Module.colouringBookStorage) Module.colouringBookStorage.fileReplaced(UTF8ToString(file));
});

EM_JS(void, tellPageFileRenamed, (const char* from, const char* to), {
    if (Module.colouringBookStorage) Module.colouringBookStorage.fileRenamed(UTF8ToString(from), UTF8ToString(to));
});

EM_JS(void, tellPageFileRemoved, (const char* file), {
    if (Module.colouringBookStorage) Module.colouringBookStorage.fileRemoved(UTF8ToString(file));
});

}  // namespace

void runFrames(std::function<bool()> frame, std::function<void()> finished) {
    // 0 frames a second: the browser's animation frames; no simulated infinite loop, so
    // the caller returns and the page keeps running.
    emscripten_set_main_loop_arg(runOneFrame, new FrameLoop{std::move(frame), std::move(finished)}, 0, 0);
}

bool hostPacesFrames() { return true; }

void onHostVisibility(std::function<void(bool hidden)> handler) {
    visibilityHandler() = std::move(handler);
    listenToPageVisibility();
}

void onHostStateRequest(std::function<std::string()> handler) { stateHandler() = std::move(handler); }

void fileReplaced(const std::filesystem::path& file) { tellPageFileReplaced(file.string().c_str()); }

void fileRenamed(const std::filesystem::path& from, const std::filesystem::path& to) {
    tellPageFileRenamed(from.string().c_str(), to.string().c_str());
}

void fileRemoved(const std::filesystem::path& file) { tellPageFileRemoved(file.string().c_str()); }

}  // namespace engine::platform

extern "C" EMSCRIPTEN_KEEPALIVE void colouringBookHostVisibility(int hidden) {
    if (auto& handler = engine::platform::visibilityHandler()) handler(hidden != 0);
}

// The state dump for the page (Module.colouringBookState in web/pre.js); the text
// stays until the next call. Empty while no engine runs or when it could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE const char* colouringBookState() {
    static std::string text;
    auto& handler = engine::platform::stateHandler();
    text = handler ? handler() : std::string();
    return text.c_str();
}
