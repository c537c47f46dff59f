// One headless app for a benchmark, in a folder of its own under the system's
// temporary folder, removed again when the app is taken down.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/content_area.h"
#include "app/shell/global_state.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"

namespace bench {

class HeadlessApp {
public:
    /// `name` prefixes the folder; `withView` adds an empty group, view(), where a
    /// board builds itself.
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
        if (withView) view_ = &engine_->sceneLayer().add<engine::Group>();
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
    /// The group a board builds itself in; null without one.
    engine::Group* view() { return view_; }
    /// Runs engine frames for `ms` milliseconds of app time.
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) engine_->frame();
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<app::App> app_;
    engine::Group* view_ = nullptr;
};

/// `pieces` drawing records across the picture, dots and segments in turn as a finger makes them.
inline std::vector<app::DrawingRecord> strokePieces(int pieces) {
    std::vector<app::DrawingRecord> records;
    for (int i = 0; i < pieces; i += 2) {
        float x = 80 + static_cast<float>((i * 7) % 400), y = 60 + static_cast<float>((i * 13) % 250);
        records.push_back({.type = app::DrawingRecord::Type::Line, .startX = x, .startY = y, .endX = x + 3,
                           .endY = y + 2, .strokeWidth = 10, .fill = {0.9, 0.2, 0.1}});
        records.push_back({.type = app::DrawingRecord::Type::Circle, .x = x + 3, .y = y + 2, .radius = 5,
                           .fill = {0.9, 0.2, 0.1}});
    }
    return records;
}

}  // namespace bench

// Why: the board, zoom and grid benchmarks each built this same app by hand; one
// copy keeps their launch options (clock, settings, folders) and their drawing alike.
//
//     bench::HeadlessApp& host() { static bench::HeadlessApp h("board-bench", true); return h; }
