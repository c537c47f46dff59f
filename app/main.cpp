// The colouring book's entry point: reads the command line, sets up the platform
// and runs the app until it quits.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/screens/demo_scene.h"
#include "app/shell/app.h"
#include "app/shell/content_area.h"
#include "app/shell/help.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"
#include "engine/script/script.h"
#include "engine/sys/files.h"

#ifndef COLOURING_BOOK_RESOURCE_DIR
#define COLOURING_BOOK_RESOURCE_DIR "resources"
#endif

int main(int argc, char** argv) {
    if (std::getenv("COLOURING_BOOK_ENGINE_DEBUG")) engine::log::setLevel(engine::log::Level::Debug);
    auto parsed = engine::parseLaunchOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "colouring-book: %s\n", parsed.error().c_str());
        return 2;
    }
    const engine::LaunchOptions& options = parsed.value();
    if (options.helpRequested) {
        std::fputs(engine::launchUsage("colouring-book").c_str(), stdout);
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
        engine::Engine engine(options, app::appIdentity(), COLOURING_BOOK_RESOURCE_DIR, app::contentAreaFor);
        if (options.script) engine.setScript(std::move(script));
        app::registerDemoScene(engine);
        app::App colouringBook(engine, app::kDemoSceneName);
        return engine.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "colouring-book: %s\n", e.what());
        return 1;
    }
}
