#pragma once
// Drawing primitives over SDL's renderer. Every shape becomes triangles for its
// geometry call, so rotation, scale, alpha and tint work the same for all of
// them, in a window and headless (software renderer). Untextured geometry of an
// opaque colour overwrites its pixels instead of blending: the result is the same,
// and the software renderer's plain fill costs about half its blending one.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/types.h"
#include "engine/display/affine.h"
#include "engine/display/native_handles.h"

namespace engine {

class Texture;
class TextureCache;
class FrameFingerprint;

/// How untextured geometry of an opaque colour reaches the target.
enum class OpaqueGeometry {
    Overwrite,  ///< written without blending (the fast path)
    Blend,      ///< blended like translucent geometry; gives the same pixels, slower
};

/// How soft discs and bands reach the target.
enum class SoftCopy {
    Trimmed,  ///< discs copied without the clear margin round their texture
    Whole,    ///< every texel copied; gives the same pixels, slower
};

/// Device pixels of the target, in square cells, that something drawn later covers
/// with opaque pixels: what is drawn beneath may leave them out.
struct HiddenCells {
    static constexpr int kCell = 32;
    int columns = 0, rows = 0;
    std::vector<bool> cells;  ///< row by row
    /// True when every pixel of `pixels` lies in hidden cells.
    bool hides(Rect pixels) const;
};

class RenderContext {
public:
    /// `pixelsPerUnit`: device pixels per content unit (the larger of the two axes).
    RenderContext(RendererHandle renderer, float pixelsPerUnit);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    RendererHandle renderer() const { return renderer_; }
    /// Where objects that make their own pixels (text) turn them into textures.
    TextureCache* textures = nullptr;
    /// The frame's time, for time-driven drawing.
    double nowMs = 0;
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    /// The pixels of what it draws into (the render target or the window).
    Rect targetPixels() const { return targetPixels_; }
    OpaqueGeometry opaqueGeometry = OpaqueGeometry::Overwrite;
    SoftCopy softCopy = SoftCopy::Trimmed;
    /// Set while drawing what lies under opaque pixels still to come; textures leave
    /// those out (on renderers that draw textures by tiles).
    const HiddenCells* hidden = nullptr;
    /// Draws so far that may have left partly transparent pixels (textured or translucent).
    std::size_t translucentDraws() const { return translucentDraws_; }
    /// When set, drawnBounds() collects the device-pixel bounds of every triangle drawn.
    bool measureDrawnBounds = false;
    /// Device-pixel bounds of what was drawn while measuring; null when nothing was.
    std::optional<Rect> drawnBounds() const { return anyDrawn_ ? std::optional<Rect>(drawnBounds_) : std::nullopt; }

    /// From now on nothing is drawn: every triangle and clip goes into `fingerprint`
    /// instead (see frame_fingerprint.h). Null draws again.
    void fingerprintInto(FrameFingerprint* fingerprint) { fingerprint_ = fingerprint; }
    /// True while drawing only feeds a fingerprint.
    bool fingerprinting() const { return fingerprint_ != nullptr; }
    /// Objects whose texture pixels change in place (a render target redrawn) state
    /// their content's version here, so that a fingerprint sees the change.
    void noteContentVersion(std::uint64_t version);

    /// `source` in texture pixels; `local` is where it lands in local coordinates.
    void drawTexture(const Texture& texture, PixelRect source, Rect local, const Affine& world, Color tint);
    void fillRect(Rect local, const Affine& world, Color color);
    void fillRoundedRect(Rect local, float radius, const Affine& world, Color color);
    void fillEllipse(Vec2 centre, float rx, float ry, const Affine& world, Color color);
    /// A disc with an anti-aliased rim: opaque inside, fading out over one device pixel
    /// across its edge (half inside, half outside), as a line drawn with a soft pen.
    /// Needs `textures` (the soft shapes are textures); without, the edge is hard.
    void fillSmoothCircle(Vec2 centre, float radius, const Affine& world, Color color);
    /// A straight band from `a` to `b` of `width` local units with anti-aliased long
    /// sides and square, unsoftened ends (round ends come from discs drawn on them).
    void strokeSmoothSegment(Vec2 a, Vec2 b, float width, const Affine& world, Color color);
    /// A closed or open polyline of the given width in local units, with round-free mitre-less joins.
    void strokePolyline(const std::vector<Vec2>& points, bool closed, float width, const Affine& world, Color color);
    /// A convex or star-shaped polygon fan from its first point.
    void fillConvex(const std::vector<Vec2>& points, const Affine& world, Color color);

    /// Clips to a rectangle in local coordinates (its device-pixel bounds); nests.
    void pushClip(Rect local, const Affine& world);
    void popClip();

    /// Corner points of a rounded rectangle, clockwise.
    static std::vector<Vec2> roundedRectOutline(Rect r, float radius, int segmentsPerCorner);
    std::vector<Vec2> ellipseOutline(Vec2 centre, float rx, float ry, const Affine& world) const;

private:
    struct Vertices;  // the renderer's own vertices (render.cpp)
    /// Draws the triangles in vertices_, with `texture` or none.
    void emitTriangles(TextureHandle texture);
    void fillFan(const Vec2* points, std::size_t count, const Affine& world, Color color);
    int segmentsFor(float pixelRadius) const;
    const std::vector<Vec2>& unitCircle(int segments);

    void strokeSmoothUprightSegment(Vec2 pa, Vec2 pb, float halfPixels, Color color);
    /// The pixels a draw can reach: the innermost clip, else the whole target.
    Rect visiblePixels() const;

    RendererHandle renderer_;
    float pixelsPerUnit_;
    Rect targetPixels_;  ///< the render target's (or the window's) pixels
    bool software_;  ///< the software renderer, which copies upright textured quads texel by texel
    std::size_t translucentDraws_ = 0;
    Rect drawnBounds_;
    bool anyDrawn_ = false;
    FrameFingerprint* fingerprint_ = nullptr;
    std::vector<PixelRect> clips_;
    // Scratch buffers reused by every call, so that a frame allocates only while they grow.
    std::unique_ptr<Vertices> vertices_;
    std::vector<Vec2> outline_;
    std::map<int, std::vector<Vec2>> unitCircles_;  ///< cos and sin of each step, by segment count
};

/// Pixel coordinates beyond this are clamped to it: far outside any screen, well inside int.
constexpr int kFarthestPixel = 1 << 24;
/// `v` truncated to an int, clamped to ±kFarthestPixel; NaN gives 0. Every float-to-int
/// cast of rendering goes through here.
int pixelInt(double v);

}  // namespace engine
