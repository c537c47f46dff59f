#pragma once
// colorPalette: the sixteen palette colours as two columns of tiles on either side
// of the board's picture box. It marks the selected colour and tells the board
// when the child lifts a finger on another tile.

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/global_state.h"
#include "engine/anim/scoped.h"
#include "engine/runtime/engine.h"
#include "engine/sys/launch_options.h"

namespace engine::audio {
class Sound;
}

namespace app {

/// Where the tiles go, worked out from the content area and the picture box alone.
struct PaletteLayout {
    bool circles = true;
    float tileWidth = 0, tileHeight = 0;  ///< the slot of one tile
    float radius = 0;                     ///< circles
    float rectWidth = 0, rectHeight = 0, cornerRadius = 0;  ///< rounded rectangles
    std::vector<engine::Vec2> centres;    ///< one per colour, palette order
};

/// `area` in content units; `bgWidth` × `bgHeight` the picture box; `insets` the safe area.
PaletteLayout paletteLayout(engine::ContentSize area, float bgWidth, float bgHeight, engine::SafeArea insets,
                            std::size_t colorCount = 16);

/// The scale the selected tile `index` is drawn at: ColorPalette::kSelectedScale, or
/// less where that would reach past the screen's edge.
float liftedScale(const PaletteLayout& layout, engine::ContentSize area, std::size_t index);

struct PaletteParams {
    engine::Group* group = nullptr;  ///< where the tiles go (the board group); must outlive the palette
    float bgWidth = 0;
    float bgHeight = 0;
    std::function<void(const engine::Color&)> onColorChange;
};

class ColorPalette {
public:
    static constexpr std::size_t kStartColor = 8;  ///< from 1, as the palette counts
    /// The selected tile is drawn this much larger (at most), on a shadow; its touch area stays.
    static constexpr float kSelectedScale = 1.25f;

    /// Builds the tiles, hidden (scale 0.01), in `params.group`.
    ColorPalette(engine::Engine& engine, std::vector<engine::Color> colors, PaletteParams params);
    ~ColorPalette();
    ColorPalette(const ColorPalette&) = delete;
    ColorPalette& operator=(const ColorPalette&) = delete;

    const engine::Color& getColor() const { return colors_.at(current_); }
    /// Lets the tiles grow in; does nothing after destroy().
    void launch();
    /// Removes the tiles and their handlers and lets the click sound go.
    void destroy();

    const PaletteLayout& layout() const { return layout_; }
    /// The tile of colour `index` (from 0); null once destroyed.
    engine::DisplayObject* tile(std::size_t index) const;

private:
    bool onTouch(std::size_t index, const engine::TouchEvent& event);
    void mark(std::size_t index);
    /// The scale tile `index` is shown at once launched.
    float shownScale(std::size_t index) const;
    /// The selection moved: the old tile settles, the new one rises, with a short ease.
    void lift(std::size_t from, std::size_t to);

    engine::Engine& engine_;
    std::vector<engine::Color> colors_;
    PaletteParams params_;
    PaletteLayout layout_;
    std::vector<engine::ObjectRef> tiles_;
    engine::ObjectRef shadow_;  ///< under the selected tile
    bool launched_ = false;
    std::vector<engine::ScopedTransition> launching_;
    std::shared_ptr<engine::audio::Sound> click_;
    std::size_t current_ = kStartColor - 1;
    bool destroyed_ = false;
};

}  // namespace app

// Why the layout is a free function: it is the part with rules worth checking
// (circles or rounded rectangles, edges on the column lines), and it needs nothing
// but numbers. The tiles take the touch but no focus, so a finger that slides from
// one tile to another selects the one where it is lifted. The selected tile is drawn
// larger and lifted on a shadow, so that a toddler sees at once which colour paints;
// its touch area stays the laid-out shape, so neighbours lose none of theirs.
//
//     app::ColorPalette palette(engine, gameConfig.colors,
//                               {.group = &board, .bgWidth = 360, .bgHeight = 256,
//                                .onColorChange = [&](const engine::Color& c) { selected = c; }});
//     timers.after(300, [&] { palette.launch(); });
