#pragma once
// Renders display objects off screen and saves them as PNG files.

#include <filesystem>
#include <string_view>

#include "engine/display/object.h"
#include "engine/display/pixels.h"

namespace engine {

class Stage;
class TextureCache;

/// Saves `object` as shown on screen (its content bounds, at screen resolution, faded
/// by its groups) as a PNG; a hidden object gives a clear picture. Rendered in the
/// canvas's ARGB8888 through a RenderTarget. False, with a warning, when nothing can
/// be written or the bounds are empty or not finite.
bool captureToPng(Stage& stage, TextureCache& textures, const DisplayObject& object, const std::filesystem::path& file);

/// `object` as captureToPng would save it, read back into memory now (the PNG can then
/// be made elsewhere: pngContent in engine/display/png.h). Null, with a warning naming
/// `what`, when the bounds are empty or not finite or nothing can be rendered.
Pixels capturePixels(Stage& stage, TextureCache& textures, const DisplayObject& object, std::string_view what);

/// Renders the whole stage over `background` into a PNG of the stage's pixel size.
bool screenshotToPng(Stage& stage, TextureCache& textures, Color background, double nowMs,
                     const std::filesystem::path& file);

/// Draws the whole stage into the renderer's current target.
void renderStage(Stage& stage, TextureCache& textures, Color background, double nowMs);

}  // namespace engine
