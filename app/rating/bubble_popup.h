#pragma once
// A character that slides up into the bottom-right corner with a speech bubble
// holding a text and two buttons, over an optional dark box that swallows every
// other touch. The rating prompt and the ad-consent prompt are both made of it and
// differ only in the definition they hand over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/scoped.h"
#include "engine/audio/audio.h"
#include "engine/core/id.h"
#include "engine/core/types.h"
#include "engine/display/object.h"
#include "engine/display/text.h"

namespace engine {
class Engine;
}

namespace app {

class BubblePopup;

struct PopupButton {
    std::string label;
    engine::Color fill = engine::Color::white();
    engine::Color labelColor{0, 0, 0, 1};
    float labelSize = 13;  ///< content units
    std::function<void(BubblePopup&)> onPress;
};

struct BubblePopupDef {
    std::string sheet;  ///< resource path of a two-frame sheet, frames side by side
    float frameWidth = 256;
    float frameHeight = 242;
    std::string sound;  ///< resource path; played on the first free channel from 2 when it comes in
    float bubbleWidth = 371.025f;
    float bubbleHeight = 118.575f;
    /// The bubble's right edge stands this share of the character's shown width left of the screen edge.
    float bubbleRightOfCharacter = 0.9f;
    /// The bubble's bottom edge stands this share of the character's shown height above the screen bottom.
    float bubbleAboveBottom = 0.45f;
    std::string text;
    engine::TextAlign align = engine::TextAlign::Center;
    PopupButton right;  ///< yes / agree
    PopupButton left;   ///< no / learn more
    double inDelayMs = 100, inMs = 700, growMs = 200;  ///< bringing in: slide up, then the bubble grows
    double shrinkMs = 300, outMs = 300;                ///< taking out: the bubble shrinks, then a slide down
    /// Runs as the popup starts going out; `skipTracking` as passed to show().
    std::function<void(bool skipTracking)> onTakeOut;
    /// Runs when cancel() finds the bubble on screen.
    std::function<void()> onCancelWhileShown;
    /// When set, replaces the bubble on portrait screens; the close callback follows at once.
    std::function<void()> portrait;
};

class BubblePopup : public engine::Group {
public:
    enum class Phase { Out, ComingIn, In, GoingOut };

    /// `engine` is borrowed and outlives the popup.
    BubblePopup(engine::Engine& engine, BubblePopupDef def);
    ~BubblePopup() override;

    /// Brings the popup in (true) or takes it out; ignored while it is moving.
    void show(bool show, bool skipTracking = false);
    void setOnCloseCallback(std::function<void()> callback) { onClose_ = std::move(callback); }
    /// Dims `parent` behind the popup (75 % black over 250 ms) and swallows its touches.
    void showDarkBox(engine::Group& parent);
    /// Fades the dimming out over 250 ms, removes it, then runs `callback`.
    void hideDarkBox(std::function<void()> callback);
    /// Stops every transition and the sound (the scene is going away).
    void cancel();

    Phase phase() const { return phase_; }
    bool bubbleShown() const;
    /// The buttons, for tests and the state dump ("popupRightButton", "popupLeftButton").
    engine::DisplayObject* rightButton() const { return right_.get(); }
    engine::DisplayObject* leftButton() const { return left_.get(); }

private:
    engine::ObjectRef makeButton(engine::Group& into, const PopupButton& look, float x, float y, bool isRight);
    void track(engine::TransitionId id);

    engine::Engine& engine_;
    BubblePopupDef def_;
    Phase phase_ = Phase::Out;
    float restingY_ = 0;
    engine::ObjectRef bubble_, right_, left_, darkBox_;
    std::function<void()> onClose_;
    engine::audio::SoundHandle sound_;
    int soundChannel_ = 0;
    std::vector<engine::ScopedTransition> transitions_;
    /// Cleared on destruction: sound completions may arrive after the popup is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app

// Why a display group subclass: the scene owns it like any other child and it goes
// away with the scene; everything it starts (transitions, the sound) either holds
// it weakly or is stopped by cancel(). The close callback is handed over, not
// returned, so a scene goes on when the popup has really gone.
//
//     auto& popup = scene.view().insert(std::make_unique<BubblePopup>(engine, def));
//     popup.setOnCloseCallback([&] { popup.hideDarkBox([] { slidePromoIn(); }); });
//     popup.showDarkBox(scene.view());
//     popup.show(true);
