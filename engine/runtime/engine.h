#pragma once
// The app context: one object that owns every platform service of a run (clock,
// display, input, scenes, animation, audio, physics, network, files, device facts,
// native services) and runs the frame loop. The app reaches the platform only
// through it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/listeners.h"
#include "engine/core/types.h"
#include "engine/display/image_file.h"
#include "engine/display/object.h"
#include "engine/input/fingers.h"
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
class FileWriter;
class NativeServices;
class PhotoGallery;
class Physics;
struct DeviceInfo;
namespace audio { class Audio; class Sound; }
namespace net { class Http; }

/// Who the engine runs for: facts only the app knows, handed over at construction.
struct AppIdentity {
    std::string name;        ///< shown as the window title, "My Game"
    std::string folderName;  ///< names the per-user folders, "my-game"; never empty
};

/// The logical screen in content units.
struct ContentSize {
    float width = 0;
    float height = 0;
};

/// Picks the content area from the screen's pixel size (width × height, landscape).
using ContentRule = std::function<ContentSize(int pixelWidth, int pixelHeight)>;

/// The mouse wheel turned with the cursor at `position` (content units).
struct WheelEvent {
    Vec2 position;
    float steps = 0;  ///< notches, fractions allowed; positive away from the user
};

struct FrameEvent {
    double timeMs;  ///< the clock's time of this frame
    std::uint64_t frame;
};

/// What a sound loader gives for a name that would leave its folder (the refusal
/// itself is logged by Files::path either way).
enum class RefusedName {
    Silent,   ///< an empty sound: plays silently, so a caller needs no check
    Nothing,  ///< null: for callers that skip playing when there is no sound
};

class Engine {
public:
    /// Sets up every service for `options` on behalf of the app `identity`.
    /// `defaultResources` is the resource folder the build made. Throws
    /// std::runtime_error when the platform's window or renderer cannot start.
    Engine(const LaunchOptions& options, const AppIdentity& identity, const std::filesystem::path& defaultResources,
           const ContentRule& contentRule);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const LaunchOptions& options() const { return options_; }
    const AppIdentity& identity() const { return identity_; }
    /// The window's title (the app may learn its display name only from its settings).
    void setWindowTitle(const std::string& title);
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
    /// The one ordered writer of whole files off the frame thread (engine/sys/file_writer.h);
    /// what became of its jobs is delivered at every frame.
    FileWriter& writer();
    const DeviceInfo& device() const;
    NativeServices& native();
    /// The device's photo gallery; its permission answer holds for the run.
    PhotoGallery& gallery();

    Listeners<KeyEvent>& keys() { return keys_; }
    Listeners<FrameEvent>& frames() { return frames_; }
    /// Told before saveScreenshot() renders, so that work spread over frames (a drawing
    /// baked in slices) is finished and the picture is what the settled screen shows.
    Listeners<FrameEvent>& beforeScreenshot() { return beforeScreenshot_; }
    Listeners<SystemEvent>& systemEvents() { return systemEvents_; }
    /// Newest listener first, until one consumes the turn.
    Listeners<WheelEvent>& wheel() { return wheel_; }

    ContentSize content() const;

    /// Loads `name` ("Resource/Images/x.png") from `folder` in one call: a texture
    /// (through the cache), a short sound or a stream. Null or an empty sound, with
    /// a warning, when the file is missing or broken or the name leaves the folder;
    /// an image larger than `limit` pixels is refused before it is decoded.
    std::shared_ptr<Texture> loadTexture(Folder folder, std::string_view name, ImageLimit limit = {});
    /// As loadTexture, blurred with `radius` pixels (see TextureCache::loadBlurred).
    std::shared_ptr<Texture> loadBlurredTexture(Folder folder, std::string_view name, float radius);
    /// `refused` says what a name that leaves the folder gives; a missing or broken
    /// file always gives an empty sound, with a warning.
    std::shared_ptr<audio::Sound> loadSound(Folder folder, std::string_view name,
                                            RefusedName refused = RefusedName::Silent);
    std::shared_ptr<audio::Sound> loadStream(Folder folder, std::string_view name,
                                             RefusedName refused = RefusedName::Silent);
    /// The whole text of `name` in `folder`; absent when missing or unreadable.
    std::optional<std::string> readText(Folder folder, std::string_view name);

