// The desktop systems (Linux here; macOS through the same calls): the host from
// uname, per-user folders from SDL_GetPrefPath and SDL's own message box.

#include <SDL.h>
#include <sys/utsname.h>

#include <csignal>
#include <memory>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine::platform {

HostSystem hostSystem() {
    HostSystem host;
    struct utsname facts {};
    if (::uname(&facts) == 0) {
        host.name = facts.sysname;
        host.release = facts.release;
        host.machine = facts.machine;
    }
    return host;
}

void ignoreFileSizeLimitSignal() {
    // The writer then sees EFBIG and keeps the old file (replaceWholeFile).
    std::signal(SIGXFSZ, SIG_IGN);
}

// SDL_GetPrefPath creates an organisation/application folder under the user's data directory, so
// the app's folder name goes in as the organisation and `sub` as the application: "Game" and
// "cache" give a path ending in Game/cache/. The views are copied first because SDL needs
// terminated strings.
std::filesystem::path perUserFolder(std::string_view appFolderName, std::string_view sub) {
    std::string organisation(appFolderName);
    std::string application(sub);
    std::unique_ptr<char, decltype(&SDL_free)> pref(SDL_GetPrefPath(organisation.c_str(), application.c_str()),
                                                    &SDL_free);
    if (pref) return std::filesystem::path(pref.get());
    // With an error_code a failure is reported here instead of thrown, so the caller still gets a
    // path.
    std::error_code error;
    auto fallback = std::filesystem::temp_directory_path(error);
    if (error) fallback = "/tmp";
    fallback = fallback / organisation / application;
    log::warning("sys", std::string("no per-user folder (") + SDL_GetError() + "); using '" + fallback.string() + "'");
    return fallback;
}

void fileReplaced(const std::filesystem::path& /*file*/) {}

void fileRenamed(const std::filesystem::path& /*from*/, const std::filesystem::path& /*to*/) {}

void fileRemoved(const std::filesystem::path& /*file*/) {}

int showMessageBox(SDL_Window* parent, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        // Ids are list positions plus one, which keeps 0 free to mean that no box was shown. For
        // "Retry" and "Quit", Return gives 1 and Escape gives 2; a lone button has both flags.
        button.buttonid = static_cast<int>(i + 1);
        // Only the pointer is kept, so the strings in `buttons` have to outlive the blocking
        // SDL_ShowMessageBox call below.
        button.text = buttons[i].c_str();
        if (i == 0) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == buttons.size()) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(button);
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = parent;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    // SDL also reports -1 when the box is closed without a button, so one test at the end covers
    // both.
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        log::warning("sys", std::string("cannot show the alert: ") + SDL_GetError());
        return 0;
    }
    // Closing the box by its window frame counts as the escape button, the last one.
    return pressed >= 1 ? pressed : static_cast<int>(buttons.size());
}

}  // namespace engine::platform
