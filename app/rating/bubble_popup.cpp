/*
 * Builds the character, bubble and buttons once, then moves them through four phases with chained
 * transitions. Bringing in slides the whole group up and then grows the bubble; taking out shrinks
 * the bubble, slides the group down and runs the close callback. Each step starts in the
 * completion of the one before, and the phase settles at the end of the chain, so requests and
 * taps made in between are ignored. The dark box belongs to the caller's group and fades
 * independently of the phase.
 */
#include "app/rating/bubble_popup.h"

#include <algorithm>

#include "engine/anim/easing.h"
#include "engine/anim/transitions.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/runtime/engine.h"
#include "engine/sys/files.h"

namespace app {
namespace {

constexpr const char* kBubbleImage = "Resource/Images/Buttons/bubble.png";
// Must exceed the character's shown height for it to clear the bottom edge: the default frame
// shows 242 × 0.5 = 121 units. The bubble reaches higher but is hidden while the group is down
// here.
constexpr float kOutOfSight = 150;
constexpr float kCharacterScale = 0.5f;
constexpr float kButtonWidth = 100, kButtonHeight = 25;

std::shared_ptr<engine::Texture> texture(engine::Engine& engine, const std::string& name) {
    return engine.loadTexture(engine::Folder::Resource, name);
}

}  // namespace

BubblePopup::BubblePopup(engine::Engine& engine, BubblePopupDef def) : engine_(engine), def_(std::move(def)) {
    name = "bubblePopup";
    const engine::ContentSize content = engine_.content();
    y = restingY_ + kOutOfSight;

    auto sheetTexture = texture(engine_, def_.sheet);
    engine::SpriteSequence sequence{.start = 1, .count = 2, .timeMs = 600, .loopCount = 0};
    // Without the sheet the popup still works, just with no character; the bubble's place is
    // computed from the definition, not from the sprite.
    if (sheetTexture) {
        auto sheet = std::make_shared<engine::ImageSheet>(
            sheetTexture,
            engine::ImageSheetDef{.frames = {{.rect = {0, 0, def_.frameWidth, def_.frameHeight}},
                                             {.rect = {def_.frameWidth, 0, 2 * def_.frameWidth, def_.frameHeight}}},
                                  .sheetContentWidth = 2 * def_.frameWidth,
                                  .sheetContentHeight = def_.frameHeight});
        auto& character = add<engine::Sprite>(sheet, sequence);
        character.name = "popupCharacter";
        // Anchoring at the bottom-right corner keeps the character in the screen corner whatever
        // its scale.
        character.setAnchor(1, 1);
        character.setPosition({content.width, content.height});
        character.setScale(kCharacterScale);
        character.play();
    }
    const float shownWidth = def_.frameWidth * kCharacterScale;
    const float shownHeight = def_.frameHeight * kCharacterScale;

    auto& bubble = add<engine::Group>();
    bubble.name = "popupBubble";
    bubble.visible = false;
    // With the defaults the shown character is 128 × 121, so the bubble's corner lies 0.9 × 128 =
    // 115.2 units from the right edge and 0.45 × 121 = 54.45 above the bottom.
    bubble.setPosition({content.width - def_.bubbleRightOfCharacter * shownWidth,
                        content.height - def_.bubbleAboveBottom * shownHeight});
    bubble_ = bubble.ref();
    // Children sit left of and above the bubble's origin, its bottom-right corner,
    // so that growing and shrinking happen about that corner, next to the character.
    auto& image = bubble.add<engine::Image>(texture(engine_, kBubbleImage), def_.bubbleWidth, def_.bubbleHeight);
    image.setAnchor(1, 1);
    // Both are negative because the origin is the bottom-right corner. At the default height of
    // 118.575 the text is placed at y = -75.9 and the buttons at y = -30.8.
    const float left = -def_.bubbleWidth, top = -def_.bubbleHeight;
    const float textWidth = def_.bubbleWidth * 0.74f;
    auto& text = bubble.add<engine::Text>(engine_.fonts(), engine::TextDef{.text = def_.text,
                                                                            .font = "KGCorneroftheSky",
                                                                            .size = 10,
                                                                            .align = def_.align,
                                                                            .width = textWidth,
                                                                            .color = {0, 0, 0, 1}});
    text.name = "popupText";
    text.setPosition({left + def_.bubbleWidth / 2, top + def_.bubbleHeight * 0.36f});
    const float buttonsY = top + def_.bubbleHeight * 0.74f;
    const float centre = left + def_.bubbleWidth / 2;
    // Each button centre lies 100 / 2 + 6 = 56 units from the middle, leaving a gap of 12 between
    // the two.
    right_ = makeButton(bubble, def_.right, centre + kButtonWidth / 2 + 6, buttonsY, true);
    left_ = makeButton(bubble, def_.left, centre - kButtonWidth / 2 - 6, buttonsY, false);
}

BubblePopup::~BubblePopup() {
    *alive_ = false;
    // The flag is already false here, so a completion arriving during or after the stop leaves the
    // sound handle alone. Channel 0 means that nothing was played.
    if (soundChannel_ > 0 && engine_.audio().isPlaying(soundChannel_)) engine_.audio().stop(soundChannel_);
}

engine::ObjectRef BubblePopup::makeButton(engine::Group& into, const PopupButton& look, float bx, float by,
                                          bool isRight) {
    auto& button = into.add<engine::Group>();
    button.name = isRight ? "popupRightButton" : "popupLeftButton";
    button.setPosition({bx, by});
    auto& frame = button.add<engine::RectShape>(kButtonWidth, kButtonHeight, 4);
    frame.setFillColor(look.fill);
    frame.setStrokeColor({0, 0, 0, 1});
    frame.setStrokeWidth(1);
    auto& label = button.add<engine::EmbossedText>(
        engine_.fonts(),
        engine::TextDef{.text = look.label, .size = look.labelSize, .align = engine::TextAlign::Center,
                        .color = look.labelColor},
        engine::Color{1, 1, 1, 0.6f}, engine::Color{0, 0, 0, 0.3f});
    label.name = "popupButtonLabel";
    engine::ObjectRef self = button.ref();
    // The handler looks its button up through the reference and reads the press callback from
    // def_, because `look` is just a parameter of this call.
    button.setTouchHandler([this, self, isRight](const engine::TouchEvent& e) {
        engine::DisplayObject* me = self.get();
        // Touches in other phases are consumed without effect, so once a press has started taking
        // the popup out, a second tap cannot fire the callback again.
        if (!me || phase_ != Phase::In) return true;
        engine::Stage& stage = engine_.stage();
        if (e.phase == engine::TouchPhase::Began) {
            // Focus is taken per touch id, so the release can be judged here even when the finger
            // has slid off the button.
            stage.setFocus(*me, e.id);
        } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
            // Read before the focus is cleared, since the press decision below depends on it. A
            // press needs a touch that began here and ended inside; a cancelled one just gives the
            // focus back.
            const bool hadFocus = stage.focus(e.id) == me;
            if (hadFocus) stage.clearFocus(e.id);
            const bool inside = me->contentBounds().contains(e.position);
            if (hadFocus && inside && e.phase == engine::TouchPhase::Ended) {
                const PopupButton& pressed = isRight ? def_.right : def_.left;
                if (pressed.onPress) pressed.onPress(*this);
            }
        }
        return true;
    });
    return button.ref();
}

