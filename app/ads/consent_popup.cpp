/*
 * Builds the ad-consent bubble and decides when the menu must put it up. Showing runs the due
 * check first, then reuses the popup kept in the global state or makes one, and hands the caller's
 * continuation to its close callback. Agreeing records level 1 and starts the ads, after which the
 * due check answers false.
 */
#include "app/ads/consent_popup.h"

#include "app/ads/ad_manager.h"
#include "app/ads/gdpr_manager.h"
#include "app/localisation/translation.h"
#include "app/shell/app.h"
#include "engine/runtime/engine.h"
#include "engine/sys/native.h"

namespace app {

std::unique_ptr<BubblePopup> createConsentPopup(engine::Engine& engine, App& app) {
    const Translation& tr = app.translation();
    BubblePopupDef def{
        .sheet = "Resource/Images/Buttons/fairytale_unicorn_256.png",
        .frameWidth = 256,
        .frameHeight = 242,
        .sound = "Resource/Sounds/rate.mp3",
        .bubbleWidth = 371.025f,
        .bubbleHeight = 139.5f,
        .bubbleRightOfCharacter = 1.0f,
        .bubbleAboveBottom = 0.6f,
        .text = tr.getString(TextId::ConsentBody),
        .align = engine::TextAlign::Left,
        .right = {.label = tr.getString(TextId::ConsentAgree), .fill = {0.2f, 0.7f, 0.2f, 1}, .labelColor = {1, 1, 1, 1},
                  .onPress = [&app](BubblePopup& popup) {
                      // Consent is recorded before the ads start, so whatever reads the level
                      // during init already finds 1.
                      app.gdpr().set_consent(1);
                      app.adManager().init(false);
                      popup.show(false);
                  }},
        .left = {.label = tr.getString(TextId::ConsentLearnMore), .labelSize = 12,
                 .onPress = [&engine, &tr](BubblePopup&) { engine.native().openUrl(tr.getString(TextId::DataPolicyUrl)); }},
        .inDelayMs = 100,
        .inMs = 500,
        .growMs = 100,
        .shrinkMs = 100,
        .outMs = 100,
    };
    auto popup = std::make_unique<BubblePopup>(engine, std::move(def));
    popup->name = "adPrompt";
    return popup;
}

bool consentPromptDue(App& app) {
    const GlobalState& state = app.state();
    // The children's build runs no network that needs consent and must not ask a child for it.
    if (app.settings().kidsSafe) return false;
    // The region plays no part here, only the stored level: online with ads enabled, -1 gives
    // true, while 0, 1 and 2 give false. A configuration without `enabled` counts as off.
    return app.adManager().getAdConfig().value("enabled", false) == true && !app.gdpr().have_consent() &&
           !state.offlineMode;
}

bool showConsentPromptIfDue(engine::Engine& engine, App& app, engine::Group& view, std::function<void()> then) {
    if (!consentPromptDue(app)) return false;
    GlobalState& state = app.state();
    auto* popup = state.adPrompt.as<BubblePopup>();
    if (!popup) {
        popup = &view.insert(createConsentPopup(engine, app));
        state.adPrompt = popup->ref();
    }
    // Set on each showing, not just on creation: a reused popup would otherwise run the `then` of
    // an earlier visit.
    popup->setOnCloseCallback([popup, then] { popup->hideDarkBox(then); });
    popup->showDarkBox(view);
    popup->show(true);
    return true;
}

}  // namespace app
