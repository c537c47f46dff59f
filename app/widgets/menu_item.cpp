/*
 * Builds the tappable items of the picture grid and turns touches on them into a choice or a
 * scroll. MenuItem::newItem puts a PictureItem into the parent group, fills it with a card and
 * frame or with an icon, places it, and then lets the thumbnail variant and the progress badges
 * add their parts. From then on the item runs by itself: onTouch follows one touch and either
 * calls the item's callback or passes the touch to the enclosing scroll view. The frame counter is
 * the state that carries over from one built item to the next.
 */
#include "app/widgets/menu_item.h"

#include <cmath>

#include "app/shell/app.h"
#include "app/widgets/custom_menu_item.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/display/texture.h"
#include "engine/sys/files.h"
#include "engine/ui/scroll_view.h"

namespace app {
namespace {

using engine::TouchPhase;

std::shared_ptr<engine::Texture> resourceTexture(App& app, const std::string& name) {
    return app.engine().loadTexture(engine::Folder::Resource, name);
}

// Walks up the parents to the nearest scroll view; null when the item is not inside one.
engine::ScrollView* enclosingStrip(const engine::DisplayObject& object) {
    for (engine::Group* p = object.parent(); p; p = p->parent()) {
        if (auto* strip = dynamic_cast<engine::ScrollView*>(p)) return strip;
    }
    return nullptr;
}

/// The value under the item's id in one of the persisted progress maps, as text.
std::optional<std::string> progressValue(const nlohmann::json& map, int id) {
    // Entries that are missing, null or of another type, such as a list, give no value, and so
    // does a map that is not an object.
    if (!map.is_object()) return std::nullopt;
    auto found = map.find(std::to_string(id));
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number_integer()) return std::to_string(found->get<long long>());
    if (found->is_number()) {
        double v = found->get<double>();
        // Whole numbers stored as floating point lose their fraction, so 40.0 reads "40" while
        // 37.5 stays "37.5". This also turns 0.0 into the "0" that the percentage badge checks
        // for.
        if (v == std::floor(v)) return std::to_string(static_cast<long long>(v));
        return found->dump();
    }
    return std::nullopt;
}

constexpr const char* kBadgeFont = "KGCorneroftheSky";

}  // namespace

std::string itemName(int id) { return "item_" + std::to_string(id); }

PictureItem::PictureItem(int itemId, ItemCallback itemCallback) : id(itemId), callback(std::move(itemCallback)) {
    name = itemName(itemId);
    anchorChildren = true;
    setTouchHandler([this](const engine::TouchEvent& e) { return onTouch(e); });
}

