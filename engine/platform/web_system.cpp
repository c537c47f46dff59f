// The browser as the host system: the per-user folders are the page's own file
// system ("/documents" lasts in IndexedDB, see web/pre.js), and alerts use the
// browser's own dialogs where the engine has no dialog of its own.

#include <emscripten.h>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine::platform {

namespace {

EM_JS(int, askInBrowserDialog, (const char* title, const char* message, int buttonCount), {
    var text = UTF8ToString(title) + "\n\n" + UTF8ToString(message);
    if (buttonCount <= 1) {
        window.alert(text);
        return 1;
    }
    return window.confirm(text) ? 1 : buttonCount;
});

}  // namespace

HostSystem hostSystem() {
    HostSystem host;
    host.name = "Browser";
    host.machine = "wasm32";
    return host;
}

std::filesystem::path perUserFolder(std::string_view /*appFolderName*/, std::string_view sub) {
    // The page is the app's own: its file system holds nothing but the app's folders.
    return std::filesystem::path("/") / std::string(sub);
}

int showMessageBox(SDL_Window* /*parent*/, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons) {
    // The browser's dialogs have one or two buttons of their own wording: the first
    // button is "OK", the last is "Cancel".
    if (buttons.size() > 2) log::warning("sys", "the browser's dialog shows only the first and the last button");
    return askInBrowserDialog(title.c_str(), message.c_str(), static_cast<int>(buttons.size()));
}

}  // namespace engine::platform
