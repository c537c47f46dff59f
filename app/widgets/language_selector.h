#pragma once
// A row of flags for choosing the audio language. The choice changes only the
// audio language (GlobalState::audioLocale, saved at once); the texts keep the
// language chosen at start-up.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"

namespace engine {
class Engine;
}

namespace app {

struct GlobalState;
class Translation;
class UserData;

class LanguageSelector {
public:
    /// Every reference must outlive the selector and its row.
    LanguageSelector(engine::Engine& engine, GlobalState& state, UserData& userData, const Translation& translation);

    /// The flag row for the translation's audio languages, for the owner to place:
    /// flag i (from 1) at x = 45 × (i - 1), 30 × 30, with a marker behind the selected
    /// one. Needs configured audio languages (ProgrammingError otherwise).
    std::unique_ptr<engine::Group> build();
    /// Called after every choice; set before the row can be touched.
    void setUpdateFunction(std::function<void()> update) { update_ = std::move(update); }
    /// Records `code` as the audio language, saves the user data, calls the update function.
    void updateLanguage(const std::string& code);

private:
    void choose(std::size_t index);

    engine::Engine& engine_;
    GlobalState& state_;
    UserData& userData_;
    const Translation& translation_;
    std::function<void()> update_;
    std::vector<engine::ObjectRef> markers_;
};

}  // namespace app

// Why it is shaped this way
// -------------------------
// The selector keeps weak references to its markers only; the row belongs to the
// owner's display tree, so a scene that goes away takes the row with it.
//
//     LanguageSelector selector(engine, state, userData, translation);
//     selector.setUpdateFunction([] {});
//     auto& row = view.insert(selector.build());
//     row.setPosition({contentWidth / 2 - row.width() / 2, 17.5f});
