#pragma once
// What an image file says about itself, read before anything is decoded. A PNG or
// JPEG header states the pixel size, and decoding allocates that size at once: a
// 100-byte file that claims 65535 × 65535 pixels asks for 17 GB. So every image the
// engine decodes is first read for its format and stated size, and refused when it
// is not a PNG or JPEG or states more pixels than the caller allows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class ImageFormat { Png, Jpeg };

/// A file's format and the pixel size its header states.
struct ImageHeader {
    ImageFormat format = ImageFormat::Png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The largest pixel size a caller lets an image have. The default suits every file
/// the build does not make (a saved thumbnail, a downloaded icon): 4096 × 4096
/// pixels, 64 MB decoded.
struct ImageLimit {
    std::uint32_t width = 4096;
    std::uint32_t height = 4096;

    /// The larger of this limit and `width` × `height` (an image of a size known in advance).
    ImageLimit atLeast(float width, float height) const;
};

/// The header of a PNG or JPEG held in `bytes` (the file's start, or all of it);
/// absent for any other content, or when the header is cut short.
std::optional<ImageHeader> readImageHeader(std::string_view bytes);
/// The same, read from the file; only the header's bytes are read.
std::optional<ImageHeader> readImageFileHeader(const std::filesystem::path& file);
/// Answers at most `count` bytes from `offset` of a file (fewer at its end).
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t count)>;
/// The same, read through `readAt` from a file opened elsewhere.
std::optional<ImageHeader> readImageHeader(const ReadAt& readAt);

/// Why an image with this header is not to be decoded under `limit`, or nothing when
/// it may be: "states 65535 x 65535 pixels, over the limit of 4096 x 4096".
std::optional<std::string> imageRefusal(const std::optional<ImageHeader>& header, ImageLimit limit);

/// True when the file is a PNG or JPEG within `limit` that decodes whole (a web page
/// or a truncated download saved under an image's name does not).
bool decodesAsImage(const std::filesystem::path& file, ImageLimit limit = {});

}  // namespace engine

// Why only PNG and JPEG: every image the app shows is one of the two, while the image
// library would also decode a dozen other formats, each with headers of its own that
// could state any size. Refusing the rest keeps the check complete. Resource images
// whose sizes the build knows may ask for a larger limit with atLeast().
//
//     std::optional<engine::ImageHeader> header = engine::readImageFileHeader(file);
//     if (auto why = engine::imageRefusal(header, {})) log::warning("display", file.string() + " " + *why);
