/*
 * Keeps the root of the display tree, routes touches through it and holds removed objects until
 * flush(). A touch goes to the object with focus for its id if that object is still on this stage;
 * otherwise the tree is searched and the hit objects are asked in turn, topmost first. Handlers
 * run in the middle of this and may change the tree or the focus, so the code checks both again
 * after calling them.
 */
#include "engine/display/stage.h"

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/display/container.h"

namespace engine {

// A type of its own, so that ofRoot can tell a stage's root from any other group and get from it
// to the stage.
class Stage::RootGroup : public Group {
public:
    explicit RootGroup(Stage& owner) : owner_(owner) {}
    std::string_view typeName() const override { return "stage"; }
    Stage& owner() const { return owner_; }

private:
    Stage& owner_;
};

Stage::Stage(float contentWidth, float contentHeight, int pixelWidth, int pixelHeight, UnhandledErrors& errors)
    : root_(std::make_unique<RootGroup>(*this)),
      contentWidth_(contentWidth),
      contentHeight_(contentHeight),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      errors_(errors) {}

// Members would otherwise go in reverse order, with `root_` after `focus_` and `graveyard_`; this
// way objects are destroyed while both still exist.
Stage::~Stage() {
    graveyard_.clear();
    root_.reset();
}

Group& Stage::root() { return *root_; }

Stage* Stage::ofRoot(const DisplayObject& root) {
    auto* r = dynamic_cast<const RootGroup*>(&root);
    return r ? &r->owner() : nullptr;
}

float Stage::pixelsPerUnit() const {
    // For 480 x 320 units on 960 x 720 pixels the axes give 2 and 2.25, and the result is 2.25;
    // contentToPixels keeps the two apart.
    return std::max(static_cast<float>(pixelWidth_) / contentWidth_, static_cast<float>(pixelHeight_) / contentHeight_);
}

Affine Stage::contentToPixels() const {
    return Affine::scaling(static_cast<float>(pixelWidth_) / contentWidth_, static_cast<float>(pixelHeight_) / contentHeight_);
}

namespace {

// Depth first, topmost child first; a group with a handler comes after the children
// that were hit inside it.
bool collect(DisplayObject& object, Vec2 local, std::vector<DisplayObject*>& out) {
    if (!object.takesTouches()) return false;
    bool hit = false;
    if (auto* group = dynamic_cast<Group*>(&object)) {
        // Clipped children outside the box cannot be touched.
        if (dynamic_cast<Container*>(&object) && !object.localBounds().contains(local)) return false;
        Vec2 offset = group->childOffset();
        for (std::size_t i = group->numChildren(); i-- > 0;) {
            DisplayObject& c = group->child(i);
            // Undoes the group's offset, then the child's transform: with no offset, (50, 40) is
            // (20, 30) to a child moved by (30, 10).
            Vec2 childLocal = c.localTransform().inverse().apply(local - offset);
            // The call stands before the ||, so siblings further down are searched even after a
            // hit.
            hit = collect(c, childLocal, out) || hit;
        }
    } else {
        hit = object.hitTest(local);
    }
    if (hit && object.hasTouchHandler()) out.push_back(&object);
    return hit;
}

}  // namespace

std::vector<DisplayObject*> Stage::touchCandidates(Vec2 content) {
    std::vector<DisplayObject*> out;
    collect(*root_, content, out);
    return out;
}

bool Stage::dispatchTouch(const TouchEvent& event) {
    bool ending = event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled;
    if (auto it = focus_.find(event.id); it != focus_.end()) {
        DisplayObject* focused = it->second.get();
        if (focused && focused->stage() == this) {
            errors_.guard("touch", [&] { focused->offerTouch(event); });
            // Erased by id, because the handler may have set or cleared the focus and left `it`
            // invalid.
            if (ending) focus_.erase(event.id);
            return true;
        }
        // The focused object is gone or has left this stage, so the touch is offered like one
        // without focus.
        focus_.erase(it);
    }
    bool consumed = false;
    // The list holds plain pointers, so an object removed by a handler has to stay alive through
    // the loop, which bury provides for.
    for (DisplayObject* candidate : touchCandidates(event.position)) {
        // A handler earlier in the list may have removed this one.
        if (candidate->stage() != this) continue;
        consumed = errors_.guardValue("touch", false, [&] { return candidate->offerTouch(event); });
        if (consumed) break;
    }
    // Also drops a focus taken during this last phase, which would otherwise catch the next touch
    // with the same id.
    if (ending) focus_.erase(event.id);
    return consumed;
}

void Stage::setFocus(DisplayObject& object, int touchId) { focus_[touchId] = object.ref(); }

void Stage::clearFocus(int touchId) { focus_.erase(touchId); }

DisplayObject* Stage::focus(int touchId) const {
    auto it = focus_.find(touchId);
    return it == focus_.end() ? nullptr : it->second.get();
}

void Stage::bury(std::unique_ptr<DisplayObject> object) { graveyard_.push_back(std::move(object)); }

void Stage::flush() {
    // Destructors may bury more (a group's children go with it, but user code in
    // destructors could remove others); loop until quiet.
    while (!graveyard_.empty()) {
        // Destroying a local batch lets bury append to `graveyard_` meanwhile, instead of to the
        // vector being cleared.
        auto batch = std::move(graveyard_);
        graveyard_.clear();
        batch.clear();
    }
}

void Stage::describe(nlohmann::json& out) const {
    // Lists the root's children from the bottom up and leaves out the root itself; an empty stage
    // gives an empty array.
    out = nlohmann::json::array();
    for (std::size_t i = 0; i < root_->numChildren(); ++i) {
        nlohmann::json child;
        root_->child(i).describe(child);
        out.push_back(std::move(child));
    }
}

}  // namespace engine
