#pragma once
// A headless engine and the app started on it, in a folder of its own that goes
// away with it. Tests fill in the launch options they care about first.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene.h"
#include "engine/sys/native.h"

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

    /// Starts with a settings file of its own holding `settings` instead of the sample.
    void useSettings(const nlohmann::json& settings) {
        std::ofstream(dir_ / "settings.json") << settings.dump();
        options.settingsFile = dir_ / "settings.json";
    }

    /// Runs frames for `ms` of the virtual clock.
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) engine_->frame();
    }
    /// A touch down, one frame, up and one frame, at `at` (content units).
    void tap(engine::Vec2 at) {
        engine_->injectTouch(engine::TouchPhase::Began, at);
        engine_->frame();
        engine_->injectTouch(engine::TouchPhase::Ended, at);
        engine_->frame();
    }
    /// The first object named `name`, depth first from `from` (the stage's root when null).
    engine::DisplayObject* named(const std::string& name, engine::Group* from = nullptr) {
        engine::Group& group = from ? *from : engine_->stage().root();
        for (std::size_t i = 0; i < group.numChildren(); ++i) {
            engine::DisplayObject& child = group.child(i);
            if (child.name == name) return &child;
            if (auto* inner = dynamic_cast<engine::Group*>(&child)) {
                if (auto* found = named(name, inner)) return found;
            }
        }
        return nullptr;
    }

    /// The links that opened, in order: web links the browser took and store links the
    /// store took (on the desktop both only recorded).
    std::vector<std::string> openedUrls() { return links(Opened::Yes); }
    /// The links the native services refused or failed to open, in order.
    std::vector<std::string> refusedUrls() { return links(Opened::No); }

    const std::filesystem::path& dir() const { return dir_; }
    engine::Engine& engine() { return *engine_; }
    App& app() { return *app_; }

    engine::LaunchOptions options;

private:
    enum class Opened { Yes, No };
    std::vector<std::string> links(Opened wanted) {
        std::vector<std::string> urls;
        for (const engine::Recorded& r : engine_->native().recorded()) {
            if (r.call != engine::NativeCall::OpenUrl && r.call != engine::NativeCall::StoreLink) continue;
            const bool opened = r.outcome == engine::NativeOutcome::Done || r.outcome == engine::NativeOutcome::Recorded;
            if (opened == (wanted == Opened::Yes)) urls.push_back(r.arguments.at(0));
        }
        return urls;
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<App> app_;
};

}  // namespace app::test
