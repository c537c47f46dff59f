#pragma once
// Textures loaded from image files, shared by every image that shows them. The
// cache picks the "@2x" or "@4x" file when a content unit covers at least 1.5 or 3
// device pixels and that file exists.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/image_file.h"
#include "engine/display/native_handles.h"
#include "engine/display/pixels.h"

namespace engine {

class Texture {
public:
    /// Takes `texture` over: it is freed with the Texture.
    Texture(TextureHandle texture, int pixelWidth, int pixelHeight, float fileScale);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    TextureHandle native() const { return texture_; }
    /// Gives up the renderer's texture, which the caller then owns.
    TextureHandle release();
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    /// 1, 2 or 4: how many file pixels make one content unit.
    float fileScale() const { return fileScale_; }
    float contentWidth() const { return static_cast<float>(pixelWidth_) / fileScale_; }
    float contentHeight() const { return static_cast<float>(pixelHeight_) / fileScale_; }

    /// Side, in texels, of the tiles that coverage() describes.
    static constexpr int kTile = 32;
    /// Which of its pixels a texture made from a file covers, learnt once at load.
    struct Coverage {
        bool opaque = false;       ///< every pixel has alpha 1
        int columns = 0, rows = 0;  ///< tiles across and down; 0 when unknown
        /// Row by row: false where the tile and the texel around it are all clear.
        std::vector<bool> shows;
        /// Row by row: true where every texel of the tile (within the texture) is opaque.
        std::vector<bool> solid;
        bool tileShows(int column, int row) const { return shows[static_cast<std::size_t>(row * columns + column)]; }
        bool tileSolid(int column, int row) const { return solid[static_cast<std::size_t>(row * columns + column)]; }
    };
    const Coverage& coverage() const { return coverage_; }
    void setCoverage(Coverage coverage) { coverage_ = std::move(coverage); }

    /// The sampling the renderer uses for it; changed only through here, so that draws
    /// already queued with the other sampling are sent first.
    enum class Sampling { Nearest, Linear };
    void useSampling(RendererHandle renderer, Sampling sampling) const;

private:
    TextureHandle texture_;
    int pixelWidth_;
    int pixelHeight_;
    float fileScale_;
    Coverage coverage_;
    mutable Sampling sampling_ = Sampling::Linear;
};

class TextureCache {
public:
    TextureCache(RendererHandle renderer, float pixelsPerUnit);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// A texture the renderer can draw into, ARGB8888, at least `pixelWidth` ×
    /// `pixelHeight` texels (its own size may be larger); null, with a warning, when
    /// the renderer cannot make one. When the last owner lets it go it is kept for the
    /// next request it fits: the renderer keeps a framebuffer for every size of target
    /// ever drawn into, and each holds on to the last texture it drew into, so targets
    /// of ever new sizes would each leave their pixels behind.
    std::shared_ptr<Texture> targetTexture(int pixelWidth, int pixelHeight);

    /// The texture of a PNG or JPEG file, or null (with a warning) when it is missing,
    /// broken, of another format or larger than `limit` pixels (checked before decoding).
    std::shared_ptr<Texture> load(const std::filesystem::path& file, ImageLimit limit = {});
    /// The same image blurred with a Gaussian of `radius` file pixels.
    std::shared_ptr<Texture> loadBlurred(const std::filesystem::path& file, float radius, ImageLimit limit = {});
    /// A texture made from pixels we produced ourselves (text, captures); not cached.
    std::shared_ptr<Texture> fromPixels(const Pixels& pixels, float fileScale);

    /// A white disc of `radius` device pixels with a soft rim one pixel wide, its
    /// centre (`offsetX`, `offsetY`) pixels right of and below the middle of the
    /// texture, which has an even number of pixels a side. The radius is rounded to a
    /// quarter pixel, the offsets to an eighth; the textures are kept for reuse.
    std::shared_ptr<Texture> softDisc(float radius, float offsetX, float offsetY);
    /// The fade across a soft band `halfWidth` device pixels either side of its middle,
    /// over one pixel at each edge: the texture's rows, top to bottom, stand for
    /// -softBandReach(halfWidth) to +softBandReach(halfWidth) pixels from the middle.
    std::shared_ptr<Texture> softBand(float halfWidth);
    /// Half the span a soft band's texture stands for (its width rounded to quarter
    /// pixels, the fade, and a pixel of room for corners put on whole pixels).
    static float softBandReach(float halfWidth);

    /// The file that would be loaded for `file` at this pixel density.
    std::filesystem::path resolve(const std::filesystem::path& file) const;
    /// Forgets the loaded files and destroys the spare target textures; before the renderer goes.
    void clear();
    RendererHandle renderer() const { return renderer_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    std::shared_ptr<Texture> loadWith(const std::filesystem::path& file, float blurRadius, ImageLimit limit);

    std::shared_ptr<Texture> keepSoft(std::uint64_t key, std::shared_ptr<Texture> texture);

    RendererHandle renderer_;
    float pixelsPerUnit_;
    std::map<std::string, std::weak_ptr<Texture>> cache_;
    std::map<std::uint64_t, std::shared_ptr<Texture>> soft_;  ///< soft discs and bands by size
    struct SpareTarget {
        TextureHandle texture;
        int width, height;
    };
    /// Target textures given back, oldest first; shared with their owners' deleters,
    /// which destroy the texture themselves once the cache is gone.
    std::shared_ptr<std::vector<SpareTarget>> spareTargets_;
};

}  // namespace engine
