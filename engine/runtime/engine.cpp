#include "engine/runtime/engine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/display/capture.h"
#include "engine/display/frame_fingerprint.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/display/texture.h"
#include "engine/net/http.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/platform/host.h"
#include "engine/scene/scene.h"
#include "engine/script/runner.h"
#include "engine/sys/device.h"
#include "engine/sys/file_writer.h"
#include "engine/sys/files.h"
#include "engine/platform/sdl.h"
#include "engine/platform/services.h"
#include "engine/sys/native.h"
#include "engine/sys/photo_gallery.h"

namespace engine {

namespace {

// SDL starts once per process and stops when the last engine goes.
struct SdlSession {
    explicit SdlSession(RunMode mode) {
        // A save past `ulimit -f` is a failed save, not the end of the app.
        platform::ignoreFileSizeLimitSignal();
        if (mode == RunMode::Headless) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        Uint32 systems = SDL_INIT_EVENTS | SDL_INIT_TIMER | (mode == RunMode::Windowed ? SDL_INIT_VIDEO : 0);
        if (SDL_Init(systems) != 0) throw std::runtime_error(std::string("SDL_Init failed: ") + SDL_GetError());
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        if (TTF_Init() != 0) log::error("runtime", std::string("TTF_Init failed: ") + TTF_GetError());
    }
    ~SdlSession() {
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

}  // namespace

struct Engine::Services {
    SdlSession sdl;
    Clock clock;
    UnhandledErrors errors;
    Files files;
    FileWriter writer;
    DeviceInfo device;
    SDL_Window* window = nullptr;
    SDL_Surface* canvas = nullptr;  // headless render target
    SDL_Renderer* renderer = nullptr;
    ContentSize content;
    std::unique_ptr<Stage> stage;
    Group* sceneLayer = nullptr;
    Group* appLayer = nullptr;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<Timers> timers;
    std::unique_ptr<Transitions> transitions;
    std::unique_ptr<SceneManager> scenes;
    std::unique_ptr<audio::Audio> audio;
    std::unique_ptr<Physics> physics;
    std::unique_ptr<net::Http> http;
    std::unique_ptr<NativeServices> native;
    std::unique_ptr<PhotoGallery> gallery;
    std::optional<SDL_Event> heldEvent;  ///< an event that waits for the next frame

    Services(const LaunchOptions& options, const AppIdentity& identity, const std::filesystem::path& defaultResources)
        : sdl(options.mode),
          clock(options.mode == RunMode::Headless ? ClockMode::Virtual : ClockMode::Real,
                options.nowEpochSeconds.value_or(systemEpochSeconds())),
          files(Files::forLaunch(options, defaultResources, identity.folderName)),
          device(readDeviceInfo(options, files)) {}

