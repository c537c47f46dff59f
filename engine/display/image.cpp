/*
 * Cuts frames out of a texture and draws them at a chosen size, still or animated. An Image holds
 * three things that draw() combines: the source pixels, the place of those pixels on an untrimmed
 * canvas, and the size at which the whole canvas is shown. Sprite turns elapsed time into a frame
 * number and passes it to Image::setFrame, which swaps the source and canvas but leaves the shown
 * size alone.
 */
#include "engine/display/image.h"

#include <cmath>

#include "engine/display/render.h"
#include "engine/display/texture.h"

namespace engine {

SheetFrame trimmedFrame(float x, float y, float width, float height, float sourceX, float sourceY, float sourceWidth,
                        float sourceHeight) {
    // The canvas is stored relative to the frame's own corner. A frame lying 5 across and 3 down
    // on a 64 × 64 canvas gets the rectangle (-5, -3) to (59, 61).
    return SheetFrame{{x, y, x + width, y + height}, Rect{-sourceX, -sourceY, sourceWidth - sourceX, sourceHeight - sourceY}};
}

ImageSheet::ImageSheet(std::shared_ptr<Texture> texture, ImageSheetDef def)
    : texture_(std::move(texture)), def_(std::move(def)) {
    if (texture_) {
        // A 2048-pixel texture declared as 1024 units wide gives 2 pixels per sheet unit. Without
        // a texture both factors keep their default of 1.
        float cw = def_.sheetContentWidth > 0 ? def_.sheetContentWidth : texture_->contentWidth();
        float ch = def_.sheetContentHeight > 0 ? def_.sheetContentHeight : texture_->contentHeight();
        pixelsPerSheetUnitX_ = static_cast<float>(texture_->pixelWidth()) / cw;
        pixelsPerSheetUnitY_ = static_cast<float>(texture_->pixelHeight()) / ch;
    }
}

PixelRect ImageSheet::pixelRect(std::size_t index) const {
    // frame() uses at(), so an index of 0 or past the last frame throws std::out_of_range.
    const Rect& r = frame(index).rect;
    return PixelRect{static_cast<int>(std::lround(r.x0 * pixelsPerSheetUnitX_)),
                    static_cast<int>(std::lround(r.y0 * pixelsPerSheetUnitY_)),
                    static_cast<int>(std::lround(r.width() * pixelsPerSheetUnitX_)),
                    static_cast<int>(std::lround(r.height() * pixelsPerSheetUnitY_))};
}

Image::Image(std::shared_ptr<Texture> texture, float width, float height) : texture_(std::move(texture)) {
    if (texture_) {
        canvasWidth_ = texture_->contentWidth();
        canvasHeight_ = texture_->contentHeight();
        source_ = PixelRect{0, 0, texture_->pixelWidth(), texture_->pixelHeight()};
    } else {
        canvasWidth_ = width;
        canvasHeight_ = height;
    }
    frameInCanvas_ = {0, 0, canvasWidth_, canvasHeight_};
    width_ = width > 0 ? width : canvasWidth_;
    height_ = height > 0 ? height : canvasHeight_;
}

Image::Image(std::shared_ptr<const ImageSheet> sheet, std::size_t index, float width, float height)
    : sheet_(std::move(sheet)) {
    // The index is checked here because frame() would throw. A bad one leaves the texture null:
    // loaded() is false, draw() does nothing, and a size not given stays 0.
    if (sheet_ && index >= 1 && index <= sheet_->frameCount()) {
        texture_ = sheet_->texture();
        setFrame(index);
    }
    width_ = width > 0 ? width : canvasWidth_;
    height_ = height > 0 ? height : canvasHeight_;
}

void Image::setFrame(std::size_t index) {
    const SheetFrame& f = sheet_->frame(index);
    source_ = sheet_->pixelRect(index);
    canvasWidth_ = f.canvasWidth();
    canvasHeight_ = f.canvasHeight();
    if (f.untrimmed) {
        // With the canvas at (-5, -3) to (59, 61), a 40 × 50 frame lies from (5, 3) to (45, 53) on
        // it.
        float left = -f.untrimmed->x0, top = -f.untrimmed->y0;
        frameInCanvas_ = {left, top, left + f.rect.width(), top + f.rect.height()};
    } else {
        frameInCanvas_ = {0, 0, canvasWidth_, canvasHeight_};
    }
}

void Image::draw(RenderContext& context, const Affine& world, float parentAlpha) const {
    if (!texture_ || canvasWidth_ <= 0 || canvasHeight_ <= 0) return;
    Rect b = localBounds();
    // Scales canvas units to the shown size; the check above rules out a division by zero. A
    // 64-unit canvas shown 128 wide doubles everything, so a frame at 5 to 45 lands 10 to 90 from
    // the left edge.
    float sx = b.width() / canvasWidth_, sy = b.height() / canvasHeight_;
    Rect dest{b.x0 + frameInCanvas_.x0 * sx, b.y0 + frameInCanvas_.y0 * sy, b.x0 + frameInCanvas_.x1 * sx,
              b.y0 + frameInCanvas_.y1 * sy};
    Color tint = fill_;
    tint.a *= parentAlpha * alpha;
    context.drawTexture(*texture_, source_, dest, world, tint);
}

float* Image::numericProperty(std::string_view propertyName) {
    // Hands out the field itself, so a write through the pointer resizes the image without
    // setSize().
    if (propertyName == "width") return &width_;
    if (propertyName == "height") return &height_;
    return DisplayObject::numericProperty(propertyName);
}

Sprite::Sprite(std::shared_ptr<const ImageSheet> sheet, SpriteSequence sequence)
    : Image(sheet, sequence.start), sequence_(sequence) {}

void Sprite::setFrame(std::size_t frameInSequence) {
    // A texture is present only if the constructor accepted the sheet and the start frame, so this
    // test also keeps Image::setFrame from using a null sheet.
    if (!texture() || frameInSequence < 1 || frameInSequence > sequence_.count) return;
    current_ = frameInSequence;
    Image::setFrame(sequence_.start + frameInSequence - 1);
}

void Sprite::advanceAnimation(double nowMs) {
    if (!playing_ || sequence_.count == 0 || sequence_.timeMs <= 0) return;
    // The start is dated back so that playing resumes at the current frame: at frame 4 of 10 in a
    // 1000 ms cycle it lies 300 ms ago, which gives step 3 and so frame 4 again.
    if (!startMs_) startMs_ = nowMs - (static_cast<double>(current_ - 1) * sequence_.timeMs / static_cast<double>(sequence_.count));
    double perFrame = sequence_.timeMs / static_cast<double>(sequence_.count);
    auto step = static_cast<std::size_t>(std::floor((nowMs - *startMs_) / perFrame));
    // Steps count on across cycles: 10 frames played twice end at step 20, and the last frame then
    // stays.
    if (sequence_.loopCount > 0 && step >= sequence_.count * static_cast<std::size_t>(sequence_.loopCount)) {
        playing_ = false;
        setFrame(sequence_.count);
        return;
    }
    setFrame(step % sequence_.count + 1);
}

}  // namespace engine
