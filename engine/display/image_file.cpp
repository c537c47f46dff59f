/*
 * Reads the format and stated size of a PNG or JPEG from a few bytes and judges them against a
 * limit before decoding. The readers for memory, files and callbacks all feed parseHeader, which
 * asks for small pieces by offset and takes a short answer as the end of the data. Its result goes
 * to imageRefusal, where a missing header is itself a reason to refuse. decodesAsImage goes
 * further and decodes the picture.
 */
#include "engine/display/image_file.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/display/texture.h"
#include "engine/platform/sdl.h"

namespace engine {
namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
// No real JPEG has more segments before its frame header; the bound keeps a file of
// empty segments from being walked for long.
constexpr int kMaxJpegSegments = 1024;

std::uint32_t bigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed. The bytes
    // 01 02 give 258; more than four would push the first ones out.
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

bool isFrameHeader(unsigned char marker) {
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which are no frame headers.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageHeader> parseHeader(const ReadAt& readAt) {
    // 24 bytes hold all a PNG needs: 8 of signature, 4 of chunk length, 4 of chunk type and 8 of
    // size. A shorter answer can still be the start of a JPEG.
    const std::string start = readAt(0, 24);
    if (start.size() >= 24 && std::string_view(start).substr(0, 8) == kPngSignature) {
        // The first chunk is IHDR, 13 bytes long, beginning with width and height.
        const std::string_view chunk = std::string_view(start).substr(8);
        if (bigEndian(chunk.substr(0, 4)) != 13 || chunk.substr(4, 4) != "IHDR") return std::nullopt;
        return ImageHeader{.format = ImageFormat::Png,
                           .width = bigEndian(chunk.substr(8, 4)),
                           .height = bigEndian(chunk.substr(12, 4))};
    }
    if (start.size() < 4 || static_cast<unsigned char>(start[0]) != 0xFF ||
        static_cast<unsigned char>(start[1]) != 0xD8) {
        return std::nullopt;
    }
    // The walk starts behind the two-byte start marker, and `at` points to the 0xFF of a marker on
    // each round.
    std::uint64_t at = 2;
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        std::string marker = readAt(at, 2);
        if (marker.size() < 2 || static_cast<unsigned char>(marker[0]) != 0xFF) return std::nullopt;
        const auto kind = static_cast<unsigned char>(marker[1]);
        if (kind == 0xFF) {  // fill byte before a marker
            // Moves by one byte only, as the second 0xFF may itself begin the marker. Fill bytes
            // count towards the segment bound too.
            at += 1;
            continue;
        }
        if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD8)) {  // markers without a length
            at += 2;
            continue;
        }
        if (kind == 0xD9 || kind == 0xDA) return std::nullopt;  // image end or scan data before any frame
        const std::string length = readAt(at + 2, 2);
        // The length includes its own two bytes, so a smaller value is malformed.
        if (length.size() < 2 || bigEndian(length) < 2) return std::nullopt;
        if (isFrameHeader(kind)) {
            // Length, precision (1 byte), height, width (2 bytes each).
            const std::string frame = readAt(at + 4, 5);
            if (frame.size() < 5) return std::nullopt;
            // Height comes before width. The bytes 08 04 38 07 80 mean 8 bits of precision, height
            // 1080 and width 1920.
            return ImageHeader{.format = ImageFormat::Jpeg,
                               .width = bigEndian(std::string_view(frame).substr(3, 2)),
                               .height = bigEndian(std::string_view(frame).substr(1, 2))};
        }
        // The 2 stands for the marker, which the length leaves out: a segment at 2 with length 16
        // is followed by one at 20.
        at += 2 + bigEndian(length);
    }
    return std::nullopt;
}

std::string sizeText(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::uint32_t pixelsAtLeast(std::uint32_t current, float wanted) {
    // NaN and infinity leave the limit as it was. Otherwise a fraction rounds up, so 5000.2 asks
    // for 5001, and the cap keeps the conversion within range.
    if (!std::isfinite(wanted) || wanted <= static_cast<float>(current)) return current;
    return wanted >= 65535.0f ? 65535u : static_cast<std::uint32_t>(std::ceil(wanted));
}

}  // namespace

ImageLimit ImageLimit::atLeast(float wantedWidth, float wantedHeight) const {
    // Each side grows by itself: 4096 × 4096 with 5000 × 100 wanted becomes 5000 × 4096.
    return {.width = pixelsAtLeast(width, wantedWidth), .height = pixelsAtLeast(height, wantedHeight)};
}

std::optional<ImageHeader> readImageHeader(const ReadAt& readAt) { return parseHeader(readAt); }

std::optional<ImageHeader> readImageHeader(std::string_view bytes) {
    return parseHeader([bytes](std::uint64_t offset, std::size_t count) {
        // substr() throws for an offset beyond the end, while the parser expects an empty answer
        // there.
        if (offset >= bytes.size()) return std::string();
        return std::string(bytes.substr(static_cast<std::size_t>(offset), count));
    });
}

std::optional<ImageHeader> readImageFileHeader(const std::filesystem::path& file) {
    std::error_code error;
    // The overload with an error code answers false for a missing file instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return parseHeader([&in](std::uint64_t offset, std::size_t count) {
        std::string bytes(count, '\0');
        // A short read leaves the stream failed, and seekg() would then do nothing. This happens
        // with a file under 24 bytes, whose first read already runs out.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        // Cut to what was really read, since the parser recognises a truncated file by the size of
        // the answer.
        bytes.resize(in ? count : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return bytes;
    });
}

std::optional<std::string> imageRefusal(const std::optional<ImageHeader>& header, ImageLimit limit) {
    if (!header) return "is not a PNG or JPEG image";
    if (header->width == 0 || header->height == 0) {
        return "states no size (" + sizeText(header->width, header->height) + ")";
    }
    // An image exactly at the limit passes, and one side over it is enough to refuse.
    if (header->width > limit.width || header->height > limit.height) {
        return "states " + sizeText(header->width, header->height) + " pixels, over the limit of " +
               sizeText(limit.width, limit.height);
    }
    return std::nullopt;
}

bool decodesAsImage(const std::filesystem::path& file, ImageLimit limit) {
    std::string why;
    // Only success matters here, so the reason in `why` is dropped and the surface is freed at
    // once.
    SDL_Surface* surface = decodeImage(file, limit, why);
    if (!surface) return false;
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace engine
