/*
 * Lays out the palette's tiles in two columns beside the picture box, creates them hidden in the
 * caller's group, and handles selection. paletteLayout() turns sizes into positions, the
 * constructor builds a shadow and then the tiles from them, and launch() makes them grow in. A
 * finger lifted on a tile goes through onTouch(), which moves the selection, redraws the outlines,
 * eases the scales and then tells the owner. The group owns the shapes while the palette holds
 * refs to them, so destroy() has to take them out again.
 */
#include "app/coloring/color_palette.h"

#include <algorithm>
#include <string>

#include "engine/anim/easing.h"
#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/sys/device.h"

namespace app {

using namespace engine;

namespace {
constexpr float kTileGrowMs = 150;
// Multiplied by the row, counted from 1: with eight rows the first starts after 25 ms and the last
// after 200 ms, done at 350.
constexpr float kTileDelayStepMs = 25;
constexpr float kHiddenScale = 0.01f;
constexpr float kOutline = 1;
constexpr float kSelectedOutline = 3;
constexpr double kLiftMs = 150;
constexpr Vec2 kShadowOffset{1.5f, 2.5f};  // the light comes from the top left
constexpr float kShadowAlpha = 0.35f;

// A tile is drawn larger while it is selected but keeps its touch area: the shape as
// laid out, whatever its scale.
template <class Shape>
class Tile : public Shape {
public:
    using Shape::Shape;
    // The point arrives in the shape's own units, so multiplying by the scale undoes the
    // enlargement. On a circle of radius 18 drawn at 1.25, a touch 20 units from the centre
    // arrives as 16, becomes 20 again and misses. One factor serves both axes, so xScale and
    // yScale must stay equal.
    bool hitTest(Vec2 local) const override { return Shape::hitTest(local * this->xScale); }
};

std::unique_ptr<DisplayObject> tileShape(const PaletteLayout& layout) {
    if (layout.circles) return std::make_unique<Tile<Circle>>(layout.radius);
    return std::make_unique<Tile<RectShape>>(layout.rectWidth, layout.rectHeight, layout.cornerRadius);
}
}  // namespace

float liftedScale(const PaletteLayout& layout, ContentSize area, std::size_t index) {
    // Tiles that fill their column (rounded rectangles on wide screens) would grow past
    // the screen's edge: they grow as far as the edge instead.
    const float half = layout.circles ? layout.radius : 0.5f * layout.rectWidth;
    const Vec2 c = layout.centres.at(index);
    // The distance from the centre to the nearer side edge, in half widths: 44 units of room for a
    // half width of 40 allow a scale of 1.1.
    const float room = std::min(c.x, area.width - c.x) / half;
    // The lower limit of 1 keeps a tile that already touches or crosses the edge at its laid-out
    // size instead of shrinking it when selected.
    return std::clamp(room, 1.0f, ColorPalette::kSelectedScale);
}

PaletteLayout paletteLayout(ContentSize area, float bgWidth, float bgHeight, SafeArea insets, std::size_t colorCount) {
    PaletteLayout l;
    // Rounded up, so an odd count puts the extra tile on the left: 15 colours give 8 and 7.
    const std::size_t perColumn = (colorCount + 1) / 2;
    l.tileWidth = (area.width - bgWidth) * 0.5f;
    l.tileHeight = bgHeight / static_cast<float>(perColumn);
    // Circles unless the slot is more than twice as wide as it is high. For a box of 360 by 256
    // and 16 colours a slot is 32 high: a content width of 480 makes it 60 wide, giving circles,
    // while 500 makes it 70, giving rectangles.
    l.circles = !(2 * l.tileHeight < l.tileWidth);
    l.radius = 0.425f * l.tileHeight;
    l.rectWidth = 0.8f * l.tileWidth;
    l.rectHeight = 0.8f * l.tileHeight;
    // Half of the rectangle's height, so its short sides are full half circles.
    l.cornerRadius = 0.4f * l.tileHeight;
    const float leftX = 0.01f * area.width + 0.5f * insets.left;
    const float rightX = 0.99f * area.width - 0.5f * insets.right;
    // The columns are lined up by their outer edges, so the centre lies half a tile further in,
    // whichever shape was chosen.
    const float halfWidth = l.circles ? l.radius : 0.5f * l.rectWidth;
    for (std::size_t i = 0; i < colorCount; ++i) {
        bool left = i < perColumn;
        float k = static_cast<float>(left ? i : i - perColumn);
        float y = 0.225f * area.height + k * l.tileHeight;
        l.centres.push_back({left ? leftX + halfWidth : rightX - halfWidth, y});
    }
    return l;
}

ColorPalette::ColorPalette(Engine& engine, std::vector<engine::Color> colors, PaletteParams params)
    : engine_(engine), colors_(std::move(colors)), params_(std::move(params)) {
    if (!params_.group) throw ProgrammingError("ColorPalette needs a group to draw into");
    // current_ starts at index kStartColor - 1 and is used below without a check, so that colour
    // has to exist.
    if (colors_.size() < kStartColor) throw ProgrammingError("ColorPalette needs at least 8 colours");
    click_ = engine_.loadSound(Folder::Resource, "Resource/Sounds/navigation.mp3");
    layout_ = paletteLayout(engine_.content(), params_.bgWidth, params_.bgHeight, engine_.device().safeArea,
                            colors_.size());
    // Beneath every tile: the selected one lies on it, lifted off the page.
    std::unique_ptr<DisplayObject> shadow = tileShape(layout_);
    shadow->setFillColor(Color::black());
    shadow->alpha = kShadowAlpha;
    shadow->setPosition(layout_.centres[current_] + kShadowOffset);
    shadow->setScale(kHiddenScale);
    shadow->name = "selectedTileShadow";
    shadow_ = shadow->ref();
    params_.group->insert(std::move(shadow));
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        std::unique_ptr<DisplayObject> tile = tileShape(layout_);
        tile->setPosition(layout_.centres[i]);
        tile->name = "paletteTile" + std::to_string(i + 1);
        tile->setFillColor((colors_[i]));
        tile->setStrokeColor(Color::white());
        tile->setStrokeWidth(i == current_ ? kSelectedOutline : kOutline);
        tile->setScale(kHiddenScale);
        // The handler holds this palette's address while the tile belongs to the group, so
        // destroy() must clear it before the palette goes.
        tile->setTouchHandler([this, i](const TouchEvent& e) { return onTouch(i, e); });
        // The ref is taken before the tile is moved into the group, after which the local pointer
        // is empty.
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
        const float scale = shownScale(i);
        auto grow = [&](DisplayObject& o) {
            // Kept so that destroy() can drop transitions that are still waiting or running.
            launching_.push_back(scopedTo(engine_.transitions(), o,
                                          {.to = {{"xScale", scale}, {"yScale", scale}},
                                           .timeMs = kTileGrowMs,
                                           .delayMs = kTileDelayStepMs * static_cast<double>(row),
                                           .easing = easing::outBack}));
        };
        grow(*tile);
        // The shadow grows with the selected tile, at the same delay and to the same scale.
        if (DisplayObject* shadow = shadow_.get(); shadow && i == current_) grow(*shadow);
    }
    launched_ = true;
}

