#pragma once
// The display tree. A Group owns its children (std::unique_ptr); everything else
// (timers, transitions, touch focus, physics bodies) holds an ObjectRef, which goes
// empty when the object is destroyed. Child order is stacking order: the last child
// is drawn on top and is the first to be offered a touch.
//
// Positions are content units, origin top-left, y down. An object's (x, y) is where
// its anchor point lies in its parent; anchors run from 0 (left/top) to 1.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/types.h"
#include "engine/display/affine.h"
#include "engine/input/phases.h"

namespace engine {

class DisplayObject;
class Group;
class Stage;
class RenderContext;
class LayerCache;
class TextureCache;

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;   ///< content units
    Vec2 start;      ///< where this touch began, content units
    int id = 0;      ///< one id per finger; the mouse is touch 0
    double timeMs = 0;
};

/// Answers true to consume the touch, so that objects beneath do not see it.
using TouchHandler = std::function<bool(const TouchEvent&)>;

/// Weak reference to a display object; empty once the object is destroyed.
class ObjectRef {
public:
    ObjectRef() = default;
    DisplayObject* get() const {
        auto token = token_.lock();
        return token ? *token : nullptr;
    }
    template <class T>
    T* as() const { return dynamic_cast<T*>(get()); }
    explicit operator bool() const { return get() != nullptr; }

private:
    friend class DisplayObject;
    explicit ObjectRef(std::weak_ptr<DisplayObject*> token) : token_(std::move(token)) {}
    std::weak_ptr<DisplayObject*> token_;
};

class DisplayObject {
public:
    DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;
    virtual ~DisplayObject();

    /// "group", "image", "rect", ... as written in state dumps.
    virtual std::string_view typeName() const = 0;

    float x = 0, y = 0;
    float anchorX = 0.5f, anchorY = 0.5f;
    float xScale = 1, yScale = 1;
    float rotation = 0;  ///< degrees, clockwise on screen
    float alpha = 1;
    bool visible = true;
    std::string name;  ///< documented name in state dumps ("1_08", "BUT_5"); may be empty

    void setPosition(Vec2 p) { x = p.x; y = p.y; }
    void setAnchor(float ax, float ay) { anchorX = ax; anchorY = ay; }
    void setScale(float s) { xScale = yScale = s; }

    /// Shapes are filled with it; images and text are multiplied by it (tint).
    virtual void setFillColor(Color c) { fill_ = c; }
    Color fillColor() const { return fill_; }
    void setStrokeColor(Color c) { stroke_ = c; }
    Color strokeColor() const { return stroke_; }
    void setStrokeWidth(float w) { strokeWidth_ = w; }
    float strokeWidth() const { return strokeWidth_; }

    Group* parent() const { return parent_; }
    /// The stage this object is shown on, or null when it is not in a stage's tree.
    Stage* stage() const;
    ObjectRef ref() const { return ObjectRef(token_); }

    Affine localTransform() const;
    /// Local coordinates to content coordinates, through every parent.
    Affine contentTransform() const;
    Vec2 localToContent(Vec2 local) const { return contentTransform().apply(local); }
    Vec2 contentToLocal(Vec2 content) const { return contentTransform().inverse().apply(content); }

    /// Own geometry in local coordinates (the anchor already applied).
    virtual Rect localBounds() const;
    /// Bounds as on screen, content units.
    Rect contentBounds() const;
    /// Unscaled size of the object's own geometry.
    float width() const { return localBounds().width(); }
    float height() const { return localBounds().height(); }

    void setTouchHandler(TouchHandler handler) { touchHandler_ = std::move(handler); }
    bool hasTouchHandler() const { return static_cast<bool>(touchHandler_); }
    /// Offers the touch to this object's handler; true when consumed.
    bool offerTouch(const TouchEvent& event) { return touchHandler_ ? touchHandler_(event) : false; }

