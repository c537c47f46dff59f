// Image files read for their format and stated size before decoding, and refused
// when the header states more than the caller allows.

#include "engine/display/image_file.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/display/texture.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

// Builds PNG and JPEG headers byte by byte, so a test can claim any picture size without holding
// the pixels. The header tests pass those bytes to readImageHeader() and its result to
// imageRefusal(), which turns a header and a limit into a reason or nothing. The file tests then
// put real, cut and mislabelled files through decodeImage() and the texture cache, where the same
// limits must hold. Sizes are written high byte first, as both formats store them.
std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Only the low 16 bits survive the casts: 65535 becomes FF FF, but 65536 would become 00 00. Sizes
// and segment lengths given to this must stay at or below 65535.
std::string bigEndian16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

/// The start of a PNG whose IHDR states `width` × `height` (nothing decodable follows).
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    // The length 13 counts the IHDR data: two sizes of 4 bytes and 5 more. Strings holding zero
    // bytes are given an explicit length, since a plain literal would end at the first zero. The
    // checksum bytes are just text, so reading the header cannot depend on a valid checksum.
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + "IHDR" + bigEndian32(width) + bigEndian32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + "crc!";
}

/// A JPEG's segments up to its frame header (`frame` 0xC0 baseline, 0xC2 progressive),
/// after an APP0 segment and `padding` bytes of an APP1 segment.
std::string jpegHeader(std::uint32_t width, std::uint32_t height, unsigned char frame = 0xC0,
                       std::size_t padding = 10) {
    std::string out("\xFF\xD8", 2);
    // A JPEG segment length counts its own two bytes: 16 is 2 + 14 here, and the next segment
    // states padding + 2 for the same reason. That caps padding at 65533.
    out += std::string("\xFF\xE0", 2) + bigEndian16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
    out += std::string("\xFF\xE1", 2) + bigEndian16(static_cast<std::uint32_t>(padding + 2)) + std::string(padding, 'x');
    out += std::string("\xFF\xC4", 2) + bigEndian16(4) + "ab";  // a table segment, no frame header
    // The length 17 is 2 for itself, 1, 2 for height, 2 for width and 10 for the rest. JPEG states
    // height before width, the reverse of PNG, so a mix-up shows in the cases with unequal sides.
    out += std::string("\xFF", 1) + static_cast<char>(frame) + bigEndian16(17) + "\x08" + bigEndian16(height) +
           bigEndian16(width) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return out;
}

TEST(ImageHeader, StatesFormatAndSizeFromTheHeaderAlone) {
    // An empty format marks bytes that must give no header at all, and such rows leave the size at
    // 0.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ImageFormat> format;
        std::uint32_t width = 0, height = 0;
    };
    // The cuts fall inside the size fields. Twenty bytes of the PNG are 8 + 4 + 4 + 4, so the
    // width is there and the height is not. Forty-six bytes of the JPEG end after the first byte
    // of its height. With 60000 bytes of padding the frame header starts at byte 60030, so a
    // reader that looked only at the opening bytes would miss it.
    const Case cases[] = {
        {"png", pngHeader(640, 480), ImageFormat::Png, 640, 480},
        {"png claiming 65535 square", pngHeader(65535, 65535), ImageFormat::Png, 65535, 65535},
        {"png cut inside IHDR", pngHeader(640, 480).substr(0, 20), std::nullopt},
        {"png without IHDR first", std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + "IDAT" + std::string(13, 0),
         std::nullopt},
        {"jpeg baseline", jpegHeader(1024, 768), ImageFormat::Jpeg, 1024, 768},
        {"jpeg progressive", jpegHeader(300, 200, 0xC2), ImageFormat::Jpeg, 300, 200},
        {"jpeg after 60 KB of metadata", jpegHeader(65500, 65500, 0xC0, 60000), ImageFormat::Jpeg, 65500, 65500},
        {"jpeg scan before any frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), std::nullopt},
        {"jpeg cut in its frame header", jpegHeader(300, 200).substr(0, 46), std::nullopt},
        {"web page", "<html><body>Please log in</body></html>", std::nullopt},
        {"bitmap", std::string("BM") + std::string(60, '\0'), std::nullopt},
        {"gif", "GIF89a\xff\xff\xff\xff", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ImageHeader> header = readImageHeader(c.bytes);
        ASSERT_EQ(header.has_value(), c.format.has_value());
        // Rows without a header stop here, so the checks below, including those through a file,
        // run only for readable ones.
        if (!header) continue;
        EXPECT_EQ(header->format, *c.format);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);

        ScratchFolder folder;
        // The same bytes go through a file to show that the file reader fetches enough of it,
        // including the row with its frame header far in. The temporary stream closes at the end
        // of the statement, before the read.
        std::ofstream(folder / "image", std::ios::binary) << c.bytes;
        std::optional<ImageHeader> fromFile = readImageFileHeader(folder / "image");
        ASSERT_TRUE(fromFile.has_value());
        EXPECT_EQ(fromFile->width, c.width);
        EXPECT_EQ(fromFile->height, c.height);
    }
}

