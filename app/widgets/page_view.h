#pragma once
// The picture grid: a full-screen strip that scrolls sideways with two rows of
// framed thumbnails, optionally with a promo tile set into its middle. It lays the
// pictures out in blocks of six (three over three), runs the scroll preview, tells
// its owner when the strip has come to rest and whether the promo tile is off
// screen, and reads and sets the scroll offset.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/shell/config.h"
#include "app/widgets/menu_item.h"
#include "engine/core/subscription.h"
#include "engine/ui/scroll_view.h"

namespace app {

class App;

/// Positions (from 0) into the picture list, row by row, in reading order.
struct GridRows {
    std::vector<std::size_t> top;
    std::vector<std::size_t> bottom;
};

/// Splits `count` pictures into blocks of six, the first half of each block (rounded
/// up) ending the top row and the rest the bottom row. Every picture lands exactly
/// once, whatever `iconsPerPage` says about the number of blocks.
GridRows assignRows(std::size_t count, int iconsPerPage);

/// Makes the promo tile for a level-scene promo configuration, or nothing. The grid
/// only needs its width; it anchors and places it.
using PromoTileMaker =
    std::function<std::unique_ptr<engine::DisplayObject>(const nlohmann::json& config, engine::ScrollView& strip)>;

struct PageViewDef {
    ItemCallback callback;  ///< called with the item a finger chose
    int iconsPerPage = 6;
    std::vector<CatalogueEntry> levels;  ///< the caller's copy of the catalogue
    bool progressIndicator = false;
    nlohmann::json levelSceneAdConfig = nlohmann::json::object();  ///< `enabled`, `appId`; empty: no tile
    std::optional<LevelFrameConfig> levelFrameConfig;                ///< absent: unframed items
};

class PageView {
public:
    static constexpr float kHorizontalGap = 20;
    static constexpr float kVerticalGap = 20;
    static constexpr float kLeftMargin = 50;
    static constexpr float kRightMargin = 2 * kLeftMargin;
    /// The scroll preview: where it starts (share of the content width) and how long it glides.
    static constexpr float kPreviewStartShare = 0.2f;
    static constexpr double kPreviewMs = 1000;

    /// `app` must outlive this object; one PageView serves every grid of the run.
    explicit PageView(App& app);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    /// Builds background, strip, items, promo tile and overlay in `parentGroup`,
    /// replacing a grid still standing. Pictures without a positive id, and repeats
    /// of an id, are left out with a warning.
    void create(engine::Group& parentGroup, PageViewDef def);
    /// Tears the strip and its items down; background and overlay go with the caller's group.
    void remove();

    /// The strip's content offset (x ≤ 0 as it scrolls right); (0, 0) without a grid.
    engine::Vec2 getContentPosition() const;
    /// Moves the strip to `x`, `y` at once.
    void setContentPosition(float x, float y);

    /// Freezes items and strip and jumps a fifth of the content back from the start.
    void prepareForPreview();
    /// Glides to the start over one second, frees items and strip, then `callback`.
    void runPreview(std::function<void()> callback = {});
    /// Jumps to the item of `levelId`, never past the third-last item.
    void scrollToLevel();
    /// True when there is no promo tile or it lies wholly off screen.
    bool canShowPanelAd() const;

    /// Called, once per rest, when the strip comes to rest after a drag; only while a
    /// promo tile exists. The owner sets and clears it.
    std::function<void()> scrollStopped;

    /// Where promo tiles come from; none until set.
    void setPromoTileMaker(PromoTileMaker maker) { promoTileMaker_ = std::move(maker); }

    /// The strip, or null when no grid stands.
    engine::ScrollView* strip() const;
    /// Items in build order; empty when no grid stands.
    const std::vector<engine::ObjectRef>& items() const { return items_; }
    PictureItem* item(int id) const;
    engine::DisplayObject* promoTile() const { return promoTile_.get(); }

private:
    void onDrag(engine::DragPhase phase);
    void watchRest(bool on);

    App& app_;
    MenuItem menuItem_;
    PromoTileMaker promoTileMaker_;
    engine::ObjectRef strip_;
    engine::ObjectRef promoTile_;
    std::vector<engine::ObjectRef> items_;
    std::optional<float> previousContentX_;  ///< content x seen in the previous frame
    engine::Subscription restWatch_;
};

}  // namespace app

// Why it is shaped this way: the grid is a module that lives for the whole run (its
// frame turn and the owner's hook outlive each strip), while the strip itself is
// rebuilt on every visit; it holds the strip and items by weak reference, so a
// scene that clears its group under the grid leaves nothing dangling. Blocks of six
// are only a layout notion: the strip scrolls freely with its own momentum.
//
//     app::PageView grid(app);
//     grid.create(sceneGroup, {.callback = [&](app::PictureItem& item) { choose(item.id); },
//                              .iconsPerPage = 8, .levels = state.levels,
//                              .levelFrameConfig = app.gameConfig().levelFrameConfig});
//     grid.setContentPosition(state.scrollPositionX, state.scrollPositionY);
//     grid.prepareForPreview();
//     grid.runPreview([&] { ready(); });
//     ...
//     grid.remove();
