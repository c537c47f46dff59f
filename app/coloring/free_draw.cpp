/*
 * Turns touches into a drawing of dots and line segments, and keeps a long drawing cheap to show
 * by painting finished pieces into one texture. FreeDraw adds a child to DrawingLayer for each dot
 * and segment, hands the finished stroke to the undo log, and rebuilds the same pieces from saved
 * records. The layer keeps its children after baking them, because saving and erasing work from
 * the children and not from pixels. Its counters split the child list by index: those below baked_
 * are in the target, due_ is how far a running bake must get, and children below hiddenEnd_ are
 * not drawn live. Code that removes pieces should go through erase(), which keeps texture and
 * counters in step.
 */
#include "app/coloring/free_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "app/coloring/action_handler.h"
#include "engine/anim/easing.h"
#include "engine/audio/audio.h"
#include "engine/display/render.h"
#include "engine/display/render_target.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace app {

using namespace engine;

namespace {

constexpr float kPickerBackgroundRadius = 20;
constexpr float kHiddenScale = 0.01f;
constexpr float kPickerSpacing = 0.075f;  // of the content width
constexpr double kPickerDelayStepMs = 50;
constexpr float kSelectedPickerScale = 1.25f;  // the chosen brush, drawn larger
constexpr double kPickerLiftMs = 150;
// Beyond any screen: a coordinate or size past this did not come from a finger.
constexpr double kLargestCoordinate = 100000;
// Upper limit for a circle's radius and for a line's stroke width alike.
constexpr double kLargestSize = 1000;

// Pieces are drawn with soft edges, as a pen on paper leaves them.
class Dot : public Circle, public DrawingPiece {
public:
    explicit Dot(float radius) : Circle(radius) { smooth = true; }
};

class Segment : public Line, public DrawingPiece {
public:
    Segment(Vec2 from, Vec2 to) : Line(from, to) { smooth = true; }
};

bool finiteWithin(double v, double limit) { return std::isfinite(v) && std::abs(v) <= limit; }

// The baked area reaches this far beyond the content area, so that the widest
// brush's dots on the screen's edge keep their outer halves.
constexpr float kBakedMargin = 16;
// Pixels a soft-edged piece may colour beyond its bounds: its rim and the whole-pixel
// placement of its texture.
constexpr int kSoftReach = 3;
// A stroke this many pieces long starts baking its older pieces while it runs.
constexpr std::size_t kMostLivePieces = 256;

}  // namespace

DrawingLayer::DrawingLayer(TextureCache& textures, float width, float height)
    : textures_(textures), width_(width), height_(height) {}

// Defined here because destroying target_ through its unique_ptr needs the complete RenderTarget
// type.
DrawingLayer::~DrawingLayer() = default;

// The target is made on the first bake and made once: if it failed to load, later calls report
// that again without another try. For a 480 by 320 area it measures 512 by 352 and sits at (-16,
// -16), so the layer's own origin stays where it was.
bool DrawingLayer::ensureTarget() {
    if (target_) return target_->loaded();
    target_ = std::make_unique<RenderTarget>(
        textures_, RenderTargetDef{.width = width_ + 2 * kBakedMargin, .height = height_ + 2 * kBakedMargin});
    target_->setAnchor(0, 0);
    target_->setPosition({-kBakedMargin, -kBakedMargin});
    // Without a target (a renderer that cannot make one) every piece is drawn live.
    return target_->loaded();
}

void DrawingLayer::bakeUpTo(std::size_t count) {
    // Above a drawing still baking in slices, finished pieces wait their turn, shown live.
    if (baking()) {
        // Only due_ grows here, not hiddenEnd_. With 200 of 1000 loaded pieces baked, a new tap
        // makes child 1001: due_ becomes 1001 while hiddenEnd_ stays 1000, so the new dot shows at
        // once and is baked last, which keeps the stacking order.
        due_ = std::max(due_, std::min(count, numChildren()));
        return;
    }
    bakeRange(count);
}

