/*
 * Creates scenes from registered factories on first use and moves them through their lifecycle
 * events, with an optional animated change between two of them. gotoScene raises the will-events,
 * hands both views to runEffect and parks the rest of the change in change_; completeChange picks
 * it up when the effect ends and raises the did-events. Overlays take a similar path through
 * showOverlay and hideOverlay, but are destroyed once hidden. Scene events run through guarded,
 * whose depth counter tells these calls to queue themselves while an event is running, and
 * runQueued replays them later.
 */
#include "engine/scene/scene.h"

#include "engine/anim/transitions.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/display/stage.h"

namespace engine {

namespace {
class SceneView : public Group {
public:
    std::string_view typeName() const override { return "scene"; }
};
}  // namespace

SceneManager::SceneManager(Stage& stage, Group& layer, Transitions& transitions, UnhandledErrors& errors)
    : stage_(stage), layer_(layer), transitions_(transitions), errors_(errors) {
    // The overlay group becomes a sibling directly after the scene layer, so bringing a scene to
    // the front inside its layer cannot cover an overlay.
    auto& parent = layer_.parent() ? *layer_.parent() : stage_.root();
    auto overlay = std::make_unique<Group>();
    overlay->name = "overlays";
    overlayLayer_ = overlay.get();
    parent.insertAt(parent.indexOf(layer_) + 1, std::move(overlay));
}

SceneManager::~SceneManager() = default;

// Registering a name again replaces the factory for later creations; a scene that already exists
// stays as it is.
void SceneManager::registerScene(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

Scene* SceneManager::scene(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.get();
}

std::optional<std::string> SceneManager::overlayName() const {
    if (overlay_.empty()) return std::nullopt;
    return overlay_;
}

// The depth counts nested events, so an event raised inside another does not open the queue when
// it ends.
void SceneManager::guarded(const char* what, const std::function<void()>& event) {
    ++dispatchDepth_;
    errors_.guard(what, event);
    --dispatchDepth_;
}

void SceneManager::runQueued() {
    while (dispatchDepth_ == 0 && !queued_.empty()) {
        // The call leaves the queue before it runs, because it may queue more calls or enter
        // runQueued itself.
        auto next = std::move(queued_.front());
        queued_.erase(queued_.begin());
        next();
    }
}

// `params` reach create() only on the first use of a name; an existing scene is returned
// untouched.
Scene& SceneManager::ensureCreated(const std::string& name, const SceneParams& params) {
    if (auto* existing = scene(name)) return *existing;
    auto factory = factories_.find(name);
    if (factory == factories_.end()) throw ProgrammingError("no scene registered as \"" + name + "\"");
    std::unique_ptr<Scene> created = factory->second();
    Scene& s = *created;
    s.name_ = name;
    auto& view = layer_.insert(std::make_unique<SceneView>());
    view.name = name;
    view.anchorX = view.anchorY = 0;
    view.visible = false;
    s.view_ = &view;
    // Stored before create() runs, so that scene(name) already finds it from inside that event.
    scenes_[name] = std::move(created);
    guarded("scene", [&] { s.create(params); });
    return s;
}

void SceneManager::gotoScene(const std::string& name, SceneChange change) {
    // A change asked for from inside a scene event waits until that event is over.
    if (dispatchDepth_ > 0) {
        queued_.push_back([this, name, change] { gotoScene(name, change); });
        return;
    }
    // One asked for while another still runs its effect ends that effect first, so
    // that the events of two changes never interleave.
    finishChange();
    if (name == current_) {
        log::debug("scene", "already showing " + name);
        return;
    }
    // Comes before current_ changes, so an unregistered name throws while the old scene is still
    // the current one.
    Scene& incoming = ensureCreated(name, change.params);
    Scene* outgoing = scene(current_);
    previous_ = current_;
    current_ = name;
    // By now currentName() gives the new scene, and previousName() the one being told to hide.
    if (outgoing) guarded("scene", [&] { outgoing->willHide(); });
    incoming.view().toFront();
    incoming.view().visible = true;
    guarded("scene", [&] { incoming.willShow(change.params); });
    std::string incomingName = name;
    std::string outgoingName = outgoing ? outgoing->sceneName() : std::string();
    SceneParams params = change.params;
    // The closure keeps names instead of pointers and looks them up again, since either scene may
    // be removed while the effect runs. The old scene's didHide comes before the new one's
    // didShow.
    change_ = RunningChange{[this, incomingName, outgoingName, params] {
        if (Scene* out = scene(outgoingName); out && outgoingName != current_) {
            // Left as before the effect, ready to be shown again.
            Group& view = out->view();
            view.visible = false;
            view.x = view.y = 0;
            view.alpha = 1;
            guarded("scene", [&] { out->didHide(); });
        }
        if (Scene* in = scene(incomingName)) {
            Group& view = in->view();
            view.x = view.y = 0;
            view.alpha = 1;
            guarded("scene", [&] { in->didShow(params); });
        }
    }, {}};
    change_->effect = runEffect(incoming.view(), outgoing ? &outgoing->view() : nullptr, change.effect,
                                change.timeMs, [this] { completeChange(); });
    // Without transitions nothing would ever call back, so the change is completed here.
    if (change_->effect.empty()) completeChange();
    runQueued();
}

void SceneManager::completeChange() {
    if (!change_) return;
    // change_ is emptied before the closure runs, so changing() is false during didHide and
    // didShow, and a second call finds nothing to do.
    std::function<void()> finish = std::move(change_->finish);
    change_.reset();
    finish();
    runQueued();
}

void SceneManager::finishChange() {
    if (!change_) return;
    // Its effect may also have been cancelled from outside; the change ends here either way.
    for (TransitionId id : change_->effect) transitions_.cancel(id);
    completeChange();
}

void SceneManager::showOverlay(const std::string& name, SceneChange change) {
    if (dispatchDepth_ > 0) {
        queued_.push_back([this, name, change] { showOverlay(name, change); });
        return;
    }
    // There is one overlay at a time. The old one goes without an effect and is destroyed at once,
    // so showing the same name again builds a fresh scene.
    if (!overlay_.empty()) hideOverlay();
    Scene& s = ensureCreated(name, change.params);
    // ensureCreated puts new views in the scene layer; an overlay's view has to move to the group
    // above.
    overlayLayer_->adopt(s.view());
    s.view().visible = true;
    overlay_ = name;
    guarded("scene", [&] { s.willShow(change.params); });
    SceneParams params = change.params;
    auto shown = [this, name, params] {
        if (Scene* in = scene(name)) guarded("scene", [&] { in->didShow(params); });
        runQueued();
    };
    if (runEffect(s.view(), nullptr, change.effect, change.timeMs, shown).empty()) shown();
}

void SceneManager::hideOverlay(SceneEffect effect, double timeMs) {
    if (dispatchDepth_ > 0) {
        queued_.push_back([this, effect, timeMs] { hideOverlay(effect, timeMs); });
        return;
    }
    Scene* s = scene(overlay_);
    if (!s) return;
    std::string name = overlay_;
    // Cleared before willHide, so overlayName() is already absent during the event.
    overlay_.clear();
    guarded("scene", [&] { s->willHide(); });
    auto finish = [this, name] {
        if (Scene* hidden = scene(name)) {
            guarded("scene", [&] { hidden->didHide(); });
            removeScene(name);
        }
    };
    Group& view = s->view();
    if (effect == SceneEffect::None || timeMs <= 0) {
        finish();
    } else if (effect == SceneEffect::Fade) {
        transitions_.to(view, {.to = {{"alpha", 0}}, .timeMs = timeMs, .onComplete = finish});
    } else {
        // SlideUp and FromBottom both leave downwards: with a content height of 480, y runs to
        // 480.
        transitions_.to(view, {.to = {{"y", stage_.contentHeight()}}, .timeMs = timeMs, .easing = easing::outQuad,
                               .onComplete = finish});
    }
}

void SceneManager::removeScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    // The scene leaves the map first, so lookups during destroy() no longer find it, while this
    // local pointer keeps the object alive until its view has been removed.
    std::unique_ptr<Scene> s = std::move(it->second);
    scenes_.erase(it);
    if (overlay_ == name) overlay_.clear();
    guarded("scene", [&] { s->destroy(); });
    transitions_.cancelAll(s->view());
    s->view().removeSelf();
}

void SceneManager::removeHidden() {
    // Names are gathered first because removeScene erases from the map being walked.
    std::vector<std::string> names;
    for (auto& [name, s] : scenes_) {
        if (name != current_ && name != overlay_) names.push_back(name);
    }
    for (auto& name : names) removeScene(name);
}

// `done` is attached only to the incoming view's transition. An empty result means it will not be
// called, and the caller must finish the change itself.
std::vector<TransitionId> SceneManager::runEffect(Group& incoming, Group* outgoing, SceneEffect effect, double timeMs,
                                                  std::function<void()> done) {
    float h = stage_.contentHeight();
    incoming.x = 0;
    incoming.y = 0;
    incoming.alpha = 1;
    std::vector<TransitionId> ids;
    if (effect == SceneEffect::None || timeMs <= 0) return ids;
    switch (effect) {
        case SceneEffect::Fade:
            // The old scene fades out in the first half, the new one in during the second.
            incoming.alpha = 0;
            if (outgoing) ids.push_back(transitions_.to(*outgoing, {.to = {{"alpha", 0}}, .timeMs = timeMs / 2}));
            // With timeMs 400, the old view fades from 0 to 200 ms; the new one waits 200 ms and
            // fades in until 400.
            ids.push_back(transitions_.to(incoming, {.to = {{"alpha", 1}}, .timeMs = timeMs / 2, .delayMs = timeMs / 2,
                                                     .onComplete = done}));
            break;
        case SceneEffect::SlideUp:
            // With a height of 480, the new view moves from 480 to 0 while the old one moves to
            // -480, with equal time and easing, so their edges stay together.
            incoming.y = h;
            if (outgoing) {
                ids.push_back(
                    transitions_.to(*outgoing, {.to = {{"y", -h}}, .timeMs = timeMs, .easing = easing::outQuad}));
            }
            ids.push_back(transitions_.to(incoming, {.to = {{"y", 0}}, .timeMs = timeMs, .easing = easing::outQuad,
                                                     .onComplete = done}));
            break;
        case SceneEffect::FromBottom:
            // The outgoing view stays in place and is covered by the incoming one.
            incoming.y = h;
            ids.push_back(transitions_.to(incoming, {.to = {{"y", 0}}, .timeMs = timeMs, .easing = easing::outQuad,
                                                     .onComplete = done}));
            break;
        case SceneEffect::None:
            break;
    }
    return ids;
}

}  // namespace engine
