/*
 * Moves ownership of an SDL surface into a Pixels and lends it back as a raw pointer.
 */
#include "engine/platform/sdl.h"

namespace engine {

Pixels::Pixels() = default;
Pixels::~Pixels() = default;
Pixels::Pixels(Pixels&&) noexcept = default;
Pixels& Pixels::operator=(Pixels&&) noexcept = default;
Pixels::Pixels(std::unique_ptr<Image> image) : image_(std::move(image)) {}

int Pixels::width() const { return image_ ? image_->surface->w : 0; }
int Pixels::height() const { return image_ ? image_->surface->h : 0; }

Pixels adoptSurface(SurfacePtr surface) {
    if (!surface) return Pixels();
    // Image's destructor frees the surface from here on, so the SurfacePtr must let go of it or it
    // would be freed twice.
    return Pixels(std::make_unique<Pixels::Image>(surface.release()));
}

SDL_Surface* surfaceOf(const Pixels& pixels) { return pixels.image() ? pixels.image()->surface : nullptr; }

}  // namespace engine
