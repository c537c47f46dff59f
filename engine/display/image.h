#pragma once
// Images from files and from image sheets. A sheet frame may be trimmed: it is then
// drawn where it lies on its untrimmed canvas, so that frames drawn at the same
// centre line up, and the image's size is the canvas size.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"

namespace engine {

class Texture;

/// One frame of a sheet, in the sheet's content units.
struct SheetFrame {
    Rect rect;                      ///< where the frame lies in the sheet
    std::optional<Rect> untrimmed;  ///< trimmed frames: the canvas, with the frame at rect's size placed at (-x0, -y0)
    /// Canvas size (the frame's own size when untrimmed).
    float canvasWidth() const { return untrimmed ? untrimmed->width() : rect.width(); }
    float canvasHeight() const { return untrimmed ? untrimmed->height() : rect.height(); }
};

struct ImageSheetDef {
    std::vector<SheetFrame> frames;
    float sheetContentWidth = 0;   ///< 0: the texture's content width
    float sheetContentHeight = 0;
};

/// Builds a trimmed frame from the usual packer fields.
SheetFrame trimmedFrame(float x, float y, float width, float height, float sourceX, float sourceY, float sourceWidth,
                        float sourceHeight);

class ImageSheet {
public:
    ImageSheet(std::shared_ptr<Texture> texture, ImageSheetDef def);
    std::size_t frameCount() const { return def_.frames.size(); }
    /// `index` from 1, as sheets number their frames.
    const SheetFrame& frame(std::size_t index) const { return def_.frames.at(index - 1); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    /// Texture pixel rectangle of a frame.
    PixelRect pixelRect(std::size_t index) const;
    /// Texture pixels per sheet unit, across and down.
    Vec2 pixelsPerUnit() const { return {pixelsPerSheetUnitX_, pixelsPerSheetUnitY_}; }

private:
    std::shared_ptr<Texture> texture_;
    ImageSheetDef def_;
    float pixelsPerSheetUnitX_ = 1, pixelsPerSheetUnitY_ = 1;
};

class Image : public DisplayObject {
public:
    /// A whole texture; `width`/`height` of 0 take its natural content size. A null
    /// texture (missing file) gives an empty image of the requested size.
    Image(std::shared_ptr<Texture> texture, float width = 0, float height = 0);
    /// Frame `index` (from 1) of a sheet.
    Image(std::shared_ptr<const ImageSheet> sheet, std::size_t index, float width = 0, float height = 0);

    std::string_view typeName() const override { return "image"; }

    bool loaded() const { return texture_ != nullptr; }
    void setSize(float width, float height) { width_ = width; height_ = height; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    /// The sheet it shows a frame of; null for a whole texture.
    const std::shared_ptr<const ImageSheet>& sheet() const { return sheet_; }

    Rect localBounds() const override { return anchoredRect(width_, height_, anchorX, anchorY); }
    void draw(RenderContext& context, const Affine& world, float parentAlpha) const override;
    float* numericProperty(std::string_view propertyName) override;

protected:
    void setFrame(std::size_t index);

private:
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<const ImageSheet> sheet_;
    PixelRect source_;
    Rect frameInCanvas_;  ///< where the drawn part lies on the canvas, canvas units
    float canvasWidth_ = 0, canvasHeight_ = 0;
    float width_ = 0, height_ = 0;
};

/// Sprite animation over sheet frames.
struct SpriteSequence {
    std::size_t start = 1;   ///< first frame (from 1)
    std::size_t count = 1;
    double timeMs = 1000;    ///< time for one cycle through the frames
    int loopCount = 0;       ///< 0 = for ever
};

class Sprite : public Image {
public:
    Sprite(std::shared_ptr<const ImageSheet> sheet, SpriteSequence sequence);
    std::string_view typeName() const override { return "sprite"; }

    void play() { playing_ = true; startMs_.reset(); }
    void pause() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    /// Frame within the sequence, from 1.
    void setFrame(std::size_t frameInSequence);
    std::size_t currentFrame() const { return current_; }

    void advanceAnimation(double nowMs) override;

private:
    SpriteSequence sequence_;
    bool playing_ = false;
    std::optional<double> startMs_;
    std::size_t current_ = 1;
};

}  // namespace engine