    /// When true the object takes touches even while hidden or fully transparent
    /// (an invisible touch catcher); it is still not drawn.
    bool hitTestable = false;
    /// Hidden objects and fully transparent ones take no touches (alpha 0.01 does),
    /// unless they are hit-testable.
    bool takesTouches() const { return hitTestable || (visible && alpha > 0.0f); }
    /// `local` in this object's local coordinates.
    virtual bool hitTest(Vec2 local) const { return localBounds().contains(local); }

    /// Moves time-driven content (sprite frames) on to `nowMs`; the stage calls it once a frame.
    virtual void advanceAnimation(double nowMs) { (void)nowMs; }

    /// Draws the object; `world` maps local coordinates to device pixels.
    virtual void draw(RenderContext& context, const Affine& world, float parentAlpha) const = 0;

    /// Numeric property by name, for transitions: x, y, xScale, yScale, rotation, alpha,
    /// plus whatever a subclass exposes. Null when there is no such property.
    virtual float* numericProperty(std::string_view propertyName);

    /// Removes the object from its parent; destruction waits for the end of the
    /// current dispatch when the object is on a stage.
    void removeSelf();
    void toFront();
    void toBack();

    /// The object as written in a state dump: type, name, bounds, alpha, visible, colour.
    virtual void describe(nlohmann::json& out) const;

protected:
    Color fill_ = Color::white();
    Color stroke_ = Color::clear();
    float strokeWidth_ = 0;

private:
    friend class Group;
    Group* parent_ = nullptr;
    std::shared_ptr<DisplayObject*> token_;
    TouchHandler touchHandler_;
};

class Group : public DisplayObject {
public:
    Group();
    ~Group() override;

    std::string_view typeName() const override { return "group"; }

    /// From now on the bottom `count` children (all of them: SIZE_MAX) are drawn
    /// through a render target that is drawn again only when what they show changes
    /// (see layer_cache.h); for still or sliding layers under something that moves.
    /// `textures` must outlive the group.
    void cacheBottomChildren(TextureCache& textures, std::size_t count);
    const LayerCache* layerCache() const { return cache_.get(); }

    /// When true the anchor applies to the children's joint bounds, so the group
    /// turns and scales about that point; otherwise about its origin.
    bool anchorChildren = false;

    template <class T, class... Args>
    T& add(Args&&... args) {
        return insert(std::make_unique<T>(std::forward<Args>(args)...));
    }
    template <class T>
    T& insert(std::unique_ptr<T> child) {
        T& ref = *child;
        insertAt(children_.size(), std::unique_ptr<DisplayObject>(std::move(child)));
        return ref;
    }
    /// Inserts at `index` in stacking order (0 = bottom); an object that has a parent moves.
    void insertAt(std::size_t index, std::unique_ptr<DisplayObject> child);
    /// Moves an object that lives elsewhere in a tree into this group, on top.
    void adopt(DisplayObject& child);
    /// Detaches `child` and hands over its ownership.
    std::unique_ptr<DisplayObject> detach(DisplayObject& child);
    /// Removes and destroys `child` (deferred while the stage dispatches).
    void removeChild(DisplayObject& child);
    void removeAll();

    std::size_t numChildren() const { return children_.size(); }
    DisplayObject& child(std::size_t index) const { return *children_.at(index); }
    std::size_t indexOf(const DisplayObject& child) const;
    void moveChild(DisplayObject& child, std::size_t index);

    Rect localBounds() const override;
    bool hitTest(Vec2 local) const override;
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    void describe(nlohmann::json& out) const override;
    void advanceAnimation(double nowMs) override;

    /// Offset that anchorChildren adds in front of the children's coordinates.
    virtual Vec2 childOffset() const;

protected:
    void drawChildren(RenderContext& context, const Affine& world, float alpha) const;

private:
    friend class DisplayObject;
    std::vector<std::unique_ptr<DisplayObject>> children_;
    std::unique_ptr<LayerCache> cache_;
};

/// The bounds of a w × h object with the given anchor, in local coordinates.
inline Rect anchoredRect(float w, float h, float anchorX, float anchorY) {
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

}  // namespace engine
