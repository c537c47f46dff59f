/*
 * Turns touches into a hand drawing of dots and segments, and keeps the brush-size pickers in a
 * second group on the same view. A touch goes through draw(), which makes a DrawingRecord and
 * hands it to addPiece(); restored records take the same route, so drawn and loaded pieces are
 * built alike. While a stroke runs, objectTable_ gathers its pieces, and finishStroke() moves them
 * to the undo log as one action. getDrawGroupInfo() reads the records back from the group's
 * children, so an erased piece is gone from the saved drawing too.
 */
#include "app/colouring/free_draw.h"

#include <cmath>

#include "app/colouring/action_handler.h"
#include "app/colouring/tint.h"
#include "engine/anim/easing.h"
#include "engine/audio/audio.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"

namespace app {

using namespace engine;

namespace {

constexpr float kPickerBackgroundRadius = 20;
// Hidden pickers are shrunk, not removed: a background of radius 20 ends up 0.2 units in radius.
constexpr float kHiddenScale = 0.01f;
constexpr float kPickerSpacing = 0.075f;  // of the content width
constexpr double kPickerDelayStepMs = 50;
// Beyond any screen: a coordinate or size past this did not come from a finger.
constexpr double kLargestCoordinate = 100000;
constexpr double kLargestSize = 1000;

// Shape and record are one object, so getDrawGroupInfo() can reach the record from a plain child
// with a dynamic_cast.
class Dot : public Circle, public DrawingPiece {
public:
    explicit Dot(float radius) : Circle(radius) {}
};

class Segment : public Line, public DrawingPiece {
public:
    Segment(Vec2 from, Vec2 to) : Line(from, to) {}
};

bool finiteWithin(double v, double limit) { return std::isfinite(v) && std::abs(v) <= limit; }

}  // namespace

// Only the fields that the record's type uses are checked; whatever is not a Circle is judged as a
// line.
bool plausibleRecord(const DrawingRecord& r) {
    for (double c : r.fill) {
        if (!std::isfinite(c) || c < 0 || c > 1) return false;
    }
    if (r.type == DrawingRecord::Type::Circle) {
        // The radius needs no separate finite test: NaN fails the comparison with 0, and infinity
        // fails the upper limit.
        return finiteWithin(r.x, kLargestCoordinate) && finiteWithin(r.y, kLargestCoordinate) && r.radius > 0 &&
               r.radius <= kLargestSize;
    }
    return finiteWithin(r.startX, kLargestCoordinate) && finiteWithin(r.startY, kLargestCoordinate) &&
           finiteWithin(r.endX, kLargestCoordinate) && finiteWithin(r.endY, kLargestCoordinate) && r.strokeWidth > 0 &&
           r.strokeWidth <= kLargestSize;
}

// The drawing group is added before the picker group, so the pickers lie above whatever is drawn
// later.
FreeDraw::FreeDraw(Engine& engine, ActionHandler& undoLog, FreeDrawParams params)
    : engine_(engine), undoLog_(undoLog), params_(std::move(params)) {
    if (!params_.view) throw ProgrammingError("FreeDraw needs a group to draw into");
    drawGroup_ = &params_.view->add<Group>();
    drawGroup_->name = "drawing";
    pickerGroup_ = &params_.view->add<Group>();
    pickerGroup_->name = "sizePickers";
    const float width = engine_.content().width;
    for (std::size_t i = 0; i < kPickerRadius.size(); ++i) {
        Vec2 at{static_cast<float>(i) * kPickerSpacing * width, 0};
        auto& background = pickerGroup_->add<Circle>(kPickerBackgroundRadius);
        background.setPosition(at);
        background.setFillColor(Color::white());
        background.alpha = 0.2f;
        background.setScale(kHiddenScale);
        // The handler keeps `this` and a copy of the index, so this object must live as long as
        // the background can be touched.
        background.setTouchHandler([this, i](const TouchEvent& e) { return pick(i, e); });
        auto& circle = pickerGroup_->add<Circle>(kPickerRadius[i]);
        circle.setPosition(at);
        circle.setFillColor(Color::black());
        circle.setStrokeColor(Color::white());
        circle.setStrokeWidth(i == 1 ? 2 : 1);
        circle.setScale(kHiddenScale);
        pickers_.push_back({background.ref(), circle.ref(), static_cast<int>(i + 1), kPickerRadius[i]});
    }
}

void FreeDraw::positionPickers(float x, float y) {
    // The right edge at full size, whatever scale the pickers are at just now.
    float rightEdge = static_cast<float>(kPickerRadius.size() - 1) * kPickerSpacing * engine_.content().width +
                      kPickerBackgroundRadius;
    // With a content width of 400 the last centre is at 2 × 0.075 × 400 = 60 and the right edge at
    // 80, so x = 390 puts the group at 310.
    pickerGroup_->x = x - rightEdge;
    pickerGroup_->y = y;
}

void FreeDraw::showPickers() { animatePickers(true); }
void FreeDraw::hidePickers() { animatePickers(false); }

void FreeDraw::animatePickers(bool show) {
    // Moves still running are cancelled first; otherwise a quick hide after a show would leave two
    // transitions writing the same scales.
    for (TransitionId id : pickerMoves_) engine_.transitions().cancel(id);
    pickerMoves_.clear();
    const float scale = show ? 1.0f : kHiddenScale;
    const Easing ease = show ? Easing(easing::outBack) : Easing(easing::inBack);
    for (std::size_t i = 0; i < pickers_.size(); ++i) {
        // Picker i starts i × 50 ms late, so the last one waits 100 ms. Showing is over after 600
        // ms (its circle), hiding after 650 ms (its background).
        double delay = static_cast<double>(i) * kPickerDelayStepMs;
        auto move = [&](const ObjectRef& ref, double ms) {
            if (DisplayObject* o = ref.get()) {
                pickerMoves_.push_back(engine_.transitions().to(
                    *o, {.to = {{"xScale", scale}, {"yScale", scale}}, .timeMs = ms, .delayMs = delay, .easing = ease}));
            }
        };
        move(pickers_[i].background, show ? 450 : 550);
        move(pickers_[i].circle, 500);
    }
}

// Pieces already drawn keep their colour, because each has its own copy in its record; the next
// piece takes the new one, even in the middle of a stroke.
void FreeDraw::setColor(const Colour& color) {
    selectedColor_ = color;
    for (Picker& p : pickers_) {
        if (DisplayObject* c = p.circle.get()) c->setFillColor(toTint(color));
    }
}

bool FreeDraw::pick(std::size_t index, const TouchEvent& event) {
    // Later phases of the touch are consumed without effect, so one tap chooses and clicks once.
    if (event.phase != TouchPhase::Began) return true;
    if (params_.click) engine_.audio().play(params_.click, {.firstFreeFrom = 2});
    for (std::size_t i = 0; i < pickers_.size(); ++i) {
        if (DisplayObject* c = pickers_[i].circle.get()) c->setStrokeWidth(i == index ? 2 : 1);
    }
    // The picker's radius becomes the full brush width: the picker of radius 10 draws segments 10
    // wide and dots of radius 5.
    brushSize_ = pickers_[index].mySize;
    return true;
}

DisplayObject& FreeDraw::addPiece(const DrawingRecord& record) {
    if (record.type == DrawingRecord::Type::Circle) {
        auto& dot = drawGroup_->add<Dot>(static_cast<float>(record.radius));
        dot.setPosition({static_cast<float>(record.x), static_cast<float>(record.y)});
        dot.setFillColor(toTint(record.fill));
        // The record is kept as it came, while the shape gets values narrowed to float, so saving
        // and loading again does not change the numbers.
        dot.info = record;
        return dot;
    }
    auto& segment = drawGroup_->add<Segment>(Vec2{static_cast<float>(record.startX), static_cast<float>(record.startY)},
                                             Vec2{static_cast<float>(record.endX), static_cast<float>(record.endY)});
    segment.setStrokeColor(toTint(record.fill));
    segment.setFillColor(toTint(record.fill));
    segment.setStrokeWidth(static_cast<float>(record.strokeWidth));
    segment.info = record;
    return segment;
}

bool FreeDraw::draw(const TouchEvent& event, DisplayObject& catcher) {
    const Vec2 p = event.position;
    auto dotAt = [&](Vec2 at) {
        // Half the brush size as radius makes the dot exactly as wide as the segments it joins.
        return DrawingRecord{.type = DrawingRecord::Type::Circle, .x = at.x, .y = at.y, .radius = brushSize_ / 2,
                             .fill = selectedColor_};
    };
    if (event.phase == TouchPhase::Began) {
        // A second finger that lands during a stroke is swallowed and does not start the stroke
        // afresh, which would drop the gathered pieces from the undo entry.
        if (stroking_) return true;
        stroking_ = true;
        if (Stage* stage = catcher.stage()) stage->setFocus(catcher, event.id);
        objectTable_.clear();
        linePoints_ = {p};
        objectTable_.push_back(addPiece(dotAt(p)).ref());
        return true;
    }
    if (!stroking_) return true;
    if (event.phase == TouchPhase::Moved) {
        Vec2 last = linePoints_.back();
        // A move that reports the same point again would add a segment of no length and a second
        // dot on the first.
        if (p.x == last.x && p.y == last.y) return true;
        linePoints_.push_back(p);
        // The segment goes in before its end dot, so three different touch points give 1 + 2 + 2 =
        // 5 pieces, in drawing order.
        objectTable_.push_back(addPiece({.type = DrawingRecord::Type::Line, .startX = last.x, .startY = last.y,
                                         .endX = p.x, .endY = p.y, .strokeWidth = brushSize_, .fill = selectedColor_})
                                   .ref());
        objectTable_.push_back(addPiece(dotAt(p)).ref());
        return true;
    }
    // Any other phase ends the stroke, so a cancelled touch keeps its pieces and is logged like a
    // finished one.
    finishStroke(catcher, event.id);
    return true;
}

void FreeDraw::finishStroke(DisplayObject& catcher, int touchId) {
    stroking_ = false;
    if (Stage* stage = catcher.stage()) stage->clearFocus(touchId);
    linePoints_.clear();
    undoLog_.log({.action = Action::Kind::Draw, .pieces = std::move(objectTable_)});
    // A moved-from vector has no promised content, so it is emptied explicitly.
    objectTable_.clear();
}

void FreeDraw::erase(const std::vector<ObjectRef>& pieces) {
    for (const ObjectRef& ref : pieces) {
        // A reference may have outlived its piece, or the piece may have left the group already;
        // both are passed over.
        if (DisplayObject* piece = ref.get(); piece && piece->parent() == drawGroup_) drawGroup_->removeChild(*piece);
    }
}

std::vector<DrawingRecord> FreeDraw::getDrawGroupInfo() const {
    std::vector<DrawingRecord> out;
    out.reserve(drawGroup_->numChildren());
    for (std::size_t i = 0; i < drawGroup_->numChildren(); ++i) {
        if (auto* piece = dynamic_cast<const DrawingPiece*>(&drawGroup_->child(i))) out.push_back(piece->info);
    }
    return out;
}

// Pieces are added in record order, which restores the stacking that getDrawGroupInfo() read.
// objectTable_ is not touched, so a loaded piece never joins a stroke's undo entry.
std::size_t FreeDraw::loadDrawing(const std::vector<DrawingRecord>& records) {
    std::size_t skipped = 0;
    for (const DrawingRecord& r : records) {
        if (!plausibleRecord(r)) {
            ++skipped;
            continue;
        }
        addPiece(r);
    }
    return skipped;
}

}  // namespace app
