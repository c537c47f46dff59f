/*
 * Builds a toast's group just above the screen and moves it with transitions and a timer.
 * showDialogue() starts the slide in and the timer that calls hideDialogue(), whose slide out ends
 * by removing the group. Both slides go through slideTo(), and the group is looked up afresh
 * before each use because it may be gone.
 */
#include "app/widgets/toast.h"

#include "engine/anim/easing.h"
#include "engine/runtime/engine.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"

namespace app {
namespace {

constexpr double SLIDE_MS = 500;
constexpr double SHOWN_MS = 2000;
constexpr float TEXT_SIZE = 20;

}  // namespace

std::shared_ptr<Toast> ToastMessagingService::createMessage(const std::string& text, bool reduceSize) {
    // std::make_shared cannot reach the private constructor, hence the plain new;
    // shared_from_this() needs the shared_ptr.
    return std::shared_ptr<Toast>(new Toast(engine_, text, reduceSize));
}

Toast::Toast(engine::Engine& engine, const std::string& text, bool reduceSize) : engine_(engine) {
    const engine::ContentSize content = engine_.content();
    height_ = content.height * (reduceSize ? 0.1f : 0.15f);
    auto& group = engine_.appLayer().add<engine::Group>();
    group.name = "toast";
    // The group's origin is its bottom edge: y = 0 keeps it wholly above the screen.
    group.setPosition({content.width / 2, 0});
    auto& background = group.add<engine::RectShape>(content.width, height_);
    background.setAnchor(0.5f, 1.0f);
    background.setPosition({0, 0});
    background.setFillColor({0, 0, 0, 0.6f});
    auto& message = group.add<engine::Text>(
        engine_.fonts(), engine::TextDef{.text = text, .size = TEXT_SIZE, .align = engine::TextAlign::Center});
    message.setPosition({0, -height_ / 2});
    group_ = group.ref();
}

engine::Group* Toast::group() const {
    auto* group = group_.as<engine::Group>();
    // A group without a parent counts as removed, even if the reference still resolves.
    return group && group->parent() ? group : nullptr;
}

void Toast::slideTo(float y, std::function<void()> done) {
    engine::Group* group = this->group();
    // Here done is dropped uncalled, and with it the toast reference it holds.
    if (!group) return;
    transitions_.push_back(engine::scopedTo(
        engine_.transitions(), *group,
        {.to = {{"y", y}}, .timeMs = SLIDE_MS, .easing = engine::easing::inOutExpo, .onComplete = std::move(done)}));
}

void Toast::showDialogue() {
    auto self = shared_from_this();
    // At y = height_ the toast's top edge meets the screen's. The empty callback only keeps the
    // toast alive.
    slideTo(height_, [self] {});
    // Counted from this call, so the toast rests for 2000 - 500 = 1500 ms.
    timers_.push_back(engine::scopedAfter(engine_.timers(), SHOWN_MS, [self] { self->hideDialogue(); }));
}

void Toast::hideDialogue() {
    auto self = shared_from_this();
    slideTo(0, [self] {
        if (engine::Group* group = self->group()) group->removeSelf();
    });
}

void Toast::cleanUp() {
    // The slides and the timer may hold the last references to the toast.
    auto self = shared_from_this();
    transitions_.clear();
    timers_.clear();
    if (engine::Group* group = this->group()) group->removeSelf();
}

}  // namespace app
