#pragma once
// Toasts: short messages that slide down from the top edge of the screen, stay for
// a moment and slide back. A toast lives in the app layer, above every scene, so one
// still running when its scene is left finishes and removes itself.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/display/object.h"

namespace engine {
class Engine;
}

namespace app {

class Toast : public std::enable_shared_from_this<Toast> {
public:
    /// Slides in over 500 ms and, 2000 ms after this call, starts sliding out.
    void showDialogue();
    /// Slides out over 500 ms, then removes itself.
    void hideDialogue();
    /// Stops every slide and timer it started and removes itself at once.
    void cleanUp();

    /// The toast's group while it is on screen (anchored at its bottom edge); null
    /// once it was removed.
    engine::Group* group() const;
    /// Height of the background, content units.
    float backgroundHeight() const { return height_; }

private:
    friend class ToastMessagingService;
    Toast(engine::Engine& engine, const std::string& text, bool reduceSize);
    void slideTo(float y, std::function<void()> done);

    engine::Engine& engine_;
    engine::ObjectRef group_;
    float height_ = 0;
    std::vector<engine::TransitionId> transitions_;
    std::vector<engine::TimerId> timers_;
};

class ToastMessagingService {
public:
    /// `engine` must outlive the service and its toasts.
    explicit ToastMessagingService(engine::Engine& engine) : engine_(engine) {}

    /// A toast with `text`, not yet in view. `reduceSize`: a shallower background
    /// (0.1 of the content height instead of 0.15). The toast keeps itself alive
    /// while it runs; the handle is only needed to hide or clean it up early.
    std::shared_ptr<Toast> createMessage(const std::string& text, bool reduceSize = false);

private:
    engine::Engine& engine_;
};

}  // namespace app

// Why it is shaped this way
// -------------------------
// Every slide and timer holds a shared reference to its toast, so a screen can show
// a toast and forget it; the display objects are owned by the app layer and the toast
// refers to them weakly, so a layer cleared behind its back leaves nothing dangling.
//
//     toasts.createMessage(translation.getString(TextId::ToastBack), state.reduceSize)->showDialogue();
