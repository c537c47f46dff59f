/*
 * Draws a captioned panel over the app and hands back a function that takes it down again. A tap
 * only calls `close`; the panel stays up until the owner of the returned function runs it.
 */
#include "app/ads/ad_placeholder.h"

#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/runtime/engine.h"

namespace app {

AdPlaceholder fullScreenAdPlaceholder(engine::Engine& engine) {
    // The engine is captured by reference, so it must outlive this function.
    return [&engine](const std::string& caption, std::function<void()> close) -> std::function<void()> {
        const engine::ContentSize content = engine.content();
        auto& group = engine.appLayer().add<engine::Group>();
        group.name = "adPlaceholder";
        auto& panel = group.add<engine::RectShape>(content.width, content.height);
        panel.setAnchor(0, 0);
        panel.setFillColor({0.1f, 0.1f, 0.2f, 0.95f});
        panel.setTouchHandler([close](const engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Ended) close();
            return true;
        });
        auto& text = group.add<engine::Text>(engine.fonts(), engine::TextDef{.text = caption, .size = 18,
                                                                               .align = engine::TextAlign::Center,
                                                                               .width = content.width * 0.8f});
        text.setPosition({content.width / 2, content.height / 2});
        // The remover keeps a reference instead of a pointer, so it does nothing if the group has
        // already gone.
        engine::ObjectRef ref = group.ref();
        return [ref] {
            if (auto* g = ref.get()) g->removeSelf();
        };
    };
}

}  // namespace app
