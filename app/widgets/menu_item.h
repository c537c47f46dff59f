#pragma once
// One entry of the picture grid (an "item"): a framed thumbnail the child taps to
// choose a picture. MenuItem builds items and hands out their frame images in turn;
// the turn carries on from one grid to the next, so that a grid rebuilt with the
// same pictures gives each picture the same frame.

#include <functional>
#include <optional>
#include <string>

#include "app/shell/config.h"
#include "engine/display/image.h"
#include "engine/display/object.h"
#include "engine/display/shapes.h"

namespace app {

class App;

/// Which corner of the item lies at its (x, y): the top row hangs above the middle
/// of the screen by its bottom-left corner, the bottom row below it by its top-left.
enum class RefPoint { BottomLeft, TopLeft };

/// What the grid knows of one item before it is built.
struct MenuItemDesc {
    int id = 0;  ///< the picture's id: the game scene's `levelId`, and the thumbnail's file name
    float x = 0, y = 0;  ///< the anchor's place in the strip, content units
    RefPoint refPoint = RefPoint::BottomLeft;
    float width = 0, height = 0;  ///< the slot
    std::string image;            ///< icon of unframed items
    bool lockLevel = false;       ///< always false: every picture is open
};

class PictureItem;
using ItemCallback = std::function<void(PictureItem&)>;

/// A built item, owned by the strip. Children of framed items are placed around
/// the item's centre; its anchor applies to their joint bounds.
class PictureItem : public engine::Group {
public:
    PictureItem(int id, ItemCallback callback);

    const int id;
    ItemCallback callback;
    /// While true (the scroll preview) the item lets every touch pass.
    bool noTouches = false;
    engine::RectShape* whitebg = nullptr;  ///< framed items only
    engine::Image* frame = nullptr;        ///< framed items only
    engine::Image* overlay = nullptr;      ///< the thumbnail, once the item variant added one
    engine::Image* icon = nullptr;         ///< unframed items only
    int tilt = 0;                          ///< whole degrees, -5 to 5

private:
    bool onTouch(const engine::TouchEvent& event);
    bool tracking_ = false;
};

/// "item_<id>", the name state dumps and scripts find an item by.
std::string itemName(int id);

class MenuItem {
public:
    /// How far a finger may wander from where it went down before the touch stops
    /// being a tap and drags the strip instead, content units.
    static constexpr float kSlopX = 5;
    static constexpr float kSlopY = 50;
    static constexpr int kFrameCount = 6;

    /// `app` must outlive this object.
    explicit MenuItem(App& app);

    /// Builds the item for `desc` in `parentGroup` (the strip's content), lets the
    /// configured item variant add its thumbnail, adds the progress badges when
    /// asked, and returns it. Without `levelFrameConfig` the item is unframed.
    PictureItem& newItem(engine::Group& parentGroup, const MenuItemDesc& desc, ItemCallback callback,
                         bool progressIndicator, const std::optional<LevelFrameConfig>& levelFrameConfig);

    /// The number of the frame image the next framed item gets, 1 to 6.
    int nextFrame() const { return frameCounter_; }

private:
    void addProgressBadges(engine::Group& parentGroup, const PictureItem& item);

    App& app_;
    int frameCounter_ = 1;
};

}  // namespace app

// Why it is shaped this way: the frame turn is state of the module, not of a grid,
// because the grid is torn down and rebuilt on every visit of the level scene and
// the child should meet each picture in the frame it had before. Items take the
// touch themselves (a shrink as feedback) and give it to the strip as soon as the
// finger clearly wanders, so a sideways wipe scrolls instead of choosing.
//
//     app::MenuItem items(app);
//     auto& item = items.newItem(strip.content(), {.id = 7, .x = 50, .y = 150, .width = 120, .height = 120},
//                                [](app::PictureItem& chosen) { open(chosen.id); }, false,
//                                app.gameConfig().levelFrameConfig);
