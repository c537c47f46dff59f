/*
 * Builds a row of flags, one per supported audio language, and records the language whose flag is
 * tapped. The index of a language in the translation's list ties everything together: it sets the
 * flag's place, its marker in markers_ and the argument of choose. A tap runs through the flag's
 * touch handler to choose, which moves the marker, and on to updateLanguage, which stores and
 * saves the code and then tells the owner. The handlers hold a pointer to the selector, so it must
 * live as long as the row can be touched.
 */
#include "app/widgets/language_selector.h"

#include "app/localisation/translation.h"
#include "app/persistence/user_data.h"
#include "app/shell/global_state.h"
#include "engine/runtime/engine.h"
#include "engine/core/errors.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/sys/files.h"

namespace app {
namespace {

constexpr float FLAG_SIZE = 30;
// Measured from one flag's x to the next, so flags 30 wide stand 15 apart.
constexpr float FLAG_PITCH = 45;
constexpr float MARKER_WIDTH = 32;
constexpr float MARKER_HEIGHT = 26;

}  // namespace

LanguageSelector::LanguageSelector(engine::Engine& engine, GlobalState& state, UserData& userData,
                                   const Translation& translation)
    : engine_(engine), state_(state), userData_(userData), translation_(translation) {}

std::unique_ptr<engine::Group> LanguageSelector::build() {
    const std::vector<std::string>& languages = translation_.supportedAudioLocales();
    if (languages.empty()) throw engine::ProgrammingError("the language selector needs configured audio languages");
    // Without a recorded choice the default language is marked. A recorded code that is not in the
    // list leaves the row without a visible marker.
    const std::string selected = state_.audioLocale ? *state_.audioLocale : translation_.getDefaultAudioLocale();

    auto row = std::make_unique<engine::Group>();
    row->name = "languageSelector";
    // A second build must start from an empty list: with three languages the new markers would
    // otherwise sit at 3 to 5, while the flags go on passing 0 to 2.
    markers_.clear();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const float x = FLAG_PITCH * static_cast<float>(i);
        // Added before its flag so that it is drawn behind it.
        auto& marker = row->add<engine::RectShape>(MARKER_WIDTH, MARKER_HEIGHT);
        marker.setPosition({x, -1});
        marker.setFillColor(engine::Color::white());
        marker.visible = languages[i] == selected;
        markers_.push_back(marker.ref());

        std::shared_ptr<engine::Texture> texture =
            engine_.loadTexture(engine::Folder::Resource, "Resource/Images/Flags/" + languages[i] + ".png");
        auto& flag = row->add<engine::Image>(texture, FLAG_SIZE, FLAG_SIZE);
        flag.name = "flag_" + languages[i];
        flag.setPosition({x, 0});
        // The handler keeps a weak reference, so a flag that is gone or off the stage swallows the
        // touch without acting on it.
        engine::ObjectRef flagRef = flag.ref();
        flag.setTouchHandler([this, i, flagRef](const engine::TouchEvent& event) {
            engine::DisplayObject* self = flagRef.get();
            engine::Stage* stage = self ? self->stage() : nullptr;
            if (!stage) return true;
            if (event.phase == engine::TouchPhase::Began) {
                stage->setFocus(*self);
            } else if (event.phase == engine::TouchPhase::Ended && stage->focus() == self) {
                // The touch is let go before choose, because choose ends in the owner's callback,
                // which should not start while the flag still holds the focus.
                stage->clearFocus();
                choose(i);
            }
            return true;
        });
    }
    return row;
}

// Markers whose row has been destroyed are skipped. The index must be valid for the language list,
// since at() throws otherwise.
void LanguageSelector::choose(std::size_t index) {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        if (engine::DisplayObject* marker = markers_[i].get()) marker->visible = i == index;
    }
    updateLanguage(translation_.supportedAudioLocales().at(index));
}

// The new code is in the state before the save and before the callback, so both run with the new
// choice in place. Calling this directly leaves the markers as they are; choose is what moves
// them.
void LanguageSelector::updateLanguage(const std::string& code) {
    state_.audioLocale = code;
    userData_.save();
    if (update_) update_();
}

}  // namespace app