// Bakes a short list at once and only schedules a long one; bakeSlice() must then be called until
// it returns false. Any earlier bake is finished first, so the two ranges never overlap.
void DrawingLayer::bakeInSlices(std::size_t count) {
    count = std::min(count, numChildren());
    finishBake();
    if (count <= baked_ + kBakeSlice || !ensureTarget()) {
        bakeRange(count);
        return;
    }
    // From here on draw() leaves out the pieces still to be baked, so a loaded drawing appears
    // slice by slice from the bottom up instead of costing a full live draw in each frame.
    due_ = hiddenEnd_ = count;
}

bool DrawingLayer::bakeSlice() {
    if (!baking()) return false;
    const std::size_t before = baked_;
    // The child list may have become shorter since due_ was set.
    const std::size_t end = std::min(due_, numChildren());
    bakeRange(std::min(end, baked_ + kBakeSlice));
    // Done, or nothing could be baked (pieces gone unannounced, no target): the rest is live.
    if (baked_ >= end || baked_ == before) {
        // Resetting hiddenEnd_ matters most when baking made no progress: the pieces would
        // otherwise stay hidden for good.
        due_ = baked_;
        hiddenEnd_ = 0;
    }
    return baking();
}

void DrawingLayer::finishBake() {
    if (baking()) bakeRange(due_);
    due_ = baked_;
    hiddenEnd_ = 0;
}

// Adds children baked_ to count - 1 on top of what the target already holds, so baking has to go
// in child order. A count already reached does nothing, and without a target baked_ stays as it is
// and the pieces go on being drawn live.
void DrawingLayer::bakeRange(std::size_t count) {
    count = std::min(count, numChildren());
    if (count <= baked_ || !ensureTarget()) return;
    const float ppu = textures_.pixelsPerUnit();
    // The translation applies first, then the scale: at 2 pixels per unit the layer's (0, 0) lands
    // on pixel (32, 32), inside the margin. removePieces() must use the same transform to find the
    // pixels again.
    target_->addChildrenInPixels(*this, baked_, count,
                                 Affine::scaling(ppu, ppu) * Affine::translation(kBakedMargin, kBakedMargin),
                                 static_cast<float>(kSoftReach));
    baked_ = count;
    // Remembered so that draw() and removePieces() can tell whether the child at baked_ - 1 is
    // still the one baked last.
    lastBaked_ = child(count - 1).ref();
}

// The costly way back to a correct texture: everything is wiped and all current children are baked
// in one go, which also ends a bake in slices.
void DrawingLayer::rebake() {
    if (!target_) return;
    target_->clear();
    baked_ = due_ = hiddenEnd_ = 0;
    lastBaked_ = {};
    bakeRange(numChildren());
}

// Takes pieces out of the child list and repaints only the patch of texture they covered. Pieces
// that were still live need no repainting, since they never reached the target.
void DrawingLayer::removePieces(const std::vector<DisplayObject*>& pieces) {
    if (pieces.empty()) return;
    // Where the stroke lay is redrawn from the baked pieces below it: all of them.
    finishBake();
    const std::unordered_set<const DisplayObject*> leaving(pieces.begin(), pieces.end());
    const float ppu = textures_.pixelsPerUnit();
    const Affine toPixels = Affine::scaling(ppu, ppu) * Affine::translation(kBakedMargin, kBakedMargin);
    // Where the baked ones among them lay, in the target's pixels, and how many of the
    // baked children go.
    std::optional<Rect> area;
    std::size_t bakedLeaving = 0;
    for (std::size_t i = 0; i < std::min(baked_, numChildren()); ++i) {
        const DisplayObject& c = child(i);
        if (!leaving.count(&c)) continue;
        ++bakedLeaving;
        // The corners are carried into the target's pixels, and the patch grows to enclose each
        // leaving piece that was baked.
        const Rect r = (toPixels * c.localTransform()).apply(c.localBounds());
        area = area ? Rect{std::min(area->x0, r.x0), std::min(area->y0, r.y0), std::max(area->x1, r.x1),
                           std::max(area->y1, r.y1)}
                    : r;
    }
    // Has to be worked out before the removal below, which shifts the child indices and may take
    // away the last baked piece itself.
    const bool intact = baked_ > 0 && baked_ <= numChildren() && lastBaked_.get() == &child(baked_ - 1);
    for (DisplayObject* piece : pieces) {
        if (piece->parent() == this) removeChild(*piece);  // once, even when named twice
    }
    if (!target_ || bakedLeaving == 0) return;
    bool finite = true;
    // Converting a float that an int cannot hold is undefined, so such a patch is not rounded
    // below; everything is baked again instead.
    for (float v : {area->x0, area->y0, area->x1, area->y1}) {
        finite = finite && std::isfinite(v) && std::abs(v) < RenderTarget::kMaxPixels;
    }
    if (!intact || !finite) {
        rebake();
        return;
    }
    // The pieces that remain close up in the list: with 10 baked and 3 of them leaving, children 0
    // to 6 are the baked ones and child 6 is the new last.
    baked_ -= bakedLeaving;
    lastBaked_ = baked_ > 0 ? child(baked_ - 1).ref() : ObjectRef{};
    // A soft piece's rim reaches a pixel past its bounds; whole pixels and one more
    // keep the sub-pixel placement of its texture inside.
    const int x0 = static_cast<int>(std::floor(area->x0)) - kSoftReach, y0 = static_cast<int>(std::floor(area->y0)) - kSoftReach;
    const int x1 = static_cast<int>(std::ceil(area->x1)) + kSoftReach, y1 = static_cast<int>(std::ceil(area->y1)) + kSoftReach;
    target_->redrawChildrenWithin(PixelRect{x0, y0, x1 - x0, y1 - y0}, *this, 0, baked_, toPixels,
                                  static_cast<float>(kSoftReach));
}

