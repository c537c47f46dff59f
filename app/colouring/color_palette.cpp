/*
 * Works out where the colour tiles go and runs them as a colour picker. The constructor builds the
 * tiles tiny in the caller's group, launch() grows them, and a finger lifted on a tile moves
 * current_, redraws the outlines and calls onColorChange. The group owns the tiles; the palette
 * holds refs, which it checks before use. destroy() may run twice, since the destructor calls it
 * too.
 */
#include "app/colouring/color_palette.h"

#include "app/colouring/tint.h"
#include "engine/anim/easing.h"
#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/sys/device.h"

namespace app {

using namespace engine;

namespace {
constexpr float kTileGrowMs = 150;
constexpr float kTileDelayStepMs = 25;
constexpr float kHiddenScale = 0.01f;
constexpr float kOutline = 1;
constexpr float kSelectedOutline = 3;
}  // namespace

// The left column takes the first half of the colours, and the extra one when the count is odd.
// For a 480 × 320 area, a 360 × 256 box, no insets and 16 colours, a slot is 60 × 32; 2 × 32 < 60
// is false, so the tiles are circles of radius 13.6, and the first centre is (4.8 + 13.6, 72).
PaletteLayout paletteLayout(ContentSize area, float bgWidth, float bgHeight, SafeArea insets, std::size_t colourCount) {
    PaletteLayout l;
    const std::size_t perColumn = (colourCount + 1) / 2;
    l.tileWidth = (area.width - bgWidth) * 0.5f;
    l.tileHeight = bgHeight / static_cast<float>(perColumn);
    l.circles = !(2 * l.tileHeight < l.tileWidth);
    l.radius = 0.425f * l.tileHeight;
    l.rectWidth = 0.8f * l.tileWidth;
    l.rectHeight = 0.8f * l.tileHeight;
    l.cornerRadius = 0.4f * l.tileHeight;
    const float leftX = 0.01f * area.width + 0.5f * insets.left;
    const float rightX = 0.99f * area.width - 0.5f * insets.right;
    const float halfWidth = l.circles ? l.radius : 0.5f * l.rectWidth;
    for (std::size_t i = 0; i < colourCount; ++i) {
        bool left = i < perColumn;
        float k = static_cast<float>(left ? i : i - perColumn);
        float y = 0.225f * area.height + k * l.tileHeight;
        l.centres.push_back({left ? leftX + halfWidth : rightX - halfWidth, y});
    }
    return l;
}

ColorPalette::ColorPalette(Engine& engine, std::vector<Colour> colors, PaletteParams params)
    : engine_(engine), colors_(std::move(colors)), params_(std::move(params)) {
    if (!params_.group) throw ProgrammingError("ColorPalette needs a group to draw into");
    // current_ starts at index 7, so with fewer colours it would point past the end.
    if (colors_.size() < kStartColour) throw ProgrammingError("ColorPalette needs at least 8 colours");
    click_ = engine_.loadSound(Folder::Resource, "Resource/Sounds/navigation.mp3");
    layout_ = paletteLayout(engine_.content(), params_.bgWidth, params_.bgHeight, engine_.device().safeArea,
                            colors_.size());
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        std::unique_ptr<DisplayObject> tile;
        if (layout_.circles) {
            tile = std::make_unique<Circle>(layout_.radius);
        } else {
            tile = std::make_unique<RectShape>(layout_.rectWidth, layout_.rectHeight, layout_.cornerRadius);
        }
        tile->setPosition(layout_.centres[i]);
        tile->setFillColor(toTint(colors_[i]));
        tile->setStrokeColor(Color::white());
        tile->setStrokeWidth(i == current_ ? kSelectedOutline : kOutline);
        tile->setScale(kHiddenScale);
        tile->setTouchHandler([this, i](const TouchEvent& e) { return onTouch(i, e); });
        tiles_.push_back(tile->ref());
        params_.group->insert(std::move(tile));
    }
}

ColorPalette::~ColorPalette() { destroy(); }

DisplayObject* ColorPalette::tile(std::size_t index) const { return index < tiles_.size() ? tiles_[index].get() : nullptr; }

void ColorPalette::launch() {
    if (destroyed_) return;
    const std::size_t perColumn = (tiles_.size() + 1) / 2;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        DisplayObject* tile = tiles_[i].get();
        if (!tile) continue;
        std::size_t row = i % perColumn + 1;  // tile i and i + 8 grow together
        // The ids are kept so that destroy() can cancel growth still under way. With 16 tiles the
        // delays run from 25 to 200 ms, so the last row is full size after 350 ms.
        launching_.push_back(engine_.transitions().to(*tile, {.to = {{"xScale", 1.0f}, {"yScale", 1.0f}},
                                                              .timeMs = kTileGrowMs,
                                                              .delayMs = kTileDelayStepMs * static_cast<double>(row),
                                                              .easing = easing::outBack}));
    }
}

void ColorPalette::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    for (TransitionId id : launching_) engine_.transitions().cancel(id);
    launching_.clear();
    for (ObjectRef& ref : tiles_) {
        if (DisplayObject* tile = ref.get()) {
            // The handler captures this, so it must not outlive the palette.
            tile->setTouchHandler({});
            tile->removeSelf();
        }
    }
    tiles_.clear();
    engine_.audio().release(click_);
}

// The colour changes on Ended; Began just clicks, and a cancelled touch leaves the selection
// alone. onColorChange also runs when the tile was already the selected one.
bool ColorPalette::onTouch(std::size_t index, const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            engine_.audio().play(click_, {.firstFreeFrom = 2});
            break;
        case TouchPhase::Ended:
            current_ = index;
            mark(index);
            if (params_.onColorChange) params_.onColorChange(colors_[index]);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Cancelled:
            break;
    }
    return true;
}

// Sets the outline of every live tile, not just two, so it needs no record of the previous
// selection.
void ColorPalette::mark(std::size_t index) {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (DisplayObject* tile = tiles_[i].get()) tile->setStrokeWidth(i == index ? kSelectedOutline : kOutline);
    }
}

}  // namespace app
