// The colouring book's entry point: reads the command line, sets up the platform
// and runs the app until it quits.

#include <cstdio>
#include <exception>

#include "app/screens/demo_scene.h"
#include "app/screens/error_scene.h"
#include "app/screens/menu_scene.h"
#include "app/screens/setting_scene.h"
#include "app/shell/app.h"
#include "app/shell/content_area.h"
#include "engine/app/engine.h"
#include "engine/scene/scene.h"
#include "engine/script/script.h"

#ifndef COLOURING_BOOK_RESOURCE_DIR
#define COLOURING_BOOK_RESOURCE_DIR "resources"
#endif

int main(int argc, char** argv) {
    auto parsed = engine::parseLaunchOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "colouring-book: %s\n", parsed.error().c_str());
        return 2;
    }
    const engine::LaunchOptions& options = parsed.value();
    if (options.helpRequested) {
        std::fputs(engine::launchUsage("colouring-book").c_str(), stdout);
        return 0;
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
        engine::Engine engine(options, COLOURING_BOOK_RESOURCE_DIR, app::contentAreaFor);
        if (options.script) engine.setScript(std::move(script));
        app::registerDemoScene(engine);
        app::App colouringBook(engine, options.startScene.value_or(app::kMenuSceneName));
        app::registerMenuScene(engine, colouringBook);
        app::registerSettingScene(engine, colouringBook);
        app::registerErrorScene(engine, colouringBook.logger());
        return engine.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "colouring-book: %s\n", e.what());
        return 1;
    }
}