// Draws the texture first and the live pieces over it, which is their child order. Pieces below
// hiddenEnd_ that are not baked yet are left out, unless the texture is stale.
void DrawingLayer::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    float a = parentAlpha * alpha;
    if (a <= 0) return;
    const Vec2 offset = childOffset();
    const Affine base = world * Affine::translation(offset.x, offset.y);
    std::size_t first = 0;
    // Pieces that left by another way than rebake() leave the target stale: draw them all then.
    const bool stale = baked_ > 0 && (baked_ > numChildren() || lastBaked_.get() != &child(baked_ - 1));
    if (!stale) {
        if (baked_ > 0) target_->draw(context, base * target_->localTransform(), a);
        first = std::max(baked_, hiddenEnd_);
    }
    for (std::size_t i = first; i < numChildren(); ++i) {
        const DisplayObject& c = child(i);
        if (!c.visible || c.alpha <= 0) continue;
        c.draw(context, base * c.localTransform(), a);
    }
}

void DrawingLayer::advanceAnimation(double nowMs) {
    // Baked pieces never move: only the running stroke's are walked each frame.
    for (std::size_t i = std::max(baked_, hiddenEnd_); i < numChildren(); ++i) child(i).advanceAnimation(nowMs);
}

// Decides whether a saved record may become a piece. Only the fields its type uses are checked,
// and the size tests also turn away NaN and infinity, since NaN > 0 is false and infinity exceeds
// the limit.
bool plausibleRecord(const DrawingRecord& r) {
    for (double c : {r.fill.r, r.fill.g, r.fill.b}) {
        if (!std::isfinite(c) || c < 0 || c > 1) return false;
    }
    if (r.type == DrawingRecord::Type::Circle) {
        return finiteWithin(r.x, kLargestCoordinate) && finiteWithin(r.y, kLargestCoordinate) && r.radius > 0 &&
               r.radius <= kLargestSize;
    }
    return finiteWithin(r.startX, kLargestCoordinate) && finiteWithin(r.startY, kLargestCoordinate) &&
           finiteWithin(r.endX, kLargestCoordinate) && finiteWithin(r.endY, kLargestCoordinate) && r.strokeWidth > 0 &&
           r.strokeWidth <= kLargestSize;
}