bool BubblePopup::bubbleShown() const {
    auto* bubble = bubble_.get();
    // True from the start of growing to the end of shrinking, which is a longer span than
    // Phase::In.
    return bubble && bubble->visible;
}

void BubblePopup::track(engine::TransitionId id) {
    // Finished transitions are dropped before the new one is added, so the list does not grow with
    // repeated showings.
    std::erase_if(transitions_, [this](const engine::ScopedTransition& t) { return !engine_.transitions().running(t.id()); });
    transitions_.emplace_back(engine_.transitions(), id);
}

void BubblePopup::show(bool bringIn, bool skipTracking) {
    const engine::ContentSize content = engine_.content();
    // Checked before the phase and for both directions, so on a portrait screen taking out also
    // ends here. A square screen does not count as portrait.
    if (def_.portrait && content.height > content.width) {
        def_.portrait();
        if (onClose_) onClose_();
        return;
    }
    if (phase_ == Phase::ComingIn || phase_ == Phase::GoingOut) return;
    engine::Transitions& transitions = engine_.transitions();
    auto* bubble = bubble_.get();
    if (bringIn) {
        if (phase_ != Phase::Out || !bubble) return;
        // Set before anything starts, so a second request made meanwhile is refused.
        phase_ = Phase::ComingIn;
        if (!sound_) sound_ = engine_.loadSound(engine::Folder::Resource, def_.sound, engine::RefusedName::Nothing);
        if (sound_) {
            std::weak_ptr<bool> alive = alive_;
            soundChannel_ = engine_.audio().play(sound_, {.firstFreeFrom = 2, .onComplete = [this, alive](bool) {
                // The lock fails once the popup is gone, and the flag covers the time while it is
                // being destroyed; `this` may be used only after both checks.
                if (auto a = alive.lock(); a && *a) engine_.audio().release(sound_);
            }});
        }
        // With the default times the slide waits 100 ms and takes 700, and growing takes 200, so
        // the buttons respond about 1000 ms after the call.
        track(transitions.to(*this, {.to = {{"y", restingY_}}, .timeMs = def_.inMs, .delayMs = def_.inDelayMs,
                                     .easing = engine::easing::outBack, .onComplete = [this] {
            auto* b = bubble_.get();
            if (!b) return;
            // Shrunk before it becomes visible, so it is not drawn at full size for a moment.
            b->setScale(0.1f);
            b->visible = true;
            track(engine_.transitions().to(*b, {.to = {{"xScale", 1.0f}, {"yScale", 1.0f}}, .timeMs = def_.growMs,
                                                .easing = engine::easing::outBack,
                                                .onComplete = [this] { phase_ = Phase::In; }}));
        }}));
        return;
    }
    if (phase_ != Phase::In || !bubble) return;
    // Changed before the callback runs, so a nested show() from within onTakeOut returns early and
    // the callback runs once per taking out.
    phase_ = Phase::GoingOut;
    if (def_.onTakeOut) def_.onTakeOut(skipTracking);
    track(transitions.to(*bubble, {.to = {{"xScale", 0.1f}, {"yScale", 0.1f}}, .timeMs = def_.shrinkMs,
                                   .easing = engine::easing::inBack, .onComplete = [this] {
        if (auto* b = bubble_.get()) b->visible = false;
        // Ends at y = 150, where the constructor placed the group, so it can be brought in again
        // from the same spot.
        track(engine_.transitions().to(*this, {.to = {{"y", kOutOfSight}}, .timeMs = def_.outMs,
                                               .easing = engine::easing::inBack, .onComplete = [this] {
            // Set before the close callback, which may therefore call show(true) straight away.
            phase_ = Phase::Out;
            if (onClose_) {
                auto close = onClose_;  // the callback may replace itself
                close();
            }
        }}));
    }}));
}

