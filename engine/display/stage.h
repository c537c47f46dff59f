#pragma once
// The stage: the root of the display tree over the content area, touch dispatch
// with per-object focus, and deferred destruction. Objects removed while events are
// being dispatched live on until the end of the frame, so a handler may remove
// itself or anything else without pulling the tree from under the walk.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/display/object.h"

namespace engine {

class UnhandledErrors;

class Stage {
public:
    /// `contentWidth` × `contentHeight` content units shown on `pixelWidth` × `pixelHeight` pixels.
    Stage(float contentWidth, float contentHeight, int pixelWidth, int pixelHeight, UnhandledErrors& errors);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Group& root();
    float contentWidth() const { return contentWidth_; }
    float contentHeight() const { return contentHeight_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    /// Device pixels per content unit, the larger of the two axes (the content area is stretched).
    float pixelsPerUnit() const;
    /// Content units to device pixels.
    Affine contentToPixels() const;

    /// Offers a touch to the topmost hit object, then to those beneath, until one
    /// consumes it; with focus set, only the focused object gets it. True when consumed.
    bool dispatchTouch(const TouchEvent& event);
    /// Later phases of touch `touchId` go to `object` wherever the finger is.
    void setFocus(DisplayObject& object, int touchId = 0);
    void clearFocus(int touchId = 0);
    DisplayObject* focus(int touchId = 0) const;

    /// Keeps a removed object alive until flush() (called at the end of every frame).
    void bury(std::unique_ptr<DisplayObject> object);
    void flush();

    /// The objects, topmost first, that would be offered a touch at `content`.
    std::vector<DisplayObject*> touchCandidates(Vec2 content);

    void describe(nlohmann::json& out) const;

    /// The stage whose root is `root`, if any.
    static Stage* ofRoot(const DisplayObject& root);

private:
    class RootGroup;
    std::unique_ptr<RootGroup> root_;
    float contentWidth_, contentHeight_;
    int pixelWidth_, pixelHeight_;
    UnhandledErrors& errors_;
    std::map<int, ObjectRef> focus_;
    std::vector<std::unique_ptr<DisplayObject>> graveyard_;
};

}  // namespace engine