FreeDraw::FreeDraw(Engine& engine, ActionHandler& undoLog, FreeDrawParams params)
    : engine_(engine), undoLog_(undoLog), params_(std::move(params)) {
    if (!params_.view) throw ProgrammingError("FreeDraw needs a group to draw into");
    const ContentSize area = engine_.content();
    // Added before the pickers, so the drawing lies beneath them.
    drawGroup_ = &params_.view->add<DrawingLayer>(engine_.textures(), area.width, area.height);
    drawGroup_->name = "drawing";
    pickerGroup_ = &params_.view->add<Group>();
    pickerGroup_->name = "sizePickers";
    const float width = engine_.content().width;
    for (std::size_t i = 0; i < kPickerRadius.size(); ++i) {
        // Steps of 0.075 of the width: on a content width of 480 the pickers stand at 0, 36 and so
        // on in their group, and positionPickers() moves them all together.
        Vec2 at{static_cast<float>(i) * kPickerSpacing * width, 0};
        auto& background = pickerGroup_->add<Circle>(kPickerBackgroundRadius);
        background.setPosition(at);
        background.setFillColor(Color::white());
        background.alpha = 0.2f;
        background.setScale(kHiddenScale);
        // The touch area is the background of radius 20, the same for each brush however small its
        // dot. The index is captured by value because i ends with the loop.
        background.setTouchHandler([this, i](const TouchEvent& e) { return pick(i, e); });
        auto& circle = pickerGroup_->add<Circle>(kPickerRadius[i]);
        circle.setPosition(at);
        circle.name = "brushPicker" + std::to_string(i + 1);
        circle.setFillColor(Color::black());
        circle.setStrokeColor(Color::white());
        // The second brush is outlined as the chosen one from the start, so this has to agree with
        // the initial selectedPicker_ and brushSize_. Afterwards pick() moves the outline.
        circle.setStrokeWidth(i == 1 ? 2 : 1);
        circle.setScale(kHiddenScale);
        pickers_.push_back({background.ref(), circle.ref(), static_cast<int>(i + 1), kPickerRadius[i]});
    }
}

void FreeDraw::positionPickers(float x, float y) {
    // The right edge at full size, whatever scale the pickers are at just now.
    float rightEdge = static_cast<float>(kPickerRadius.size() - 1) * kPickerSpacing * engine_.content().width +
                      kPickerBackgroundRadius;
    // The given x is where the right edge of the last background comes to lie, so the row extends
    // to the left from there.
    pickerGroup_->x = x - rightEdge;
    pickerGroup_->y = y;
}

void FreeDraw::showPickers() { animatePickers(true); }
void FreeDraw::hidePickers() { animatePickers(false); }

// Scales the pickers in or out one after another. With 50 ms between them, the third starts at 100
// ms; when shown, its background is full size at 550 ms and its circle at 600 ms.
void FreeDraw::animatePickers(bool show) {
    pickerMoves_.clear();
    const Easing ease = show ? Easing(easing::outBack) : Easing(easing::inBack);
    for (std::size_t i = 0; i < pickers_.size(); ++i) {
        double delay = static_cast<double>(i) * kPickerDelayStepMs;
        auto move = [&](const ObjectRef& ref, float scale, double ms) {
            if (DisplayObject* o = ref.get()) {
                pickerMoves_.push_back(scopedTo(
                    engine_.transitions(), *o,
                    {.to = {{"xScale", scale}, {"yScale", scale}}, .timeMs = ms, .delayMs = delay, .easing = ease}));
            }
        };
        move(pickers_[i].background, show ? 1.0f : kHiddenScale, show ? 450 : 550);
        const float circle = i == selectedPicker_ ? kSelectedPickerScale : 1.0f;
        move(pickers_[i].circle, show ? circle : kHiddenScale, 500);
    }
    // Set at once, not when the animation ends: a tap on pickers that are shrinking away must not
    // make liftPicker() grow one again.
    pickersShown_ = show;
}

void FreeDraw::liftPicker(std::size_t from, std::size_t to) {
    if (!pickersShown_ || from == to) return;
    Transitions& transitions = engine_.transitions();
    auto ease = [&](const ObjectRef& ref, float scale) {
        if (DisplayObject* o = ref.get()) {
            // A show animation may still be running or waiting on this circle, and would fight the
            // new one over the same scale.
            transitions.cancelAll(*o);
            pickerMoves_.push_back(scopedTo(
                transitions, *o,
                {.to = {{"xScale", scale}, {"yScale", scale}}, .timeMs = kPickerLiftMs, .easing = easing::outQuad}));
        }
    };
    ease(pickers_[from].circle, 1.0f);
    ease(pickers_[to].circle, kSelectedPickerScale);
}