// tracking_ is true from the touch going down until it ends, is cancelled or wanders too far.
// Later events of a touch that is no longer tracked return false, so they cannot choose the item.
bool PictureItem::onTouch(const engine::TouchEvent& event) {
    if (noTouches) return false;
    engine::Stage* onStage = stage();
    switch (event.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            // Holding the focus keeps the touch with this item even when the finger slides off its
            // edge.
            if (onStage) onStage->setFocus(*this, event.id);
            setScale(0.98f);
            return true;
        case TouchPhase::Moved: {
            if (!tracking_) return false;
            float dx = std::abs(event.position.x - event.start.x);
            float dy = std::abs(event.position.y - event.start.y);
            // Sideways movement has the tighter limit because the strip scrolls that way: 6 units
            // across start a drag, while 40 units down still count as a tap. Exactly 5 or 50 is
            // still within the limit.
            if (dx > MenuItem::kSlopX || dy > MenuItem::kSlopY) {
                tracking_ = false;
                // The item lets go before the strip takes over, since both act on the same touch.
                if (onStage) onStage->clearFocus(event.id);
                setScale(1);
                if (auto* strip = enclosingStrip(*this)) strip->takeFocus(event);
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            // Only a touch that went down on this item and stayed a tap chooses it.
            if (!tracking_) return false;
            tracking_ = false;
            if (onStage) onStage->clearFocus(event.id);
            setScale(1);
            // The callback comes last, when focus, scale and tracking are already reset, because
            // it may lead to another scene; nothing of the item is used after it.
            if (event.phase == TouchPhase::Ended && callback) callback(*this);
            return true;
        }
    }
    return false;
}

MenuItem::MenuItem(App& app) : app_(app) {}

PictureItem& MenuItem::newItem(engine::Group& parentGroup, const MenuItemDesc& desc, ItemCallback callback,
                               bool progressIndicator, const std::optional<LevelFrameConfig>& levelFrameConfig) {
    // The item joins the group before it is filled, so the strip owns it from the start and the
    // returned reference stays good for as long as the strip keeps the item.
    auto& item = parentGroup.insert(std::make_unique<PictureItem>(desc.id, std::move(callback)));
    if (levelFrameConfig) {
        const LevelFrameConfig& config = *levelFrameConfig;
        auto& white = item.add<engine::RectShape>(static_cast<float>(config.whiteBg.w),
                                                  static_cast<float>(config.whiteBg.h));
        white.setPosition({static_cast<float>(config.whiteBg.x), static_cast<float>(config.whiteBg.y)});
        white.setFillColor(engine::Color::white());
        item.whitebg = &white;
        std::string frameName = "frame" + std::to_string(frameCounter_);
        auto& frame = item.add<engine::Image>(resourceTexture(app_, "Resource/Levels/" + frameName + ".png"),
                                              static_cast<float>(config.frame.w), static_cast<float>(config.frame.h));
        frame.name = frameName;
        item.frame = &frame;
        // Runs 1, 2 and so on to 6 and then back to 1, since 6 % 6 + 1 is 1. Unframed items do not
        // use up a turn.
        frameCounter_ = frameCounter_ % kFrameCount + 1;
    } else {
        auto& icon = item.add<engine::Image>(resourceTexture(app_, desc.image), desc.width, desc.height);
        item.icon = &icon;
    }
    // The vertical anchor matches the corner that y stands for: 1 puts the item's bottom edge at
    // y, 0 its top edge.
    item.setAnchor(0, desc.refPoint == RefPoint::BottomLeft ? 1.0f : 0.0f);
    item.setPosition({desc.x, desc.y});

    if (app_.state().useCustomMenuItem == "customMenuItem") {
        CustomMenuItem(app_).newItem(parentGroup, desc, item, levelFrameConfig);
    }
    if (progressIndicator) addProgressBadges(parentGroup, item);
    return item;
}

void MenuItem::addProgressBadges(engine::Group& parentGroup, const PictureItem& item) {
    const GlobalState& state = app_.state();
    // Measured after the variant has tilted and filled the item. The badges go into the parent
    // group, so they stay upright and do not shrink with a pressed item, and the corners must
    // therefore be converted to that group's coordinates.
    engine::Rect box = item.contentBounds();
    engine::Vec2 bottomLeft = parentGroup.contentToLocal({box.x0, box.y1});
    engine::Vec2 bottomRight = parentGroup.contentToLocal({box.x1, box.y1});

    auto percent = progressValue(state.completionPercentages, item.id);
    // An untouched picture gets no percentage badge, whereas the pieces badge below is shown for
    // any stored value, "0" included.
    if (percent && *percent != "0") {
        auto& badge = parentGroup.add<engine::RectShape>(45, 25, 2);
        badge.setAnchor(1, 1);
        badge.setPosition(bottomRight);
        badge.setFillColor({0.19921875f, 0.59765625f, 0.19921875f, 1});
        badge.setStrokeColor(engine::Color::white());
        badge.setStrokeWidth(2);
        auto& text = parentGroup.add<engine::Text>(
            app_.engine().fonts(),
            engine::TextDef{.text = *percent + "%", .font = kBadgeFont, .size = 16, .color = engine::Color::white()});
        // Half of the 45 x 25 badge back from its bottom right corner, which is the badge's
        // middle.
        text.setPosition({bottomRight.x - 22.5f, bottomRight.y - 12.5f});
    }
    if (auto pieces = progressValue(state.highestPieces, item.id)) {
        constexpr float w = 38.4f, h = 31.8f;
        auto& badge =
            parentGroup.add<engine::Image>(resourceTexture(app_, "Resource/Images/Buttons/puzzlebadge.png"), w, h);
        badge.setAnchor(0, 1);
        // The badge sticks out to the left by a tenth of its width, 3.84 units; the text takes the
        // same shift so that it stays in the badge's middle.
        badge.setPosition({bottomLeft.x - w / 10, bottomLeft.y});
        auto& text = parentGroup.add<engine::Text>(
            app_.engine().fonts(),
            engine::TextDef{.text = *pieces, .font = kBadgeFont, .size = 16, .color = engine::Color::white()});
        text.setPosition({bottomLeft.x - w / 10 + w / 2, bottomLeft.y - h / 2});
    }
}

}  // namespace app