void BubblePopup::showDarkBox(engine::Group& parent) {
    const engine::ContentSize content = engine_.content();
    auto& box = parent.add<engine::RectShape>(content.width, content.height);
    box.name = "darkBox";
    box.setAnchor(0, 0);
    box.setFillColor({0, 0, 0, 1});
    box.alpha = 0;
    box.hitTestable = true;  // swallows touches while it fades in, too
    box.setTouchHandler([](const engine::TouchEvent&) { return true; });
    darkBox_ = box.ref();
    // The box was added last and would cover the popup and swallow the touches meant for its
    // buttons. Raising the popup puts it back above the box when both share the same parent.
    toFront();
    engine_.transitions().to(box, {.to = {{"alpha", 0.75f}}, .timeMs = 250, .easing = engine::easing::outQuad});
}

void BubblePopup::hideDarkBox(std::function<void()> callback) {
    auto* box = darkBox_.get();
    // With no box to fade the callback runs at once, so a caller that continues from it is not
    // left waiting.
    if (!box) {
        if (callback) callback();
        return;
    }
    // The completion captures this copy and the callback but not the popup, so it can finish after
    // the popup is gone. The callback runs even if the box was removed in the meantime.
    engine::ObjectRef ref = darkBox_;
    engine_.transitions().to(*box, {.to = {{"alpha", 0.0f}}, .timeMs = 250, .easing = engine::easing::outQuad,
                                    .onComplete = [ref, callback] {
        if (auto* b = ref.get()) b->removeSelf();
        if (callback) callback();
    }});
}

void BubblePopup::cancel() {
    // Also runs when the bubble is still growing or already shrinking, since it goes by visibility
    // and not by phase.
    if (bubbleShown() && def_.onCancelWhileShown) def_.onCancelWhileShown();
    transitions_.clear();
    engine_.transitions().cancelAll(*this);
    if (auto* b = bubble_.get()) engine_.transitions().cancelAll(*b);
    if (soundChannel_ > 0 && engine_.audio().isPlaying(soundChannel_)) engine_.audio().stop(soundChannel_);
    if (sound_) engine_.audio().release(sound_);
    // Forgetting the channel keeps the destructor from stopping whatever sound may be using it by
    // then.
    soundChannel_ = 0;
}

}  // namespace app