// Affects the brush circles and the pieces drawn from now on. Pieces already on the layer keep the
// fill stored in their own record.
void FreeDraw::setColor(const engine::Color& color) {
    selectedColor_ = color;
    for (Picker& p : pickers_) {
        if (DisplayObject* c = p.circle.get()) c->setFillColor((color));
    }
}

bool FreeDraw::pick(std::size_t index, const TouchEvent& event) {
    // The choice is made as the finger lands; the later phases are only reported as handled.
    if (event.phase != TouchPhase::Began) return true;
    if (params_.click) engine_.audio().play(params_.click, {.firstFreeFrom = 2});
    for (std::size_t i = 0; i < pickers_.size(); ++i) {
        if (DisplayObject* c = pickers_[i].circle.get()) c->setStrokeWidth(i == index ? 2 : 1);
    }
    brushSize_ = pickers_[index].mySize;
    // Kept before it is overwritten, since liftPicker() needs both indices. The new index is
    // stored even while the pickers are hidden, and the next show enlarges that circle.
    const std::size_t before = selectedPicker_;
    selectedPicker_ = index;
    liftPicker(before, index);
    return true;
}

// The single way from a record to a visible piece, used for fresh strokes and loaded drawings
// alike. It does not check the record: loadDrawing() does that beforehand.
DisplayObject& FreeDraw::addPiece(const DrawingRecord& record) {
    if (record.type == DrawingRecord::Type::Circle) {
        auto& dot = drawGroup_->add<Dot>(static_cast<float>(record.radius));
        dot.setPosition({static_cast<float>(record.x), static_cast<float>(record.y)});
        dot.setFillColor((record.fill));
        // The record is kept whole, in double precision, so saving does not pick up the rounding
        // to float that drawing needs.
        dot.info = record;
        return dot;
    }
    auto& segment = drawGroup_->add<Segment>(Vec2{static_cast<float>(record.startX), static_cast<float>(record.startY)},
                                             Vec2{static_cast<float>(record.endX), static_cast<float>(record.endY)});
    segment.setStrokeColor((record.fill));
    segment.setFillColor((record.fill));
    segment.setStrokeWidth(static_cast<float>(record.strokeWidth));
    segment.info = record;
    return segment;
}

// Handles one stroke at a time and reports each event as handled. A tap leaves a single dot; each
// move to a new point adds a segment and then a dot, and the dots round off the joints and ends.
bool FreeDraw::draw(const TouchEvent& event, DisplayObject& catcher) {
    const Vec2 p = event.position;
    auto dotAt = [&](Vec2 at) {
        // A dot is as wide as the line it joins: brush size 6 gives radius 3.
        return DrawingRecord{.type = DrawingRecord::Type::Circle, .x = at.x, .y = at.y, .radius = brushSize_ / 2,
                             .fill = selectedColor_};
    };
    if (event.phase == TouchPhase::Began) {
        // A second finger landing during a stroke does not start another.
        if (stroking_) return true;
        stroking_ = true;
        if (Stage* stage = catcher.stage()) stage->setFocus(catcher, event.id);
        objectTable_.clear();
        linePoints_ = {p};
        objectTable_.push_back(addPiece(dotAt(p)).ref());
        return true;
    }
    // Moves and releases that arrive after abandonStroke() end here without drawing anything.
    if (!stroking_) return true;
    if (event.phase == TouchPhase::Moved) {
        Vec2 last = linePoints_.back();
        // A move to the same point would add a segment of no length and a second identical dot.
        if (p.x == last.x && p.y == last.y) return true;
        linePoints_.push_back(p);
        objectTable_.push_back(addPiece({.type = DrawingRecord::Type::Line, .startX = last.x, .startY = last.y,
                                         .endX = p.x, .endY = p.y, .strokeWidth = brushSize_, .fill = selectedColor_})
                                   .ref());
        objectTable_.push_back(addPiece(dotAt(p)).ref());
        // A long scribble stays cheap to show: its older pieces join the baked ones.
        const std::size_t pieces = drawGroup_->numChildren();
        // A stroke has one piece plus two for each move, so if all below it is baked, the 128th
        // move brings it to 257 and bakes it so far.
        if (pieces - drawGroup_->baked() > kMostLivePieces) drawGroup_->bakeUpTo(pieces);
        return true;
    }
    // Any phase other than Began and Moved ends the stroke and keeps what was drawn.
    finishStroke(catcher, event.id);
    return true;
}

