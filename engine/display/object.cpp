/*
 * Implements the display tree's shared behaviour: transforms from local to content coordinates,
 * and groups that own, order, measure, hit-test, draw and dump their children. Geometry is
 * computed on request by walking parent or child links, so nothing here goes stale when a public
 * field such as x changes. Ownership enters a group through insertAt and leaves through detach,
 * which keep the parent link in step with the child list. Drawing and touches share the same child
 * offset, but drawing runs from the bottom up and touches from the top down.
 */
#include "engine/display/object.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/display/layer_cache.h"
#include "engine/display/stage.h"

namespace engine {

DisplayObject::DisplayObject() : token_(std::make_shared<DisplayObject*>(this)) {}

// ObjectRef reads the address through this shared token, so a reference that has locked the token
// while the object dies finds null in it, not a dangling pointer.
DisplayObject::~DisplayObject() { *token_ = nullptr; }

Stage* DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (top->parent_) top = top->parent_;
    return Stage::ofRoot(*top);
}

// The rightmost factor acts first: scale, then turn, then move. With xScale 2, no rotation and x
// 100, local 10 lands at 120 in the parent.
Affine DisplayObject::localTransform() const {
    Affine t = Affine::translation(x, y);
    if (rotation != 0) t = t * Affine::rotation(rotation);
    if (xScale != 1 || yScale != 1) t = t * Affine::scaling(xScale, yScale);
    return t;
}

Affine DisplayObject::contentTransform() const {
    Affine t = localTransform();
    // Each parent goes on the left, since it acts after what lies below it; its child offset comes
    // between its own transform and the child's.
    for (const Group* p = parent_; p; p = p->parent_) {
        Vec2 offset = p->childOffset();
        t = p->localTransform() * Affine::translation(offset.x, offset.y) * t;
    }
    return t;
}

Rect DisplayObject::localBounds() const { return {}; }

Rect DisplayObject::contentBounds() const {
    Affine t = contentTransform();
    return t.apply(localBounds());
}

// The pointer leads into the object itself, so it is good only while the object lives.
float* DisplayObject::numericProperty(std::string_view propertyName) {
    if (propertyName == "x") return &x;
    if (propertyName == "y") return &y;
    if (propertyName == "xScale") return &xScale;
    if (propertyName == "yScale") return &yScale;
    if (propertyName == "rotation") return &rotation;
    if (propertyName == "alpha") return &alpha;
    if (propertyName == "anchorX") return &anchorX;
    if (propertyName == "anchorY") return &anchorY;
    return nullptr;
}

void DisplayObject::removeSelf() {
    if (parent_) parent_->removeChild(*this);
}

void DisplayObject::toFront() {
    if (parent_) parent_->moveChild(*this, parent_->numChildren() - 1);
}

void DisplayObject::toBack() {
    if (parent_) parent_->moveChild(*this, 0);
}

void DisplayObject::describe(nlohmann::json& out) const {
    out["type"] = typeName();
    if (!name.empty()) out["name"] = name;
    Rect b = contentBounds();
    out["bounds"] = {b.x0, b.y0, b.x1, b.y1};
    out["alpha"] = alpha;
    out["visible"] = visible;
    out["color"] = {fill_.r, fill_.g, fill_.b};
}

// --- Group ---------------------------------------------------------------------------

void Group::insertAt(std::size_t index, std::unique_ptr<DisplayObject> child) {
    if (!child) throw ProgrammingError("Group::insertAt: null child");
    // The walk starts at this group, so it refuses both the group itself and an ancestor, either
    // of which would make an ownership cycle and leave the parent walks without an end.
    for (const Group* p = this; p; p = p->parent_) {
        if (p == child.get()) throw ProgrammingError("Group::insertAt: a group cannot contain itself");
    }
    if (child->parent_) throw ProgrammingError("Group::insertAt: child already has a parent; use adopt");
    child->parent_ = this;
    // A too large index means on top.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Group::adopt(DisplayObject& child) {
    if (child.parent_ == this) {
        moveChild(child, children_.size() - 1);
        return;
    }
    std::unique_ptr<DisplayObject> owned = child.parent_ ? child.parent_->detach(child) : nullptr;
    if (!owned) throw ProgrammingError("Group::adopt: the object is not owned by a group");
    insertAt(children_.size(), std::move(owned));
}