    ~Services() {
        // Scenes and display objects go before the renderer that drew them.
        scenes.reset();
        if (stage) stage->flush();
        stage.reset();
        fonts.reset();
        textures.reset();
        audio.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (canvas) SDL_FreeSurface(canvas);
        if (window) SDL_DestroyWindow(window);
    }
};

Engine::Engine(const LaunchOptions& options, const AppIdentity& identity,
               const std::filesystem::path& defaultResources, const ContentRule& contentRule)
    : options_(options), identity_(identity), services_(std::make_unique<Services>(options, identity, defaultResources)) {
    Services& s = *services_;
    int pw = options.screen.width, ph = options.screen.height;
    s.content = contentRule ? contentRule(pw, ph) : ContentSize{static_cast<float>(pw), static_cast<float>(ph)};

    if (headless()) {
        // ARGB8888 has SDL's fastest tinting blitter; screenshots read back in their own format.
        s.canvas = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
        if (s.canvas) s.renderer = SDL_CreateSoftwareRenderer(s.canvas);
    } else {
        s.window = SDL_CreateWindow(identity_.name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pw, ph,
                                    SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!s.window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                         SDL_RENDERER_TARGETTEXTURE);
        if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!s.renderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
    if (s.window) {
        // A high-density display gives the renderer more pixels than the window has;
        // draw in screen pixels and let the renderer scale them up.
        int ow = pw, oh = ph;
        if (SDL_GetRendererOutputSize(s.renderer, &ow, &oh) == 0 && (ow != pw || oh != ph)) {
            SDL_RenderSetScale(s.renderer, static_cast<float>(ow) / static_cast<float>(pw),
                               static_cast<float>(oh) / static_cast<float>(ph));
        }
    }

    s.stage = std::make_unique<Stage>(s.content.width, s.content.height, pw, ph, s.errors);
    auto& layer = s.stage->root().add<Group>();
    layer.name = "scenes";
    s.sceneLayer = &layer;
    s.textures = std::make_unique<TextureCache>(RendererHandle(s.renderer), s.stage->pixelsPerUnit());
    s.fonts = std::make_unique<FontLibrary>(s.files.folder(Folder::Resource) / "Fonts", s.stage->pixelsPerUnit());
    s.fonts->setLanguage(s.device.language);
    s.timers = std::make_unique<Timers>(s.clock, s.errors);
    s.transitions = std::make_unique<Transitions>(s.clock, s.errors);
    s.scenes = std::make_unique<SceneManager>(*s.stage, layer, *s.transitions, s.errors);
    // The app's own layer (popups, toasts) lies above scenes and overlays.
    auto& appLayer = s.stage->root().add<Group>();
    appLayer.name = "app";
    s.appLayer = &appLayer;
    s.audio = std::make_unique<audio::Audio>(s.clock, s.errors, headless() ? audio::Backend::Headless : audio::Backend::Device);
    s.physics = std::make_unique<Physics>(s.errors);
    s.http = std::make_unique<net::Http>(s.errors);
    s.native = platform::makeNativeServices({.mode = options.mode,
                                             .errors = s.errors,
                                             .window = s.window,
                                             .stage = *s.stage,
                                             .fonts = *s.fonts,
                                             .transitions = *s.transitions,
                                             .keys = keys_});
    s.gallery = platform::makePhotoGallery();
    // A host that hides the app (a hidden browser tab, a page being left) sends it to
    // the background, as minimising does, so the open picture is saved.
    platform::onHostVisibility([this](bool hidden) {
        if (hidden && !suspended_) {
            cancelFingers();
            raiseSystemEvent(SystemEvent::Suspend);
        } else if (!hidden && suspended_) {
            raiseSystemEvent(SystemEvent::Resume);
            mustPresent_ = true;
        }
    });
    platform::onHostStateRequest([this]() -> std::string {
        // Through a file, so that globals streamed into state files are in it too.
        const std::filesystem::path file = services_->files.folder(Folder::Temporary) / ".host-state.json";
        std::optional<std::string> text = writeStateFile(file) ? readWholeFile(file) : std::nullopt;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return text.value_or("");
    });
    log::info("runtime", "content area " + std::to_string(static_cast<int>(s.content.width)) + "x" +
                         std::to_string(static_cast<int>(s.content.height)) + " on " + std::to_string(pw) + "x" +
                         std::to_string(ph) + " pixels" + (headless() ? ", headless" : ""));
}

class Engine::ScriptHost : public script::Host {
public:
    ScriptHost(Engine& engine, std::vector<script::Line> lines) : engine_(engine), runner_(std::move(lines), *this) {}
    script::Runner& runner() { return runner_; }

    double nowMs() const override { return engine_.clock().nowMs(); }
    void touch(TouchPhase phase, Vec2 at, int finger) override { engine_.injectTouch(phase, at, finger); }
    void wheel(Vec2 at, double steps) override { engine_.injectWheel(at, static_cast<float>(steps)); }
    void key(const std::string& name, KeyPhase phase) override {
        // "Escape" in a script is the back key, as it is on the keyboard.
        SDL_Keycode code = name == "back" || name == "deleteBack" ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
        engine_.injectKey(code == SDLK_UNKNOWN ? name : keyName(code), phase);
    }
    void system(SystemEvent event) override {
        engine_.raiseSystemEvent(event);
        // The app is being closed: the event, then the end of the run.
        if (event == SystemEvent::Exit) engine_.quit(0);
    }
    bool screenshot(const std::filesystem::path& file) override { return engine_.saveScreenshot(file); }
    bool writeState(const std::filesystem::path& file) override { return engine_.writeStateFile(file); }
    void quit(int exitCode) override { engine_.quit(exitCode); }

private:
    Engine& engine_;
    script::Runner runner_;
};

Engine::~Engine() {
    // Scenes and display objects go first: their destructors unhook themselves from the
    // key, frame, system and wheel listener lists (members declared after services_, so
    // otherwise gone by then) and may still use the clock and timers.
    platform::onHostVisibility({});
    platform::onHostStateRequest({});
    scriptHost_.reset();
    services_->scenes.reset();
    // So do the native services: an alert drawn by the engine heads the key listeners.
    services_->native.reset();
    if (services_->stage) services_->stage->flush();
    services_->stage.reset();
    // Then what is still scheduled, while every registry is there: a callback may hold
    // the last reference to an object whose handles cancel as it goes (a toast showing).
    if (services_->timers) services_->timers->cancelAll();
    if (services_->transitions) services_->transitions->cancelAll();
}

void Engine::setScript(std::vector<script::Line> lines) { scriptHost_ = std::make_unique<ScriptHost>(*this, std::move(lines)); }

Clock& Engine::clock() { return services_->clock; }
UnhandledErrors& Engine::errors() { return services_->errors; }
Stage& Engine::stage() { return *services_->stage; }
Group& Engine::sceneLayer() { return *services_->sceneLayer; }
Group& Engine::appLayer() { return *services_->appLayer; }
TextureCache& Engine::textures() { return *services_->textures; }
FontLibrary& Engine::fonts() { return *services_->fonts; }
Timers& Engine::timers() { return *services_->timers; }
Transitions& Engine::transitions() { return *services_->transitions; }
SceneManager& Engine::scenes() { return *services_->scenes; }
audio::Audio& Engine::audio() { return *services_->audio; }
Physics& Engine::physics() { return *services_->physics; }
net::Http& Engine::http() { return *services_->http; }
Files& Engine::files() { return services_->files; }
FileWriter& Engine::writer() { return services_->writer; }
const DeviceInfo& Engine::device() const { return services_->device; }
NativeServices& Engine::native() { return *services_->native; }
PhotoGallery& Engine::gallery() { return *services_->gallery; }
ContentSize Engine::content() const { return services_->content; }

void Engine::setWindowTitle(const std::string& title) {
    if (services_->window) SDL_SetWindowTitle(services_->window, title.c_str());
}

std::shared_ptr<Texture> Engine::loadTexture(Folder folder, std::string_view name, ImageLimit limit) {
    auto path = services_->files.path(folder, name);
    return path ? services_->textures->load(*path, limit) : nullptr;
}

std::shared_ptr<Texture> Engine::loadBlurredTexture(Folder folder, std::string_view name, float radius) {
    auto path = services_->files.path(folder, name);
    return path ? services_->textures->loadBlurred(*path, radius) : nullptr;
}

std::shared_ptr<audio::Sound> Engine::loadSound(Folder folder, std::string_view name, RefusedName refused) {
    auto path = services_->files.path(folder, name);
    if (!path && refused == RefusedName::Nothing) return nullptr;
    return services_->audio->loadSound(path ? *path : std::filesystem::path());
}

std::shared_ptr<audio::Sound> Engine::loadStream(Folder folder, std::string_view name, RefusedName refused) {
    auto path = services_->files.path(folder, name);
    if (!path && refused == RefusedName::Nothing) return nullptr;
    return services_->audio->loadStream(path ? *path : std::filesystem::path());
}

std::optional<std::string> Engine::readText(Folder folder, std::string_view name) {
    return services_->files.read(folder, name);
}

void Engine::quit(int exitCode) {
    quitting_ = true;
    exitCode_ = exitCode;
}

void Engine::raiseSystemEvent(SystemEvent event) {
    log::debug("runtime", std::string("system event ") + std::string(name(event)));
    Services& s = *services_;
    if (event == SystemEvent::Exit) exitRaised_ = true;
    if (event == SystemEvent::Suspend) suspended_ = true;
    if (event == SystemEvent::Resume) suspended_ = false;
    if (event == SystemEvent::Suspend) s.audio->pauseAll();
    systemEvents_.dispatch(event, [&](auto&& call) { s.errors.guard("system", call); });
    if (event == SystemEvent::Resume) s.audio->resumeAll();
}

void Engine::injectTouch(TouchPhase phase, Vec2 at, int touchId) {
    if (phase == TouchPhase::Began) touches_[touchId].start = at;
    auto held = touches_.find(touchId);
    TouchEvent event{phase, at, held != touches_.end() ? held->second.start : at, touchId, services_->clock.nowMs()};
    if (held != touches_.end()) held->second.last = at;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touches_.erase(touchId);
    services_->stage->dispatchTouch(event);
}

void Engine::injectWheel(Vec2 at, float steps) {
    if (!std::isfinite(steps) || steps == 0) return;
    WheelEvent event{at, steps};
    wheel_.dispatchUntilConsumed(event, [&](auto&& call) { return services_->errors.guardValue("wheel", false, call); });
}

void Engine::injectKey(const std::string& keyName, KeyPhase phase) {
    KeyEvent event{keyName, phase};
    bool failed = false;
    bool consumed = keys_.dispatchUntilConsumed(event, [&](auto&& call) {
        bool finished = false;
        bool taken = services_->errors.guardValue("key", false, [&] {
            bool result = call();
            finished = true;
            return result;
        });
        failed = failed || !finished;
        return taken;
    });
    // The platform's own handling of a back key nobody took: the app is left, as on
    // Android. A handler that failed may have meant to take it, so the app stays.
    if (!consumed && !failed && keyName == "back" && phase == KeyPhase::Down) {
        log::debug("app", "back key not handled: leaving the app");
        quit(0);
    }
}

int Engine::run() {
    raiseSystemEvent(SystemEvent::Start);
    while (!quitting_) frame();
    if (!exitRaised_) raiseSystemEvent(SystemEvent::Exit);
    return exitCode_;
}

void Engine::runOnHost(std::function<void(int exitCode)> finished) {
    raiseSystemEvent(SystemEvent::Start);
    platform::runFrames(
        [this] {
            if (quitting_) return false;
            frame();
            return !quitting_;
        },
        [this, finished = std::move(finished)] {
            if (!exitRaised_) raiseSystemEvent(SystemEvent::Exit);
            finished(exitCode_);
        });
}

void Engine::frame() {
    Services& s = *services_;
    auto frameStart = std::chrono::steady_clock::now();
    s.clock.advanceFrame();
    if (headless()) {
        pollQuitRequest();
    } else {
        pollPlatformEvents();
    }
    if (scriptHost_) scriptHost_->runner().frame();
    FrameEvent event{s.clock.nowMs(), s.clock.frameCount()};
    frames_.dispatch(event, [&](auto&& call) { s.errors.guard("frame", call); });
    s.timers->update();
    s.transitions->update();
    s.physics->step(Clock::kFrameMs);
    s.http->poll();
    s.audio->poll();
    s.native->poll();
    // On the virtual clock the disk takes no time, as every frame takes exactly one
    // period: what this frame handed the writer is on disk before the next frame, so a
    // scripted run sees the same files at the same moments every time.
    s.errors.guard("files", [&] {
        if (s.clock.mode() == ClockMode::Virtual) {
            s.writer.flush();
        } else {
            s.writer.deliver();
        }
    });
    s.stage->root().advanceAnimation(s.clock.nowMs());
    bool presented = !headless() && presentIfChanged();
    s.stage->flush();
    if (!headless() && !platform::hostPacesFrames()) waitForWork(frameStart, presented);
}

bool Engine::presentIfChanged() {
    Services& s = *services_;
    std::uint64_t fingerprint = fingerprintStage(*s.stage, *s.textures, background, s.clock.nowMs());
    if (!mustPresent_ && shownFingerprint_ == fingerprint) return false;
    render();
    shownFingerprint_ = fingerprint;
    mustPresent_ = false;
    return true;
}

void Engine::waitForWork(std::chrono::steady_clock::time_point frameStart, bool presented) {
    using namespace std::chrono;
    Services& s = *services_;
    // Frames that showed a change are likely followed by more (a drag, a fling, a
    // body settling): keep the frame pace for a moment after the last one.
    constexpr int kSettleFrames = 30;
    // Sound completions and other polled work are never later than this.
    constexpr double kLongestIdleMs = 100;
    quietFrames_ = presented ? 0 : quietFrames_ + 1;
    bool wantsFrames = frames_.size() > 0 || s.transitions->count() > 0 || s.http->inFlight() > 0 ||
                       (scriptHost_ && !scriptHost_->runner().finished()) || quietFrames_ < kSettleFrames ||
                       s.heldEvent.has_value();
    auto until = frameStart + microseconds(16667);
    if (!wantsFrames) {
        double waitMs = kLongestIdleMs;
        if (auto due = s.timers->nextDueMs()) waitMs = std::clamp(*due - s.clock.nowMs(), 0.0, kLongestIdleMs);
        until = std::max(until, steady_clock::now() + microseconds(static_cast<std::int64_t>(std::ceil(waitMs * 1000))));
    }
    // Waiting on the event queue instead of sleeping answers a touch at once.
    auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
    if (left > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(left));
}

void Engine::render() {
    Services& s = *services_;
    renderStage(*s.stage, *s.textures, background, s.clock.nowMs());
    SDL_RenderPresent(s.renderer);
}

void Engine::pollQuitRequest() {
    // SDL turns SIGINT and SIGTERM into a quit event; nothing else is wanted headless.
    SDL_PumpEvents();
    bool requested = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (requested) closeBySystem();
}

void Engine::closeBySystem() {
    if (quitting_) return;
    log::info("runtime", "closed by the system (window or signal)");
    // As a phone does before it ends an app: the app goes to the background first,
    // which is where it saves; run() raises the exit event after the last frame.
    if (!suspended_) raiseSystemEvent(SystemEvent::Suspend);
    quit(0);
}

struct Engine::PlatformEvent {
    SDL_Event sdl;
};

void Engine::pollPlatformEvents() {
    std::vector<int> begun;  // touches that began in this frame's events
    // A touch that begins and ends between two frames (a quick click, a light tap) would
    // be over before any frame ran on it: no physics step would see its probe. Its end
    // waits for the next frame, as a script's tap does, and later events wait behind it.
    auto endsATouchBegunNow = [&](const SDL_Event& e) {
        auto began = [&](int id) { return std::find(begun.begin(), begun.end(), id) != begun.end(); };
        if (e.type == SDL_MOUSEBUTTONUP && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            return mouseDown_ && began(0);
        }
        if (e.type == SDL_FINGERUP && e.tfinger.touchId != SDL_MOUSE_TOUCHID) {
            auto id = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId});
            return id && began(*id);
        }
        return false;
    };
    std::optional<SDL_Event>& held = services_->heldEvent;
    PlatformEvent e;
    if (held) {
        e.sdl = *held;
        held.reset();
        handlePlatformEvent(e, begun);
    }
    while (SDL_PollEvent(&e.sdl)) {
        if (endsATouchBegunNow(e.sdl)) {
            held = e.sdl;
            break;
        }
        handlePlatformEvent(e, begun);
    }
}

Vec2 Engine::windowToContent(int px, int py) const {
    Services& s = *services_;
    int ww = 1, wh = 1;
    if (s.window) SDL_GetWindowSize(s.window, &ww, &wh);
    return Vec2{static_cast<float>(px) * s.content.width / static_cast<float>(std::max(ww, 1)),
                static_cast<float>(py) * s.content.height / static_cast<float>(std::max(wh, 1))};
}

void Engine::handlePlatformEvent(const PlatformEvent& event, std::vector<int>& begun) {
    Services& s = *services_;
    const SDL_Event& e = event.sdl;
    auto toContent = [this](int px, int py) { return windowToContent(px, py); };
    switch (e.type) {
        case SDL_QUIT:
            closeBySystem();
            break;
        // A touch screen's fingers come as finger events; SDL's mouse copies of them
        // would be a second touch 0.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = true;
                injectTouch(TouchPhase::Began, toContent(e.button.x, e.button.y));
                begun.push_back(0);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (mouseDown_) injectTouch(TouchPhase::Moved, toContent(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                injectTouch(TouchPhase::Ended, toContent(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float steps = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
#if SDL_VERSION_ATLEAST(2, 26, 0)
            const int mx = e.wheel.mouseX, my = e.wheel.mouseY;  // where the cursor was at the turn
#else
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
#endif
            injectWheel(toContent(mx, my), steps);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL's finger copies of the mouse: the mouse is touch 0 already.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger positions are fractions of the window.
            Vec2 at{e.tfinger.x * s.content.width, e.tfinger.y * s.content.height};
            FingerIds::Key key{e.tfinger.touchId, e.tfinger.fingerId};
            std::optional<int> id = e.type == SDL_FINGERDOWN ? fingers_.down(key)
                                    : e.type == SDL_FINGERUP ? fingers_.up(key)
                                                             : fingers_.find(key);
            // A repeated down, or a finger that went down before the window saw it.
            if (!id) break;
            auto phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
            injectTouch(phase, at, *id);
            if (phase == TouchPhase::Began) begun.push_back(*id);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) {
                injectKey(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            cancelFingers();
            raiseSystemEvent(SystemEvent::Suspend);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            raiseSystemEvent(SystemEvent::Resume);
            break;
        case SDL_WINDOWEVENT:
            // On the desktop, minimising stands for the app going to the background.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                cancelFingers();
                raiseSystemEvent(SystemEvent::Suspend);
            }
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) raiseSystemEvent(SystemEvent::Resume);
            // The window system may have thrown the shown pixels away.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                mustPresent_ = true;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            mustPresent_ = true;
            break;
        default:
            break;
    }
}

void Engine::cancelFingers() {
    // A finger held while the app leaves the screen never reports its lifting: end it
    // now, so that nothing waits for it (a stroke, a pinch, a focused object).
    for (int id : fingers_.releaseAll()) {
        auto held = touches_.find(id);
        injectTouch(TouchPhase::Cancelled, held != touches_.end() ? held->second.last : Vec2{}, id);
    }
}

bool Engine::saveScreenshot(const std::filesystem::path& file) {
    Services& s = *services_;
    beforeScreenshot_.dispatch(FrameEvent{s.clock.nowMs(), s.clock.frameCount()},
                               [&](auto&& call) { s.errors.guard("screenshot", call); });
    return screenshotToPng(*s.stage, *s.textures, background, s.clock.nowMs(), file);
}

void Engine::setStreamedStateGlobal(std::string key, StreamedGlobal write) {
    if (write) {
        streamedGlobals_[std::move(key)] = std::move(write);
    } else {
        streamedGlobals_.erase(key);
    }
}

bool Engine::writeStateFile(const std::filesystem::path& file) {
    nlohmann::json dump = stateDump();
    // Each streamed global holds a mark in the tree's text, where the writer prints it.
    auto mark = [](const std::string& key) { return "\\u0001streamed " + key + "\\u0001"; };
    nlohmann::json& globals = dump["globals"];
    for (const auto& [key, write] : streamedGlobals_) {
        if (globals.is_object()) globals[key] = "\x01streamed " + key + "\x01";
    }
    const std::string text = dump.dump(2);
    dump = nullptr;
    // Into a new folder as readily as a screenshot.
    std::error_code ignored;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        std::size_t at = 0;
        while (true) {
            // The earliest mark still ahead.
            std::size_t next = std::string::npos;
            const StreamedGlobal* write = nullptr;
            std::size_t length = 0;
            for (const auto& [key, writer] : streamedGlobals_) {
                const std::string quoted = "\"" + mark(key) + "\"";
                std::size_t found = text.find(quoted, at);
                if (found < next) {
                    next = found;
                    write = &writer;
                    length = quoted.size();
                }
            }
            if (next == std::string::npos) break;
            out.write(text.data() + at, static_cast<std::streamsize>(next - at));
            const std::size_t lineStart = text.rfind('\n', next);
            const std::size_t lineFrom = lineStart == std::string::npos ? 0 : lineStart + 1;
            const int indent = static_cast<int>(text.find_first_not_of(' ', lineFrom) - lineFrom);
            errors().guard("state", [&] { (*write)(out, indent); });
            at = next + length;
        }
        out.write(text.data() + at, static_cast<std::streamsize>(text.size() - at));
        out << '\n';
        if (!out.flush()) {
            log::warning("runtime", "cannot write the state dump " + file.string());
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::filesystem::rename(partial, file, ignored);
    if (ignored) {
        log::warning("runtime", "cannot write the state dump " + file.string() + ": " + ignored.message());
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return true;
}

nlohmann::json Engine::stateDump() {
    Services& s = *services_;
    nlohmann::json out;
    out["scene"] = s.scenes->currentName().empty() ? nlohmann::json(nullptr) : nlohmann::json(s.scenes->currentName());
    auto overlay = s.scenes->overlayName();
    out["overlay"] = overlay ? nlohmann::json(*overlay) : nlohmann::json(nullptr);
    out["content"] = {{"width", s.content.width}, {"height", s.content.height}};
    // The globals are the app's values, some kept as read from a file: printing them
    // must not recurse as deep as such a value goes.
    out["globals"] = stateGlobals_ ? depthLimitedCopy(s.errors.guardValue("state", nlohmann::json::object(), stateGlobals_),
                                                      kStateDumpDepth)
                                   : nlohmann::json::object();
    nlohmann::json display;
    s.stage->describe(display);
    out["display"] = std::move(display);
    return out;
}

}  // namespace engine
