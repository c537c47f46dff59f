// The browser as the host system: the per-user folders are the page's own file
// system ("/documents" lasts in IndexedDB, see web/pre.js), and there is no system
// message box.

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine::platform {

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

int showMessageBox(SDL_Window* /*parent*/, const std::string& title, const std::string& /*message*/,
                   const std::vector<std::string>& /*buttons*/) {
    // The browser's own dialogs would stop the page; the native services have the
    // engine draw their alerts on the canvas (web_native.cpp).
    log::warning("sys", "no system message box in the browser for '" + title + "'");
    return 0;
}

void ignoreFileSizeLimitSignal() {
    // A page has no file-size limit signal: storage that is full fails the write itself.
}

}  // namespace engine::platform