TEST(ImageHeader, SizesOverTheLimitAreRefused) {
    struct Case {
        std::uint32_t width, height;
        ImageLimit limit;
        bool refused;
    };
    // The default limit is inclusive and applies to each side by itself: 4097 × 16 is refused
    // although it has far fewer pixels than 4096 × 4096. A zero side is refused too. atLeast(8344,
    // 8344) raises both sides to 8344, which admits exactly that size and still refuses 20000.
    const Case cases[] = {
        {4096, 4096, {}, false},       {4097, 16, {}, true},         {16, 4097, {}, true},
        {65535, 65535, {}, true},      {0, 16, {}, true},            {5000, 3000, {6000, 4000}, false},
        {20000, 20000, ImageLimit{}.atLeast(8344, 8344), true},
        {8344, 8344, ImageLimit{}.atLeast(8344, 8344), false},
        {4096, 4096, ImageLimit{}.atLeast(100, 100), false},  // atLeast never lowers the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(imageRefusal(readImageHeader(pngHeader(c.width, c.height)), c.limit).has_value(), c.refused);
    }
    // The text is compared whole because it carries both the stated size and the limit. An absent
    // header gets a reason of its own and needs no size.
    EXPECT_EQ(imageRefusal(readImageHeader(pngHeader(65535, 65535)), {}),
              "states 65535 x 65535 pixels, over the limit of 4096 x 4096");
    EXPECT_EQ(imageRefusal(std::nullopt, {}), "is not a PNG or JPEG image");
}

TEST(ImageFile, OnlyPngAndJpegWithinTheLimitAreDecoded) {
    ScratchFolder folder;
    writePng(folder / "small.png", 3, 2, [](int, int) { return kRed; });
    {
        // Only the surface's 5 × 4 size is checked later, so its pixels are never filled in.
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, 5, 4, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(IMG_SaveJPG(pixels, (folder / "photo.jpg").c_str(), 90), 0);
        ASSERT_EQ(SDL_SaveBMP(pixels, (folder / "bitmap.png").c_str()), 0);  // a BMP under a PNG's name
        SDL_FreeSurface(pixels);
    }
    std::ofstream(folder / "huge.png", std::ios::binary) << pngHeader(65535, 65535) << std::string(60, '\0');
    std::ofstream(folder / "page.png", std::ios::binary) << "<html></html>";
    const std::string small = [&] {
        std::ifstream in(folder / "small.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Half of a valid file begins as a proper PNG, so the failure has to come from the missing
    // rest and not from a wrong format.
    std::ofstream(folder / "cut.png", std::ios::binary) << small.substr(0, small.size() / 2);

    struct Case {
        const char* file;
        bool decodes;
        int width = 0, height = 0;
    };
    const Case cases[] = {{"small.png", true, 3, 2}, {"photo.jpg", true, 5, 4}, {"bitmap.png", false},
                          {"huge.png", false},        {"page.png", false},       {"cut.png", false},
                          {"missing.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string why;
        // The caller owns a returned surface and frees it at the end of the loop body. On failure
        // the result is null and `why` explains it in the test's message.
        SDL_Surface* surface = decodeImage(folder / c.file, {}, why);
        EXPECT_EQ(surface != nullptr, c.decodes) << why;
        // The yes-or-no check must agree with the real decoder on each file, the missing one
        // included.
        EXPECT_EQ(decodesAsImage(folder / c.file), c.decodes);
        if (!surface) continue;
        EXPECT_EQ(surface->w, c.width);
        EXPECT_EQ(surface->h, c.height);
        SDL_FreeSurface(surface);
    }
    std::string why;
    // The height of 2 fits and the width of 3 does not: one side over the limit is enough to
    // refuse a file that decoded above.
    EXPECT_EQ(decodeImage(folder / "small.png", {.width = 2, .height = 2}, why), nullptr);
    EXPECT_EQ(why, "states 3 x 2 pixels, over the limit of 2 x 2");
}

TEST(ImageFile, TextureCacheRefusesWhatTheLimitRefuses) {
    ScratchFolder folder;
    writePng(folder / "wide.png", 40, 10, [](int, int) { return kRed; });
    Canvas canvas(64, 48);
    // A cache of its own, on the canvas's renderer, starts without any of these files loaded.
    TextureCache textures(canvas.textures().renderer(), 1);
    // The refusal comes first on purpose of order: the same file must still load on the next call,
    // so a refused load may not be remembered as a failure. A width of 40 against 39 is refused,
    // while a limit of exactly 40 × 10 is met.
    EXPECT_EQ(textures.load(folder / "wide.png", {.width = 39, .height = 4096}), nullptr);
    auto loaded = textures.load(folder / "wide.png", {.width = 40, .height = 10});
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pixelWidth(), 40);
    std::ofstream(folder / "huge.png", std::ios::binary) << pngHeader(20000, 20000) << std::string(60, '\0');
    // Neither call passes a limit, so the default has to apply in both the plain and the blurred
    // load.
    EXPECT_EQ(textures.load(folder / "huge.png"), nullptr);
    EXPECT_EQ(textures.loadBlurred(folder / "huge.png", 2), nullptr);
}

}  // namespace
}  // namespace engine::displaytest