void FreeDraw::finishStroke(DisplayObject& catcher, int touchId) {
    stroking_ = false;
    if (Stage* stage = catcher.stage()) stage->clearFocus(touchId);
    linePoints_.clear();
    drawGroup_->bakeUpTo(drawGroup_->numChildren());
    // The whole stroke is logged as one action, with references to its pieces. The table is
    // cleared afterwards because a moved-from vector is in an unspecified state.
    undoLog_.log({.action = Action::Kind::Draw, .pieces = std::move(objectTable_)});
    objectTable_.clear();
}

// Takes the running stroke off the layer again and logs nothing, in contrast to finishStroke().
// Does nothing when no stroke is running.
void FreeDraw::abandonStroke() {
    if (!stroking_) return;
    stroking_ = false;
    linePoints_.clear();
    std::vector<ObjectRef> pieces = std::move(objectTable_);
    objectTable_.clear();
    erase(pieces);
}

void FreeDraw::erase(const std::vector<ObjectRef>& pieces) {
    std::vector<DisplayObject*> leaving;
    for (const ObjectRef& ref : pieces) {
        // References to pieces that are gone or no longer on this layer are passed over, so
        // erasing the same stroke twice does no harm.
        if (DisplayObject* piece = ref.get(); piece && piece->parent() == drawGroup_) leaving.push_back(piece);
    }
    // Baked pixels cannot be taken out one by one: where the stroke lay is drawn again
    // from the pieces that remain.
    drawGroup_->removePieces(leaving);
}

// Reads the children and not the texture, so the result is complete even while a loaded drawing is
// still being baked. The order is bottom to top, which loadDrawing() needs to stack the pieces the
// same way.
std::vector<DrawingRecord> FreeDraw::getDrawGroupInfo() const {
    std::vector<DrawingRecord> out;
    out.reserve(drawGroup_->numChildren());
    for (std::size_t i = 0; i < drawGroup_->numChildren(); ++i) {
        if (auto* piece = dynamic_cast<const DrawingPiece*>(&drawGroup_->child(i))) out.push_back(piece->info);
    }
    return out;
}

// Adds the records above whatever is already drawn and returns how many were left out as
// implausible. One bad record does not stop the rest.
std::size_t FreeDraw::loadDrawing(const std::vector<DrawingRecord>& records) {
    std::size_t skipped = 0;
    for (const DrawingRecord& r : records) {
        if (!plausibleRecord(r)) {
            ++skipped;
            continue;
        }
        addPiece(r);
    }
    drawGroup_->bakeInSlices(drawGroup_->numChildren());
    // A short drawing is already baked by now and needs no frame handler. If a handler from an
    // earlier load is still there, it carries on with the new range.
    if (drawGroup_->baking() && !bakeFrames_) {
        bakeFrames_ = Subscription(engine_.frames(), [this, layer = drawGroup_->ref()](const FrameEvent&) {
            // Stops when the layer is gone or nothing is left to bake, including when
            // removePieces() has finished the bake in the meantime.
            if (!layer.get() || !drawGroup_->bakeSlice()) cleanUp();
            return false;
        });
        // A screenshot taken halfway would lack the pieces still hidden, so the rest is baked just
        // before it.
        bakeScreenshot_ = Subscription(engine_.beforeScreenshot(), [this, layer = drawGroup_->ref()](const FrameEvent&) {
            if (layer.get()) finishBake();
            return false;
        });
    }
    return skipped;
}

void FreeDraw::finishBake() {
    drawGroup_->finishBake();
    cleanUp();
}

// Runs from inside the handlers it drops, so they must not touch their captures after calling it;
// both only return.
void FreeDraw::cleanUp() {
    bakeFrames_.reset();
    bakeScreenshot_.reset();
}

}  // namespace app
