/*
 * Gives a picture item a random tilt and puts the picture's thumbnail on it. newItem asks
 * doesFileExist for a saved thumbnail in the documents folder and turns to the resource folder
 * when that file is missing or does not load. The picture is then scaled to fit and goes either
 * into the item, under its frame, or beside the item in the parent group. Framed items need their
 * frame in place before the call, because the picture is slotted in at the frame's position.
 */
#include "app/widgets/custom_menu_item.h"

#include <algorithm>
#include <fstream>
#include <random>

#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/display/texture.h"

namespace app {
namespace {

std::shared_ptr<engine::Texture> load(App& app, engine::Folder folder, const std::string& name) {
    return app.engine().loadTexture(folder, name);
}

}  // namespace

// Opening the file is the last test because a regular file may still be unreadable. An empty name,
// a name without a path and a directory all give false, and the error code keeps the file system
// query from throwing.
bool CustomMenuItem::doesFileExist(const engine::Files& files, std::string_view name, engine::Folder folder) {
    if (name.empty()) return false;
    auto path = files.path(folder, name);
    if (!path) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return false;
    return std::ifstream(*path, std::ios::binary).is_open();
}

void CustomMenuItem::newItem(engine::Group& parentGroup, const MenuItemDesc& desc, PictureItem& item,
                             const std::optional<LevelFrameConfig>& levelFrameConfig) {
    // Both ends are included, so the result is one of the eleven whole degrees from -5 to 5.
    std::uniform_int_distribution<int> tilt(-kMaxTilt, kMaxTilt);
    item.tilt = tilt(app_.random());
    item.rotation = static_cast<float>(item.tilt);

    const std::string fileName = "level_" + std::to_string(desc.id) + ".png";
    std::shared_ptr<engine::Texture> thumbnail;
    bool saved = false;
    if (doesFileExist(app_.engine().files(), fileName, engine::Folder::Documents)) {
        thumbnail = load(app_, engine::Folder::Documents, fileName);
        // Set only after the load succeeded, so a damaged saved file leaves it false and the
        // fallback picture gets the blank one's name.
        saved = thumbnail != nullptr;
        if (!thumbnail) {
            app_.logger().warning("Game", "Saved thumbnail cannot be read, showing the blank one -> " + fileName);
        }
    } else {
        app_.logger().dump("Game", "File does not exist -> " + fileName);
    }
    if (!thumbnail) thumbnail = load(app_, engine::Folder::Resource, "Resource/Levels/" + fileName);
    // The sizes are divisors below, so a texture without area is treated like a missing one. The
    // item keeps its tilt and its overlay stays null.
    if (!thumbnail || thumbnail->contentWidth() <= 0 || thumbnail->contentHeight() <= 0) return;

    // State dumps tell the child's colouring from the blank outline by the name.
    const char* name = saved ? "savedThumbnail" : "thumbnail";
    float tw = thumbnail->contentWidth();
    float th = thumbnail->contentHeight();
    if (levelFrameConfig) {
        const LevelFrameBox& box = levelFrameConfig->image;
        // The smaller ratio keeps the proportions and fits both sides: a 200 x 100 texture in a
        // 100 x 100 box gets the scale 0.5 and becomes 100 x 50.
        float scale = std::min(static_cast<float>(box.w) / tw, static_cast<float>(box.h) / th);
        auto& image = item.add<engine::Image>(thumbnail, tw * scale, th * scale);
        image.name = name;
        image.setPosition({static_cast<float>(box.x), static_cast<float>(box.y)});
        // White card at the bottom, the picture on it, the frame over both.
        if (item.frame) item.moveChild(image, item.indexOf(*item.frame));
        item.overlay = &image;
        return;
    }
    // The border is taken off once per axis, so a 120 x 120 slot leaves 90 x 90 for the picture.
    float scale = std::min((desc.width - kUnframedBorder) / tw, (desc.height - kUnframedBorder) / th);
    auto& image = parentGroup.add<engine::Image>(thumbnail, tw * scale, th * scale);
    image.name = name;
    // y names the bottom edge for BottomLeft and the top edge otherwise. With y = 150 and a height
    // of 120 the top is 30 and the picture's middle lies at 90.
    float top = desc.refPoint == RefPoint::BottomLeft ? desc.y - desc.height : desc.y;
    image.setPosition({desc.x + desc.width / 2, top + desc.height / 2});
    // This picture is a sibling of the item, not its child, so it does not inherit the tilt.
    image.rotation = item.rotation;
    item.overlay = &image;
}

}  // namespace app
