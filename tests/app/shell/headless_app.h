#pragma once
// A headless engine and the app started on it, in a folder of its own that goes
// away with it. Tests fill in the launch options they care about first.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/app.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"

namespace app::test {

class HeadlessApp {
public:
    HeadlessApp() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("headless_app_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "docs");
        options.mode = engine::RunMode::Headless;
        options.documents = dir_ / "docs";
        options.cache = dir_ / "cache";
        options.temporary = dir_ / "tmp";
        options.resources = TEST_RESOURCE_DIR;
        options.settingsFile = std::filesystem::path(TEST_SOURCE_DIR) / "res" / "settings.json";
        options.nowEpochSeconds = 1766000000;
    }
    ~HeadlessApp() {
        app_.reset();
        engine_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    /// Runs start-up with `options`; the start event leads to an empty scene "Start".
    void start() {
        engine_ = std::make_unique<engine::Engine>(options, appIdentity(), TEST_RESOURCE_DIR, nullptr);
        engine_->scenes().registerScene("Start", [] { return std::make_unique<engine::Scene>(); });
        app_ = std::make_unique<App>(*engine_, "Start");
    }

    const std::filesystem::path& dir() const { return dir_; }
    engine::Engine& engine() { return *engine_; }
    App& app() { return *app_; }

    engine::LaunchOptions options;

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<App> app_;
};

}  // namespace app::test
