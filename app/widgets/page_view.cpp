/*
 * Lays out the picture grid as two rows in a horizontally scrolling strip, between a background
 * and an overlay image. create filters the catalogue, splits it into rows, has MenuItem build the
 * items and may put a promo tile in the middle; remove takes the strip down again. The strip, the
 * items and the tile are held as weak references, because the display tree owns them, so methods
 * look them up afresh and cope with their absence. prepareForPreview and runPreview belong
 * together: the first locks the strip and the items, the second glides back to the start and
 * unlocks them. After a drag, a frame listener waits for the strip to come to rest and reports it
 * through scrollStopped.
 */
#include "app/widgets/page_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/runtime/engine.h"
#include "engine/display/image.h"
#include "engine/display/render_target.h"
#include "engine/display/texture.h"
#include "engine/sys/files.h"

namespace app {
namespace {

// A block is filled as three pictures above and three below before the next block starts to its
// right.
constexpr std::size_t kBlockSize = 6;

std::shared_ptr<engine::Texture> resourceTexture(App& app, const std::string& name) {
    if (name.empty()) return nullptr;
    return app.engine().loadTexture(engine::Folder::Resource, name);
}

// Gaps lie between slots only, one fewer than there are slots. The check for zero also keeps the
// unsigned subtraction from wrapping round.
float rowWidth(std::size_t slots, float slotWidth) {
    if (slots == 0) return 0;
    return static_cast<float>(slots) * slotWidth + static_cast<float>(slots - 1) * PageView::kHorizontalGap;
}

}  // namespace

// Returns positions in the list, not picture ids. Eight pictures make two blocks: 0, 1, 2 on top
// with 3, 4, 5 below, then 6 on top with 7 below, so the top row is 0, 1, 2, 6 and the bottom row
// 3, 4, 5, 7.
GridRows assignRows(std::size_t count, int iconsPerPage) {
    // The configured number of blocks may hold fewer pictures than there are; the
    // grid then adds blocks, so that no picture is left out.
    std::size_t perPage = iconsPerPage > 0 ? static_cast<std::size_t>(iconsPerPage) : kBlockSize;
    std::size_t blocks = (count + perPage - 1) / perPage;
    // Thirteen pictures at 12 per page would give two blocks, which hold twelve, so the count is
    // raised to three. A small page size errs the other way, and the loop stops once the pictures
    // run out.
    blocks = std::max(blocks, (count + kBlockSize - 1) / kBlockSize);
    GridRows rows;
    for (std::size_t block = 0; block < blocks; ++block) {
        std::size_t first = block * kBlockSize;
        if (first >= count) break;
        std::size_t size = std::min(kBlockSize, count - first);
        // An odd picture goes on top: five split into three and two. The top row is therefore
        // never shorter than the bottom one.
        std::size_t upper = (size + 1) / 2;
        for (std::size_t i = 0; i < size; ++i) (i < upper ? rows.top : rows.bottom).push_back(first + i);
    }
    return rows;
}

PageView::PageView(App& app) : app_(app), menuItem_(app) {}

PageView::~PageView() = default;

engine::ScrollView* PageView::strip() const { return strip_.as<engine::ScrollView>(); }

// Searches the live items in turn; null when the id is not in the grid or its item has been
// destroyed.
PictureItem* PageView::item(int id) const {
    for (const engine::ObjectRef& ref : items_) {
        if (auto* it = ref.as<PictureItem>(); it && it->id == id) return it;
    }
    return nullptr;
}

void PageView::create(engine::Group& parentGroup, PageViewDef def) {
    // An earlier strip goes first, together with its item list and its rest watch, so that two
    // strips never share this module's state.
    if (strip()) remove();
    GlobalState& state = app_.state();
    engine::Engine& engine = app_.engine();
    engine::ContentSize area = engine.content();

    // The catalogue comes from the user's file: a picture is shown once, by its id.
    std::vector<int> ids;
    std::set<int> seen;
    for (const CatalogueEntry& entry : def.levels) {
        // A positive id enters the set on first sight, and a failed insert marks a repeat. Ids of
        // zero or less are turned away before they reach the set.
        if (entry.id <= 0 || !seen.insert(entry.id).second) {
            app_.logger().warning("Game", "Picture list entry left out of the grid, id " + std::to_string(entry.id));
            continue;
        }
        ids.push_back(entry.id);
    }

    auto& background = parentGroup.add<engine::Image>(resourceTexture(app_, state.backgroundImageLevel), area.width,
                                                      area.height);
    background.setAnchor(0, 0);
    // The call covers the lowest child of the group, which is the background only if nothing was
    // added before it.
    if (parentGroup.numChildren() == 1) parentGroup.cacheBottomChildren(engine.textures(), 1);

    const float slotW = static_cast<float>(state.iconImage.width);
    const float slotH = static_cast<float>(state.iconImage.height);
    const float pitch = slotW + kHorizontalGap;
    GridRows rows = assignRows(ids.size(), def.iconsPerPage);
    const float topWidth = rowWidth(rows.top.size(), slotW);
    const float bottomWidth = rowWidth(rows.bottom.size(), slotW);
    const float topOffset = kLeftMargin;
    // Half the difference in width centres the bottom row under the top one. With one picture
    // fewer below, the row starts half a pitch further right.
    const float bottomOffset = kLeftMargin + (topWidth - bottomWidth) / 2;

    auto& strip = parentGroup.add<engine::ScrollView>(
        engine.transitions(), engine::ScrollViewDef{.width = area.width,
                                                    .height = area.height,
                                                    .horizontal = !state.staticScrollView,
                                                    .vertical = false,
                                                    .scrollWidth = topWidth,
                                                    .rightPadding = kRightMargin,
                                                    .onDrag = [this](engine::DragPhase p) { onDrag(p); }});
    strip.setPosition({0, 0});
    // The items stand still in the strip while it slides: they are drawn once, not
    // every frame of a drag.
    strip.content().cacheBottomChildren(engine.textures(), SIZE_MAX);
    strip_ = strip.ref();
    items_.clear();

    const std::string iconImage = state.levelIcon;
    float shift = 0;
    // One pitch before the first slot, so that a promo tile lands on the left margin when no item
    // precedes it. That happens with up to two pictures, where both first halves are empty.
    float lastX = kLeftMargin - pitch;
    // Captures by reference, so shift counts with its value at the time of the call: zero for the
    // first halves, and the room taken by the tile for the second. Slots are numbered from the
    // start of the whole row, which lets a second half carry on where the first stopped.
    auto build = [&](const std::vector<std::size_t>& row, std::size_t from, std::size_t to, float offset,
                     RefPoint refPoint) {
        for (std::size_t slot = from; slot < to; ++slot) {
            int id = ids[row[slot]];
            MenuItemDesc desc{
                .id = id,
                .x = offset + pitch * static_cast<float>(slot) + shift,
                .y = refPoint == RefPoint::BottomLeft ? area.height / 2 - kVerticalGap / 2
                                                      : area.height / 2 + kVerticalGap / 2,
                .refPoint = refPoint,
                .width = slotW,
                .height = slotH,
                .image = !iconImage.empty() ? iconImage : "Resource/Levels/" + std::to_string(id) + ".png",
            };
            PictureItem& item =
                menuItem_.newItem(strip.content(), desc, def.callback, def.progressIndicator, def.levelFrameConfig);
            items_.push_back(item.ref());
            lastX = desc.x;
        }
    };
    // Rounded down, so a row of five puts two items before the middle and three after it.
    const std::size_t topHalf = rows.top.size() / 2;
    const std::size_t bottomHalf = rows.bottom.size() / 2;
    build(rows.top, 0, topHalf, topOffset, RefPoint::BottomLeft);
    build(rows.bottom, 0, bottomHalf, bottomOffset, RefPoint::TopLeft);

    promoTile_ = {};
    // The type is checked first because value() throws on JSON that is not an object. A tile
    // appears only if the configuration enables it, a maker is set and that maker returns one.
    if (def.levelSceneAdConfig.is_object() && def.levelSceneAdConfig.value("enabled", false) == true &&
        promoTileMaker_) {
        if (std::unique_ptr<engine::DisplayObject> tile = promoTileMaker_(def.levelSceneAdConfig, strip)) {
            tile->anchorX = 0;
            tile->x = lastX + pitch;
            tile->y = area.height / 2;
            // Read before the tile is moved into the strip, as the pointer is empty afterwards.
            shift = tile->width() + kHorizontalGap;
            promoTile_ = strip.content().insert(std::move(tile)).ref();
        }
    }

    build(rows.top, topHalf, rows.top.size(), topOffset, RefPoint::BottomLeft);
    build(rows.bottom, bottomHalf, rows.bottom.size(), bottomOffset, RefPoint::TopLeft);
    // Shares the references with the rest of the app through the global state; remove clears both
    // lists.
    state.items = items_;

    // Shown at one size on every frame: filtered once, then drawn texel for pixel.
    std::shared_ptr<engine::Texture> overlayTexture = resourceTexture(app_, state.overlayImage);
    const float ppu = engine.textures().pixelsPerUnit();
    const float overlayW = area.width * ppu, overlayH = area.height * ppu;
    // Only whole pixel sizes can be matched exactly: 480 units at 1.5 pixels each make 720, but
    // 341 make 511.5. In that case, or when no scaled copy comes back, the original texture is
    // stretched as usual.
    if (overlayTexture && overlayW == std::round(overlayW) && overlayH == std::round(overlayH)) {
        if (auto scaled = engine::drawnAtSize(engine.textures(), *overlayTexture, static_cast<int>(overlayW),
                                              static_cast<int>(overlayH))) {
            overlayTexture = std::move(scaled);
        }
    }
    // Added after the strip so that it is drawn over the items.
    auto& overlay = parentGroup.add<engine::Image>(std::move(overlayTexture), area.width, area.height);
    overlay.setAnchor(0, 0);
}

// Takes down the strip with the items and tile inside it, while the background and the overlay
// stay with the parent group. Calling it without a strip does no harm.
void PageView::remove() {
    watchRest(false);
    if (auto* s = strip()) s->removeSelf();
    strip_ = {};
    promoTile_ = {};
    items_.clear();
    app_.state().items.clear();
}

engine::Vec2 PageView::getContentPosition() const {
    auto* s = strip();
    return s ? s->contentOffset() : engine::Vec2{};
}

void PageView::setContentPosition(float x, float y) {
    if (auto* s = strip()) s->scrollTo({x, y}, 0);
}

// The items are switched off even when there is no strip. Both locks stay on until runPreview
// finishes.
void PageView::prepareForPreview() {
    for (const engine::ObjectRef& ref : items_) {
        if (auto* it = ref.as<PictureItem>()) it->noTouches = true;
    }
    auto* s = strip();
    if (!s) return;
    s->setLocked(true);
    // A negative offset moves the content to the left, so the preview starts further along the
    // strip and glides back to 0.
    s->scrollTo({-kPreviewStartShare * s->contentWidth(), s->contentOffset().y}, 0);
}

// Without a strip the items are released and the callback runs at once, so a caller waiting for it
// is not left hanging. Otherwise this happens at the end of the glide, and the module must still
// exist then.
void PageView::runPreview(std::function<void()> callback) {
    auto finish = [this, callback = std::move(callback)] {
        for (const engine::ObjectRef& ref : items_) {
            if (auto* it = ref.as<PictureItem>()) it->noTouches = false;
        }
        if (auto* s = strip()) s->setLocked(false);
        if (callback) callback();
    };
    auto* s = strip();
    if (!s) {
        finish();
        return;
    }
    s->scrollTo({0, s->contentOffset().y}, kPreviewMs, std::move(finish));
}

void PageView::scrollToLevel() {
    auto levelId = app_.state().levelId;
    auto* s = strip();
    if (!levelId || !s || items_.empty()) return;
    PictureItem* current = item(*levelId);
    if (!current) return;
    float x = current->x;
    // Never so far that the end of the strip shows empty room.
    if (items_.size() >= 3) {
        // items_ is in building order, so its last entries come from the right-hand halves of the
        // rows. A chosen picture at x = 900 with the third last at 700 scrolls to 700.
        if (auto* thirdLast = items_[items_.size() - 3].as<PictureItem>(); thirdLast && x > thirdLast->x) {
            x = thirdLast->x;
        }
    }
    // Leaves one gap free to the left of the picture.
    s->scrollTo({-x + kHorizontalGap, s->contentOffset().y}, 0);
}

// True without a tile, or when the tile lies wholly beyond the left or right edge. A tile that
// just touches an edge still counts as showing.
bool PageView::canShowPanelAd() const {
    engine::DisplayObject* tile = promoTile();
    if (!tile) return true;
    engine::Rect onScreen = tile->contentBounds();
    return onScreen.x0 > app_.engine().content().width || onScreen.x1 < 0;
}

// Rest matters only for the tile, so a strip without one is not watched. A new drag stops a watch
// still running from the previous one.
void PageView::onDrag(engine::DragPhase phase) {
    if (!promoTile()) return;
    watchRest(phase == engine::DragPhase::Ended);
}

void PageView::watchRest(bool on) {
    // Dropping the old watch first means that at most one listener is active.
    restWatch_.reset();
    if (!on) return;
    // The first frame only records where the strip is: this frame's glide has not
    // been applied yet when frame listeners run.
    previousContentX_.reset();
    // The watch goes with the module; the engine's frame listeners outlive its scenes.
    restWatch_ = engine::observe(app_.engine().frames(), [this](const engine::FrameEvent&) {
        float x = getContentPosition().x;
        // Two frames in a row at exactly the same x count as rest: positions -100, -104, -104
        // report on the third frame. While no scrollStopped is set the watch simply goes on.
        if (previousContentX_ && x == *previousContentX_ && scrollStopped) {
            watchRest(false);
            scrollStopped();
            return;
        }
        previousContentX_ = x;
    });
}

}  // namespace app
