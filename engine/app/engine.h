#pragma once
// The app context: one object that owns every platform service of a run (clock,
// display, input, scenes, animation, audio, physics, network, files, device facts,
// native services) and runs the frame loop. The app reaches the platform only
// through it.

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/listeners.h"
#include "engine/core/types.h"
#include "engine/display/object.h"
#include "engine/input/keys.h"
#include "engine/script/script.h"
#include "engine/sys/files.h"
#include "engine/sys/launch_options.h"
#include "engine/sys/system_events.h"

namespace engine {

class Clock;
class UnhandledErrors;
class Stage;
class Group;
class Texture;
class TextureCache;
class FontLibrary;
class Timers;
class Transitions;
class SceneManager;
class Files;
class NativeServices;
class Physics;
struct DeviceInfo;
namespace audio { class Audio; class Sound; }
namespace net { class Http; }

/// The logical screen in content units.
struct ContentSize {
    float width = 0;
    float height = 0;
};

/// Picks the content area from the screen's pixel size (width × height, landscape).
using ContentRule = std::function<ContentSize(int pixelWidth, int pixelHeight)>;

struct FrameEvent {
    double timeMs;  ///< the clock's time of this frame
    std::uint64_t frame;
};

class Engine {
public:
    /// Sets up every service for `options`. `defaultResources` is the resource folder
    /// the build made. Throws std::runtime_error when SDL cannot start.
    Engine(const LaunchOptions& options, const std::filesystem::path& defaultResources, const ContentRule& contentRule);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const LaunchOptions& options() const { return options_; }
    bool headless() const { return options_.mode == RunMode::Headless; }

    Clock& clock();
    UnhandledErrors& errors();
    Stage& stage();
    /// Where scenes are shown; app layers above all scenes go into appLayer().
    Group& sceneLayer();
    Group& appLayer();
    TextureCache& textures();
    FontLibrary& fonts();
    Timers& timers();
    Transitions& transitions();
    SceneManager& scenes();
    audio::Audio& audio();
    Physics& physics();
    net::Http& http();
    Files& files();
    const DeviceInfo& device() const;
    NativeServices& native();

    Listeners<KeyEvent>& keys() { return keys_; }
    Listeners<FrameEvent>& frames() { return frames_; }
    Listeners<SystemEvent>& systemEvents() { return systemEvents_; }

    ContentSize content() const;

    /// Loads `name` ("Resource/Images/x.png") from `folder` in one call: a texture
    /// (through the cache), a short sound or a stream. Null or an empty sound, with
    /// a warning, when the file is missing or broken or the name leaves the folder.
    std::shared_ptr<Texture> loadTexture(Folder folder, std::string_view name);
    std::shared_ptr<audio::Sound> loadSound(Folder folder, std::string_view name);
    std::shared_ptr<audio::Sound> loadStream(Folder folder, std::string_view name);
    /// The whole text of `name` in `folder`; absent when missing or unreadable.
    std::optional<std::string> readText(Folder folder, std::string_view name);

    /// Raises the start event, then runs frames until quit(); the exit code.
    int run();
    /// Runs exactly one frame (tests drive the engine with it).
    void frame();
    void quit(int exitCode = 0);
    bool quitting() const { return quitting_; }

    /// Input as if it came from the device (scripts and tests use these).
    void injectTouch(TouchPhase phase, Vec2 at);
    void injectKey(const std::string& name, KeyPhase phase);
    void raiseSystemEvent(SystemEvent event);

    /// Runs `lines` during run(), one step a frame; the run quits after the last one.
    void setScript(std::vector<script::Line> lines);

    bool saveScreenshot(const std::filesystem::path& file);
    /// Extra fields of the state dump ("globals"), supplied by the app.
    void setStateGlobals(std::function<nlohmann::json()> globals) { stateGlobals_ = std::move(globals); }
    nlohmann::json stateDump();

    Color background = Color::black();

private:
    struct Services;
    class ScriptHost;
    void pollSdlEvents();
    void render();

    LaunchOptions options_;
    std::unique_ptr<Services> services_;
    Listeners<KeyEvent> keys_;
    Listeners<FrameEvent> frames_;
    Listeners<SystemEvent> systemEvents_;
    std::function<nlohmann::json()> stateGlobals_;
    std::unique_ptr<ScriptHost> scriptHost_;
    bool quitting_ = false;
    bool exitRaised_ = false;
    int exitCode_ = 0;
    bool mouseDown_ = false;
    Vec2 touchStart_;
};

}  // namespace engine
