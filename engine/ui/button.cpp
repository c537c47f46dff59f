/*
 * Keeps two images on top of each other and shows one of them, as showPressed() decides. Touches
 * enter through onTouch(): a press takes the stage's focus and sets tracking_, moves switch the
 * image as the finger leaves and re-enters, and the end of the touch gives the focus back.
 * onRelease runs only for a tracked touch that ends inside.
 */
#include "engine/ui/button.h"

#include "engine/display/stage.h"
#include "engine/display/texture.h"

namespace engine {

ImageButton::ImageButton(ButtonDef def) : def_(std::move(def)) {
    default_ = &add<Image>(def_.defaultImage, def_.width, def_.height);
    pressedView_ = &add<Image>(def_.pressedImage ? def_.pressedImage : def_.defaultImage, def_.width, def_.height);
    if (!def_.pressedImage) pressedView_->setFillColor({0.75f, 0.75f, 0.75f, 1});
    pressedView_->visible = false;
    // Anchors place the whole button, as they do an image.
    anchorChildren = true;
    setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

void ImageButton::setImages(std::shared_ptr<Texture> defaultImage, std::shared_ptr<Texture> pressedImage) {
    def_.defaultImage = std::move(defaultImage);
    def_.pressedImage = std::move(pressedImage);
    // The size is read before removeAll(), since the old image pointers must not be used after it.
    // The new images take over this size, whatever their textures measure.
    Rect b = default_->localBounds();
    removeAll();
    default_ = &add<Image>(def_.defaultImage, b.width(), b.height());
    pressedView_ = &add<Image>(def_.pressedImage ? def_.pressedImage : def_.defaultImage, b.width(), b.height());
    if (!def_.pressedImage) pressedView_->setFillColor({0.75f, 0.75f, 0.75f, 1});
    // Gives the new images the look of a press that may still be under way.
    showPressed(pressed_);
}

void ImageButton::showPressed(bool pressed) {
    pressed_ = pressed;
    default_->visible = !pressed;
    pressedView_->visible = pressed;
}

bool ImageButton::onTouch(const TouchEvent& event) {
    Stage* onStage = stage();
    if (!enabled) {
        // A press under way when the button was disabled ends without a release.
        if (event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled) {
            if (tracking_ && onStage) onStage->clearFocus(event.id);
            tracking_ = false;
            showPressed(false);
        }
        // A disabled button still takes the touch, but runs neither callback.
        return true;
    }
    bool inside = localBounds().contains(contentToLocal(event.position));
    switch (event.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            if (onStage) onStage->setFocus(*this, event.id);
            showPressed(true);
            if (def_.onPress) def_.onPress();
            break;
        case TouchPhase::Moved:
            if (tracking_) showPressed(inside);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (onStage) onStage->clearFocus(event.id);
            showPressed(false);
            // Sliding off and lifting there leaves inside false, so nothing is released; sliding
            // back before lifting counts again. A cancelled touch does not count even inside.
            if (tracking_ && inside && event.phase == TouchPhase::Ended) {
                // Cleared before the callback, so code run by onRelease finds the button at rest.
                tracking_ = false;
                if (def_.onRelease) def_.onRelease();
            }
            tracking_ = false;
            break;
    }
    return true;
}

}  // namespace engine