std::unique_ptr<DisplayObject> Group::detach(DisplayObject& child) {
    // Searched from the top: removeAll takes children from there, and stays linear.
    auto top = std::find_if(children_.rbegin(), children_.rend(), [&](auto& c) { return c.get() == &child; });
    // A reverse iterator's base is one place past its element, so stepping once more before taking
    // the base gives the forward iterator to the same child. Ownership moves out before the erase,
    // which would otherwise destroy the child.
    if (top == children_.rend()) return nullptr;
    auto it = std::next(top).base();
    std::unique_ptr<DisplayObject> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

void Group::removeChild(DisplayObject& child) {
    Stage* onStage = stage();
    std::unique_ptr<DisplayObject> owned = detach(child);
    if (!owned) return;
    // On a stage the child is handed over to be destroyed later; off stage it dies when this
    // function returns.
    if (onStage) {
        onStage->bury(std::move(owned));
    }
}

void Group::removeAll() {
    while (!children_.empty()) removeChild(*children_.back());
}

std::size_t Group::indexOf(const DisplayObject& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == &child) return i;
    }
    return children_.size();
}

// The index counts places after the child has been taken out, so it is the child's final position:
// moving A in A B C D to 2 gives B C A D. An object that is not a child here is left alone.
void Group::moveChild(DisplayObject& child, std::size_t index) {
    std::size_t from = indexOf(child);
    if (from == children_.size()) return;
    auto owned = std::move(children_[from]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(from));
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

Rect Group::localBounds() const {
    Rect bounds;
    bool any = false;
    Vec2 offset = childOffset();
    for (auto& c : children_) {
        Rect b = (Affine::translation(offset.x, offset.y) * c->localTransform()).apply(c->localBounds());
        // An empty group has no extent, yet its position would stretch the joint bounds to a point
        // where nothing shows.
        if (b.width() == 0 && b.height() == 0 && c->typeName() == "group" &&
            static_cast<const Group&>(*c).numChildren() == 0) {
            continue;
        }
        bounds = any ? Rect{std::min(bounds.x0, b.x0), std::min(bounds.y0, b.y0), std::max(bounds.x1, b.x1),
                            std::max(bounds.y1, b.y1)}
                     : b;
        any = true;
    }
    return bounds;
}

// Measures the children without the offset; going through Group::localBounds would call back here
// without end. With children spanning x 10 to 50 and anchorX 0.5 the offset is -30, which puts
// them at -20 to 20 around the group's origin.
Vec2 Group::childOffset() const {
    if (!anchorChildren || children_.empty()) return {};
    Rect b;
    bool any = false;
    for (auto& c : children_) {
        Rect cb = c->localTransform().apply(c->localBounds());
        b = any ? Rect{std::min(b.x0, cb.x0), std::min(b.y0, cb.y0), std::max(b.x1, cb.x1), std::max(b.y1, cb.y1)} : cb;
        any = true;
    }
    return {-(b.x0 + anchorX * b.width()), -(b.y0 + anchorY * b.height())};
}

bool Group::hitTest(Vec2 local) const {
    Vec2 offset = childOffset();
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        const DisplayObject& c = **it;
        if (!c.takesTouches()) continue;
        // Undoes the steps of drawing in reverse: the group's offset first, then the child's own
        // transform.
        Vec2 childLocal = c.localTransform().inverse().apply(local - offset);
        if (c.hitTest(childLocal)) return true;
    }
    return false;
}

void Group::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    drawChildren(context, world, parentAlpha * alpha);
}

void Group::drawChildren(RenderContext& context, const Affine& world, float groupAlpha) const {
    if (groupAlpha <= 0) return;
    Vec2 offset = childOffset();
    Affine base = world * Affine::translation(offset.x, offset.y);
    std::size_t first = 0;
    // The cache draws the bottom children, so the live loop starts above them; when it declines,
    // all are drawn live from 0. The count may exceed the number of children, hence the min.
    if (cache_ && cache_->draw(context, *this, base, groupAlpha)) first = std::min(cache_->count(), children_.size());
    for (std::size_t i = first; i < children_.size(); ++i) {
        const DisplayObject& c = *children_[i];
        if (!c.visible || c.alpha <= 0) continue;
        c.draw(context, base * c.localTransform(), groupAlpha);
    }
}

// Defined here because the header only declares LayerCache, and destroying the unique_ptr to it
// needs the full type.
Group::Group() = default;
Group::~Group() = default;

// A count of 0 drops the cache; any other count replaces it with a fresh one.
void Group::cacheBottomChildren(TextureCache& textures, std::size_t count) {
    cache_ = count > 0 ? std::make_unique<LayerCache>(textures, count) : nullptr;
}

void Group::advanceAnimation(double nowMs) {
    // A child's step must not add or remove children of this group, as that would invalidate the
    // loop's iterators.
    for (auto& c : children_) c->advanceAnimation(nowMs);
}

void Group::describe(nlohmann::json& out) const {
    DisplayObject::describe(out);
    // The base class has just written the fill colour, which Group's own drawing does not use.
    out.erase("color");
    auto& list = out["children"] = nlohmann::json::array();
    for (auto& c : children_) {
        nlohmann::json child;
        c->describe(child);
        list.push_back(std::move(child));
    }
}

}  // namespace engine
