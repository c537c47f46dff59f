#pragma once
// The ad-consent prompt of the menu: the unicorn with a bubble holding the consent
// message, an agree button and a learn-more button. Agree records level 1 and starts
// the ads; learn more opens the data-policy page and leaves the prompt in place.
// There is no decline: the prompt returns on every menu visit until agreed.

#include <memory>

#include "app/rating/bubble_popup.h"

namespace engine {
class Engine;
}

namespace app {

class App;

/// Makes the prompt; the menu inserts it into its view and keeps it in `adPrompt`.
std::unique_ptr<BubblePopup> createConsentPopup(engine::Engine& engine, App& app);

/// True when the menu must show the prompt on this entry: the ad configuration is
/// enabled, consent is missing and the app is online; never in the kids-safe build.
bool consentPromptDue(App& app);

/// The menu's whole use of the prompt on entry: when due, dims `view`, shows the prompt
/// and runs `then` once it has gone; otherwise false and nothing happens.
bool showConsentPromptIfDue(engine::Engine& engine, App& app, engine::Group& view, std::function<void()> then);

}  // namespace app