float ColorPalette::shownScale(std::size_t index) const {
    return index == current_ ? liftedScale(layout_, engine_.content(), index) : 1.0f;
}

void ColorPalette::lift(std::size_t from, std::size_t to) {
    if (!launched_ || from == to) return;
    Transitions& transitions = engine_.transitions();
    auto ease = [&](DisplayObject* o, float scale) {
        if (!o) return;
        // A launch or an earlier lift may still be changing these scales, and two transitions
        // would pull the same values towards different ends.
        transitions.cancelAll(*o);
        transitions.to(*o, {.to = {{"xScale", scale}, {"yScale", scale}}, .timeMs = kLiftMs, .easing = easing::outQuad});
    };
    ease(tile(from), 1.0f);
    ease(tile(to), liftedScale(layout_, engine_.content(), to));
    if (DisplayObject* shadow = shadow_.get()) {
        // The shadow does not travel between tiles: it jumps beneath the new one and rises with it
        // from normal size.
        shadow->setPosition(layout_.centres[to] + kShadowOffset);
        shadow->setScale(1.0f);
        ease(shadow, liftedScale(layout_, engine_.content(), to));
    }
}

void ColorPalette::destroy() {
    if (destroyed_) return;
    // The destructor calls this too, so an explicit destroy() before it must leave the second call
    // nothing to do.
    destroyed_ = true;
    launching_.clear();
    for (ObjectRef& ref : tiles_) {
        if (DisplayObject* tile = ref.get()) {
            engine_.transitions().cancelAll(*tile);  // a lift may still be easing
            tile->setTouchHandler({});
            tile->removeSelf();
        }
    }
    tiles_.clear();
    if (DisplayObject* shadow = shadow_.get()) {
        engine_.transitions().cancelAll(*shadow);
        shadow->removeSelf();
    }
    shadow_ = {};
    engine_.audio().release(click_);
}

bool ColorPalette::onTouch(std::size_t index, const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            engine_.audio().play(click_, {.firstFreeFrom = 2});
            break;
        case TouchPhase::Ended: {
            // Read before current_ is overwritten, since lift() needs to know which tile to
            // settle.
            const std::size_t before = current_;
            current_ = index;
            mark(index);
            lift(before, index);
            // Called last, so getColor() already returns the new colour inside the callback.
            // Lifting on the tile already selected calls it again, though lift() then does
            // nothing.
            if (params_.onColorChange) params_.onColorChange(colors_[index]);
            break;
        }
        case TouchPhase::Moved:
        case TouchPhase::Cancelled:
            break;
    }
    return true;
}

// Sets every tile's outline rather than just two, so exactly one thick outline is left whatever
// was marked before.
void ColorPalette::mark(std::size_t index) {
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (DisplayObject* tile = tiles_[i].get()) tile->setStrokeWidth(i == index ? kSelectedOutline : kOutline);
    }
}

}  // namespace app
