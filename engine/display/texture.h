#pragma once
// Textures loaded from image files, shared by every image that shows them. The
// cache picks the "@2x" or "@4x" file when a content unit covers at least 1.5 or 3
// device pixels and that file exists.

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/display/image_file.h"

namespace engine {

class Texture {
public:
    Texture(SDL_Texture* texture, int pixelWidth, int pixelHeight, float fileScale);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    SDL_Texture* sdl() const { return texture_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    /// 1, 2 or 4: how many file pixels make one content unit.
    float fileScale() const { return fileScale_; }
    float contentWidth() const { return static_cast<float>(pixelWidth_) / fileScale_; }
    float contentHeight() const { return static_cast<float>(pixelHeight_) / fileScale_; }

private:
    SDL_Texture* texture_;
    int pixelWidth_;
    int pixelHeight_;
    float fileScale_;
};

class TextureCache {
public:
    TextureCache(SDL_Renderer& renderer, float pixelsPerUnit);

    /// The texture of a PNG or JPEG file, or null (with a warning) when it is missing,
    /// broken, of another format or larger than `limit` pixels (checked before decoding).
    std::shared_ptr<Texture> load(const std::filesystem::path& file, ImageLimit limit = {});
    /// The same image blurred with a Gaussian of `radius` file pixels.
    std::shared_ptr<Texture> loadBlurred(const std::filesystem::path& file, float radius, ImageLimit limit = {});
    /// A texture made from pixels we produced ourselves (text, captures); not cached.
    std::shared_ptr<Texture> fromSurface(SDL_Surface& surface, float fileScale);

    /// The file that would be loaded for `file` at this pixel density.
    std::filesystem::path resolve(const std::filesystem::path& file) const;
    void clear() { cache_.clear(); }
    SDL_Renderer& renderer() const { return renderer_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    std::shared_ptr<Texture> loadWith(const std::filesystem::path& file, float blurRadius, ImageLimit limit);

    SDL_Renderer& renderer_;
    float pixelsPerUnit_;
    std::map<std::string, std::weak_ptr<Texture>> cache_;
};

/// Decodes a PNG or JPEG file whose header states at most `limit` pixels; null, with
/// `why` set, for anything else. The header is read from the same open file that is
/// then decoded, so what was checked is what is decoded. The caller frees the surface.
SDL_Surface* decodeImage(const std::filesystem::path& file, ImageLimit limit, std::string& why);

/// In-place Gaussian-like blur (three box passes) of a 32-bit surface.
void blurSurface(SDL_Surface& surface, float radius);
/// Divides the colours of a 32-bit surface by their alpha, in place: what was drawn
/// over a clear target becomes straight colours, as PNG files hold them.
void unpremultiplySurface(SDL_Surface& surface);

}  // namespace engine