    /// Raises the start event, then runs frames until quit(), then raises the exit
    /// event; the exit code. Closing the window, SIGINT or SIGTERM (headless too)
    /// raise the suspend event first, unless suspended already, and end the run with 0.
    int run();
    /// As run(), with the frames in the platform's hands (engine/platform/host.h):
    /// `finished` gets the exit code after the exit event. The desktop returns after
    /// `finished`; the browser returns at once and runs a frame per animation frame,
    /// so the engine and everything its frames reach must live on the heap.
    void runOnHost(std::function<void(int exitCode)> finished);
    /// Runs exactly one frame (tests drive the engine with it).
    void frame();
    void quit(int exitCode = 0);
    bool quitting() const { return quitting_; }

    /// Input as if it came from the device (scripts and tests use these). A "back"
    /// key-down that no listener consumes leaves the app (quit(0)), as the platform does.
    /// `touchId` tells fingers apart (0 is the mouse); each finger's `start` is kept
    /// from its own Began.
    void injectTouch(TouchPhase phase, Vec2 at, int touchId = 0);
    void injectWheel(Vec2 at, float steps);
    void injectKey(const std::string& name, KeyPhase phase);
    void raiseSystemEvent(SystemEvent event);

    /// Runs `lines` during run(), one step a frame; the run quits after the last one.
    void setScript(std::vector<script::Line> lines);

    bool saveScreenshot(const std::filesystem::path& file);
    /// Values of "globals" nested deeper than this are printed as "…".
    static constexpr std::size_t kStateDumpDepth = 32;
    /// Extra fields of the state dump ("globals"), supplied by the app.
    void setStateGlobals(std::function<nlohmann::json()> globals) { stateGlobals_ = std::move(globals); }
    /// Prints one global of the state dump as JSON in the dump's layout, its closing
    /// bracket `indent` spaces in and its members two further.
    using StreamedGlobal = std::function<void(std::ostream& out, int indent)>;
    /// A global too big to be built as a tree first (a long drawing): state files get it
    /// from `write`, straight into the file, in place of the app's value under `key`.
    void setStreamedStateGlobal(std::string key, StreamedGlobal write);
    /// The state dump; globals that are streamed into state files are left out of it.
    nlohmann::json stateDump();
    /// Writes the state dump into `file` (replaced whole), streamed globals included.
    bool writeStateFile(const std::filesystem::path& file);

    Color background = Color::black();

private:
    struct Services;
    class ScriptHost;
    /// One event of the platform's queue (SDL's, inside engine.cpp).
    struct PlatformEvent;
    void pollPlatformEvents();
    void handlePlatformEvent(const PlatformEvent& event, std::vector<int>& begun);
    Vec2 windowToContent(int px, int py) const;
    void pollQuitRequest();
    /// Cancels every finger still down (the app is leaving the screen).
    void cancelFingers();
    /// The window was closed or the process was asked to end (SIGINT, SIGTERM).
    void closeBySystem();
    void render();
    /// Draws and presents the frame when it would look different from the one on
    /// screen; true when it did.
    bool presentIfChanged();
    /// Sleeps until the next frame is due: one frame period while anything moves or
    /// asks for frames, else until the next timer; input wakes it at once.
    void waitForWork(std::chrono::steady_clock::time_point frameStart, bool presented);

    LaunchOptions options_;
    AppIdentity identity_;
    std::unique_ptr<Services> services_;
    Listeners<KeyEvent> keys_;
    Listeners<FrameEvent> frames_;
    Listeners<FrameEvent> beforeScreenshot_;
    Listeners<SystemEvent> systemEvents_;
    Listeners<WheelEvent> wheel_;
    std::function<nlohmann::json()> stateGlobals_;
    std::map<std::string, StreamedGlobal> streamedGlobals_;
    std::unique_ptr<ScriptHost> scriptHost_;
    std::optional<std::uint64_t> shownFingerprint_;
    bool mustPresent_ = true;
    int quietFrames_ = 0;
    bool quitting_ = false;
    bool exitRaised_ = false;
    bool suspended_ = false;
    int exitCode_ = 0;
    bool mouseDown_ = false;
    struct HeldTouch {
        Vec2 start, last;
    };
    std::map<int, HeldTouch> touches_;  ///< by touch id, from Began to Ended or Cancelled
    FingerIds fingers_;
};

}  // namespace engine
