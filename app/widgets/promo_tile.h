#pragma once
// The inline promo tile: a card among the picture thumbnails that shows another app
// of the maker (its name, its icon, the badge of this build's store) and opens that
// app's store page when tapped, behind the parental gate when the promo document asks
// for it. A drag that starts on the tile is handed to the strip that holds it.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/display/object.h"
#include "engine/ui/scroll_view.h"

namespace app {

class App;

class InlineAd {
public:
    static constexpr float kWidth = 180;
    static constexpr float kHeight = 225;
    static constexpr float kIconSize = 125;
    static constexpr float kDragSlop = 10;  ///< content units the finger may move and still tap
    inline static const nlohmann::json kFallbackAppId = 8;

    /// `app` must outlive this object and every tile it makes.
    explicit InlineAd(App& app) : app_(app) {}
    InlineAd(const InlineAd&) = delete;
    InlineAd& operator=(const InlineAd&) = delete;

    /// A tile for the level-scene promo configuration `config` (its `appId`), or
    /// nothing when no app record or icon can be had. Children lie around the tile's
    /// centre and the group anchors on its children, so the caller may anchor it by
    /// any edge. `scrollView` (may be null) takes over drags; it must outlive the tile.
    std::unique_ptr<engine::Group> create(const nlohmann::json& config, engine::ScrollView* scrollView);

    /// The link of the tile tapped last; the parental gate opens it.
    const std::optional<std::string>& targetLink() const { return targetLink_; }

private:
    void tapped(const std::optional<std::string>& link, const std::optional<std::string>& experimentName,
                const std::string& experimentFile);

    App& app_;
    std::optional<std::string> targetLink_;
};

}  // namespace app

// Why one object for all tiles: the parental gate opens whatever link was tapped last,
// after the grid that holds the tile may have been rebuilt; the link therefore lives
// with the module, which lives as long as the level scene's registration.
//
//     auto inlineAd = std::make_shared<app::InlineAd>(app);
//     registerLevelScene(app, {.promoTile = [inlineAd](const nlohmann::json& config, engine::ScrollView& strip) {
//                                  return std::unique_ptr<engine::DisplayObject>(inlineAd->create(config, &strip));
//                              }});
