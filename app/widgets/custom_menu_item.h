#pragma once
// The item variant that shows each picture's thumbnail and tilts the item a little:
// the thumbnail the colouring board saved in the documents folder once the child
// has coloured the picture, else the picture's blank one from the resources.

#include <optional>
#include <string_view>

#include "app/shell/config.h"
#include "app/widgets/menu_item.h"
#include "engine/sys/files.h"

namespace app {

class App;

class CustomMenuItem {
public:
    /// Tilt range of an item, whole degrees either way.
    static constexpr int kMaxTilt = 5;
    /// Border left around the thumbnail of an unframed item, content units.
    static constexpr float kUnframedBorder = 30;

    /// `app` must outlive this object.
    explicit CustomMenuItem(App& app) : app_(app) {}

    /// Tilts `item` by a new random angle and adds its thumbnail: inside the frame of
    /// framed items, beside the item in `parentGroup` for unframed ones. An item for
    /// which no thumbnail loads keeps its frame and shows no picture.
    void newItem(engine::Group& parentGroup, const MenuItemDesc& desc, PictureItem& item,
                 const std::optional<LevelFrameConfig>& levelFrameConfig);

    /// True when `name` names a file in `folder` that can be opened for reading.
    static bool doesFileExist(const engine::Files& files, std::string_view name, engine::Folder folder);

private:
    App& app_;
};

}  // namespace app

// Why the documents folder first: the saved thumbnail is the child's own colouring,
// the resource one only the empty outline. A saved file that does not decode is
// reported once and the item falls back to the resource thumbnail, so a damaged
// file never leaves a hole in the strip.
//
//     app::CustomMenuItem variant(app);
//     variant.newItem(strip.content(), desc, item, app.gameConfig().levelFrameConfig);
