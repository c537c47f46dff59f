#pragma once
// An image button: a default and a pressed image, press and release events. A
// release counts only when the finger is lifted over the button; the button holds
// the touch's focus from press to release.

#include <functional>
#include <memory>

#include "engine/display/image.h"
#include "engine/display/object.h"

namespace engine {

class Stage;
class Texture;

struct ButtonDef {
    std::shared_ptr<Texture> defaultImage;
    std::shared_ptr<Texture> pressedImage;  ///< null: the default image, darkened
    float width = 0;                         ///< 0: the image's own size
    float height = 0;
    std::function<void()> onPress;
    std::function<void()> onRelease;
};

class ImageButton : public Group {
public:
    explicit ImageButton(ButtonDef def);
    std::string_view typeName() const override { return "button"; }

    bool enabled = true;
    bool pressed() const { return pressed_; }
    void setImages(std::shared_ptr<Texture> defaultImage, std::shared_ptr<Texture> pressedImage);

private:
    bool onTouch(const TouchEvent& event);
    void showPressed(bool pressed);

    ButtonDef def_;
    Image* default_;
    Image* pressedView_;
    bool pressed_ = false;
    bool tracking_ = false;
};

}  // namespace engine
