// One headless app for a benchmark, in a folder of its own under the system's
// temporary folder, removed again when the app is taken down.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/app.h"
#include "app/shell/content_area.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"

namespace bench {

class HeadlessApp {
public:
    /// `name` prefixes the folder; `withView` adds an empty group as the app's view,
    /// where a board builds itself.
    explicit HeadlessApp(const std::string& name, bool withView)
        : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "docs");
        engine::LaunchOptions options;
        options.mode = engine::RunMode::Headless;
        options.documents = dir_ / "docs";
        options.cache = dir_ / "cache";
        options.temporary = dir_ / "tmp";
        options.resources = BENCH_RESOURCE_DIR;
        options.settingsFile = fs::path(BENCH_SOURCE_DIR) / "res" / "settings.json";
        options.nowEpochSeconds = 1766000000;
        engine_ = std::make_unique<engine::Engine>(options, app::appIdentity(), BENCH_RESOURCE_DIR, app::contentAreaFor);
        engine_->scenes().registerScene("Start", [] { return std::make_unique<engine::Scene>(); });
        app_ = std::make_unique<app::App>(*engine_, "Start");
        if (withView) app_->state().view = engine_->sceneLayer().add<engine::Group>().ref();
    }
    ~HeadlessApp() {
        app_.reset();
        engine_.reset();
        std::filesystem::remove_all(dir_);
    }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    engine::Engine& engine() { return *engine_; }
    app::App& app() { return *app_; }
    /// Runs engine frames for `ms` milliseconds of app time.
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) engine_->frame();
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<app::App> app_;
};

}  // namespace bench

// Why: the board, zoom and grid benchmarks each built this same app by hand; one
// copy keeps their launch options (clock, settings, folders) alike.
//
//     bench::HeadlessApp& host() { static bench::HeadlessApp h("board-bench", true); return h; }
