// The colouring book's entry point: reads the command line, sets up the platform
// and runs the app until it quits.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/game_scene.h"
#include "app/screens/level_scene.h"
#include "app/screens/error_scene.h"
#include "app/screens/menu_scene.h"
#include "app/screens/more_games_scene.h"
#include "app/screens/setting_scene.h"
#include "app/shell/app.h"
#include "app/shell/content_area.h"
#include "app/shell/help.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"
#include "engine/script/script.h"
#include "engine/sys/files.h"

#ifndef COLOURING_BOOK_RESOURCE_DIR
// Used when the build does not set the folder. The path is relative, so it depends on the working
// directory.
#define COLOURING_BOOK_RESOURCE_DIR "resources"
#endif

namespace {

// The range in this text repeats the check in takeAppOptions; change both together.
constexpr const char* kAppUsage =
    "\nOptions of the colouring book:\n"
    "  --picture ID          open the colouring board straight on picture ID (1 to 18)\n";

// The app's own options come out of the command line before the engine reads it.
struct AppOptions {
    std::optional<int> picture;
    // Holds argv's own pointers, not copies, and ends with a null as argv does.
    std::vector<char*> rest;  ///< everything else, for the engine
    // Empty means success. When it is set, rest was left incomplete and must not be used.
    std::string error;
};

AppOptions takeAppOptions(int argc, char** argv) {
    AppOptions out;
    for (int i = 0; i < argc; ++i) {
        // Index 0 is the program's name and is passed on. The value must be a separate word:
        // "--picture=5" is not matched here and goes to the engine.
        if (i > 0 && std::strcmp(argv[i], "--picture") == 0) {
            if (i + 1 >= argc) {
                out.error = "--picture needs a picture id";
                return out;
            }
            // Moves past the value as well, so the engine sees neither word. If the option is
            // repeated, the last value counts.
            const char* text = argv[++i];
            char* end = nullptr;
            long id = std::strtol(text, &end, 10);
            // Refuses text without digits, trailing characters and ids out of range: "7" passes,
            // "7x" and "19" do not. A number too large for long is clamped by strtol and then
            // fails the range check.
            if (end == text || *end != '\0' || id < 1 || id > 18) {
                out.error = std::string("--picture: not a picture id: ") + text;
                return out;
            }
            out.picture = static_cast<int>(id);
            continue;
        }
        out.rest.push_back(argv[i]);
    }
    out.rest.push_back(nullptr);
    return out;
}

// One run of the app; the app (declared last) goes before the engine it uses.
struct Run {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<app::App> colouringBook;
};
// Set when the run ends; on the desktop that is before runOnHost returns.
int finalExitCode = 0;
bool runEnded = false;
// True once main has returned with the run still going (the browser).
bool runOwnsItself = false;

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("COLOURING_BOOK_ENGINE_DEBUG")) engine::log::setLevel(engine::log::Level::Debug);
    AppOptions appOptions = takeAppOptions(argc, argv);
    if (!appOptions.error.empty()) {
        std::fprintf(stderr, "colouring-book: %s\n", appOptions.error.c_str());
        return 2;
    }
    auto parsed = engine::parseLaunchOptions(static_cast<int>(appOptions.rest.size()) - 1, appOptions.rest.data());
    if (!parsed) {
        std::fprintf(stderr, "colouring-book: %s\n", parsed.error().c_str());
        return 2;
    }
    const engine::LaunchOptions& options = parsed.value();
    if (options.helpRequested) {
        std::fputs(engine::launchUsage("colouring-book").c_str(), stdout);
        std::fputs(kAppUsage, stdout);
        std::fputs(app::helpText(COLOURING_BOOK_RESOURCE_DIR).c_str(), stdout);
        return 0;
    }
    // Without resources the app would show an empty screen and seem broken.
    std::filesystem::path resources = options.resources.value_or(COLOURING_BOOK_RESOURCE_DIR);
    if (auto problem = engine::resourceFolderProblem(resources)) {
        std::fprintf(stderr, "colouring-book: %s\n", problem->c_str());
        return 2;
    }
    std::vector<engine::script::Line> script;
    if (options.script) {
        auto result = engine::script::parseFile(*options.script);
        if (!result.ok()) {
            std::fprintf(stderr, "colouring-book: %s\n", result.error.c_str());
            return 2;
        }
        script = std::move(result.lines);
    }
    try {
        // On the heap: in the browser the frames go on after main has returned.
        auto run = std::make_unique<Run>();
        run->engine = std::make_unique<engine::Engine>(options, app::appIdentity(), COLOURING_BOOK_RESOURCE_DIR,
                                                       app::contentAreaFor);
        engine::Engine& engine = *run->engine;
        if (options.script) engine.setScript(std::move(script));
        std::string startScene = options.startScene.value_or(app::kMenuSceneName);
        if (appOptions.picture) startScene = app::kGameSceneName;
        run->colouringBook = std::make_unique<app::App>(engine, startScene);
        app::App& colouringBook = *run->colouringBook;
        if (appOptions.picture) colouringBook.state().levelId = *appOptions.picture;
        app::registerMenuScene(engine, colouringBook);
        app::registerSettingScene(engine, colouringBook);
        app::registerMoreGamesScene(engine, colouringBook);
        app::registerErrorScene(engine, colouringBook.logger());
        if (!engine.scenes().isRegistered(startScene)) {
            std::fprintf(stderr, "colouring-book: --start-scene: no scene named \"%s\"\n", startScene.c_str());
            return 2;
        }
        Run* handed = run.get();
        engine.runOnHost([handed](int exitCode) {
            finalExitCode = exitCode;
            runEnded = true;
            if (runOwnsItself) delete handed;
        });
        if (runEnded) return finalExitCode;
        // The browser: the frames go on after main returns, and the run ends itself.
        runOwnsItself = true;
        run.release();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "colouring-book: %s\n", e.what());
        return 1;
    }
}
