#pragma once
// Textures loaded from image files, shared by every image that shows them. The
// cache picks the "@2x" or "@4x" file when a content unit covers at least 1.5 or 3
// device pixels and that file exists.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

// The renderer's own types, known only to engine sources (engine/platform/sdl.h).
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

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

    /// The texture of an image file, or null (with a warning) when it is missing or broken.
    std::shared_ptr<Texture> load(const std::filesystem::path& file);
    /// The same image blurred with a Gaussian of `radius` file pixels.
    std::shared_ptr<Texture> loadBlurred(const std::filesystem::path& file, float radius);
    /// A texture made from pixels we produced ourselves (text, captures); not cached.
    std::shared_ptr<Texture> fromSurface(SDL_Surface& surface, float fileScale);

    /// The file that would be loaded for `file` at this pixel density.
    std::filesystem::path resolve(const std::filesystem::path& file) const;
    void clear() { cache_.clear(); }
    SDL_Renderer& renderer() const { return renderer_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    std::shared_ptr<Texture> loadWith(const std::filesystem::path& file, float blurRadius);

    SDL_Renderer& renderer_;
    float pixelsPerUnit_;
    std::map<std::string, std::weak_ptr<Texture>> cache_;
};

/// In-place Gaussian-like blur (three box passes) of a 32-bit surface.
void blurSurface(SDL_Surface& surface, float radius);
/// Divides the colours of a 32-bit surface by their alpha, in place: what was drawn
/// over a clear target becomes straight colours, as PNG files hold them.
void unpremultiplySurface(SDL_Surface& surface);

/// True when `file` is a regular file that decodes as an image (PNG, JPEG).
bool isDecodableImage(const std::filesystem::path& file);

}  // namespace engine
