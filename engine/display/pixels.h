#pragma once
// An image in memory that the engine made: 32-bit pixels with straight alpha, read
// back from a render target or the screen, owned by value and ready to be saved
// (a PNG, the photo gallery). What holds the pixels is the renderer's own image
// type, and it stays inside the engine (engine/platform/sdl.h).

#include <memory>

namespace engine {

class Pixels {
public:
    /// No image.
    Pixels();
    ~Pixels();
    Pixels(Pixels&&) noexcept;
    Pixels& operator=(Pixels&&) noexcept;

    explicit operator bool() const { return image_ != nullptr; }
    /// In pixels; 0 without an image.
    int width() const;
    int height() const;

    /// The renderer's image behind it; complete only inside the engine.
    struct Image;
    explicit Pixels(std::unique_ptr<Image> image);
    Image* image() const { return image_.get(); }

private:
    std::unique_ptr<Image> image_;
};

}  // namespace engine

// Why a type of its own: the app asks for a picture and hands it to the gallery;
// neither needs to know which library drew it, and a port that draws with another
// one changes what sits behind Image, not its callers.
//
//     engine::Pixels picture = target.readPixels();
//     if (picture) gallery.savePng(picture, "picture-3");
