#pragma once
// Scenes and the scene manager. A scene owns one display group (its view) and gets
// named lifecycle events: create, will-show, did-show, will-hide, did-hide, destroy.
// Scenes stay alive, hidden, after the manager leaves them, until removeHidden().
// Overlays are scenes shown above the current one.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/transitions.h"
#include "engine/display/object.h"

namespace engine {

class Stage;
class Transitions;
class UnhandledErrors;

/// Parameters handed to a scene's events: plain data plus an optional callback.
struct SceneParams {
    nlohmann::json data = nlohmann::json::object();
    std::function<void()> callback;
};

class Scene {
public:
    virtual ~Scene() = default;
    Group& view() { return *view_; }
    const std::string& sceneName() const { return name_; }

    virtual void create(const SceneParams& params) { (void)params; }
    virtual void willShow(const SceneParams& params) { (void)params; }
    virtual void didShow(const SceneParams& params) { (void)params; }
    virtual void willHide() {}
    virtual void didHide() {}
    virtual void destroy() {}

private:
    friend class SceneManager;
    Group* view_ = nullptr;  // owned by the manager's layer
    std::string name_;
};

enum class SceneEffect { None, Fade, SlideUp, FromBottom };

struct SceneChange {
    SceneEffect effect = SceneEffect::None;
    double timeMs = 0;
    SceneParams params;
};

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    /// Scenes are shown inside `layer`; overlays in a group above it.
    SceneManager(Stage& stage, Group& layer, Transitions& transitions, UnhandledErrors& errors);
    ~SceneManager();

    void registerScene(const std::string& name, Factory factory);
    bool isRegistered(const std::string& name) const { return factories_.contains(name); }

    /// Shows scene `name` (creating it when needed) and hides the current one. Asked
    /// for during a scene event, it waits until the event is over; asked for while an
    /// earlier change runs its effect, it ends that change first.
    void gotoScene(const std::string& name, SceneChange change = {});
    void showOverlay(const std::string& name, SceneChange change = {});
    void hideOverlay(SceneEffect effect = SceneEffect::None, double timeMs = 0);
    /// Destroys every scene but the current one (and the overlay).
    void removeHidden();
    void removeScene(const std::string& name);

    std::string currentName() const { return current_; }
    std::string previousName() const { return previous_; }
    std::optional<std::string> overlayName() const;
    Scene* scene(const std::string& name) const;
    /// True while a scene change effect is running.
    bool changing() const { return change_.has_value(); }

private:
    /// A change whose effect is running: its transitions and what ends it.
    struct RunningChange {
        std::function<void()> finish;
        std::vector<TransitionId> effect;
    };

    Scene& ensureCreated(const std::string& name, const SceneParams& params);
    /// Starts the effect; `done` when it is over. Empty when there is nothing to run.
    std::vector<TransitionId> runEffect(Group& incoming, Group* outgoing, SceneEffect effect, double timeMs,
                                        std::function<void()> done);
    void completeChange();
    void finishChange();
    void guarded(const char* what, const std::function<void()>& event);
    void runQueued();

    Stage& stage_;
    Group& layer_;
    Group* overlayLayer_;
    Transitions& transitions_;
    UnhandledErrors& errors_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::unique_ptr<Scene>> scenes_;
    std::string current_, previous_, overlay_;
    std::optional<RunningChange> change_;
    int dispatchDepth_ = 0;
    std::vector<std::function<void()>> queued_;
};

}  // namespace engine
