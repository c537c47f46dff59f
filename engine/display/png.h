#pragma once
// PNG encoding into memory. SDL2_image's file writer does not report a failed write
// (a full disk leaves a truncated file and success), so every PNG the engine saves is
// encoded here and written by replaceWholeFile, which checks every step.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/result.h"
#include "engine/display/pixels.h"

namespace engine {

/// The PNG file's bytes for `pixels`; none for no image, or when SDL2_image cannot
/// encode them (the library's error says why).
std::optional<std::string> encodePng(const Pixels& pixels);

/// A job's content for the background writer (engine/sys/file_writer.h): `pixels`
/// encoded on the writer's thread; a failure says why.
std::function<Result<std::string>()> pngContent(Pixels pixels);

}  // namespace engine
