// The artwork build: every image of assets/art/manifest.txt must reach the resource
// folder at 1x, @2x and @4x with exactly the listed pixel size, and every SVG source
// must be listed (a source left out of the manifest never reaches the app).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ManifestEntry {
    // Width and height are the 1x size in pixels; the test multiplies them for the larger scales.
    // They stay 0 when the line gives no size.
    std::string source;
    std::string output;
    int width = 0;
    int height = 0;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

const fs::path artDir = fs::path(TEST_SOURCE_DIR) / "assets" / "art";

// Gives an empty list when the manifest cannot be opened, since the first getline then fails at
// once.
std::vector<ManifestEntry> readManifest()
{
    std::ifstream in(artDir / "manifest.txt");
    std::vector<ManifestEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestEntry entry;
        std::string size;
        // A blank line has no first field, so the left test skips it before front() could be
        // called on an empty string.
        if (!(fields >> entry.source) || entry.source.front() == '#')
            continue;
        fields >> entry.output >> size;
        // "120x80" has its x at index 3, giving 120 and 80. Both sides must start with a number,
        // because stoi throws otherwise.
        const auto x = size.find('x');
        // ADD_FAILURE marks the test failed but carries on, so the entry is still kept and its
        // source still counts as listed.
        if (x == std::string::npos)
            ADD_FAILURE() << "manifest line without WxH size: " << line;
        else {
            entry.width = std::stoi(size.substr(0, x));
            entry.height = std::stoi(size.substr(x + 1));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<unsigned char> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file
    // that cannot be opened gives no bytes, which both size readers reject.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller must make sure that at + 1 is in range. The bytes 0x01 0x2C give 256 + 44 = 300.
int bigEndian16(const std::vector<unsigned char>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

std::optional<PixelSize> pngSize(const std::vector<unsigned char>& b)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The first 24 bytes are the signature (8), the header chunk's length and type (4 + 4), then
    // width at 16 and height at 20. The length test comes first because the comparison reads eight
    // bytes.
    if (b.size() < 24 || !std::equal(std::begin(signature), std::end(signature), b.begin()))
        return std::nullopt;
    auto read32 = [&](std::size_t at) { return (bigEndian16(b, at) << 16) | bigEndian16(b, at + 2); };
    return PixelSize{read32(16), read32(20)};
}

// Walks the JPEG markers to the first start-of-frame segment, which holds the size.
std::optional<PixelSize> jpegSize(const std::vector<unsigned char>& b)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    // The bound keeps at + 8 readable, the last byte of the width. Data that does not continue
    // with a marker ends the walk without a size.
    while (at + 9 < b.size() && b[at] == 0xFF) {
        const unsigned char marker = b[at + 1];
        // C4, C8 and CC lie inside the range but are not frame headers, so they are stepped over
        // like other segments.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF
            && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // After the marker come the length (2 bytes) and the precision (1), then height at + 5 and
        // width at + 7; height is stored first.
        if (startOfFrame)
            return PixelSize{bigEndian16(b, at + 7), bigEndian16(b, at + 5)};
        // The stored length counts its own two bytes but not the marker's two. A segment at 2 with
        // length 16 leads to the next marker at 20.
        at += 2 + static_cast<std::size_t>(bigEndian16(b, at + 2));
    }
    return std::nullopt;
}

std::string scaledName(const std::string& output, int scale)
{
    if (scale == 1)
        return output;
    const auto dot = output.rfind('.');
    return output.substr(0, dot) + "@" + std::to_string(scale) + "x" + output.substr(dot);
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(Artwork, EveryManifestImageIsBuiltAtEachScaleWithItsSize)
{
    const auto entries = readManifest();
    // Without this, an unreadable manifest would leave the loop nothing to check and the test
    // would pass.
    ASSERT_FALSE(entries.empty()) << "no entries in " << artDir / "manifest.txt";
    for (const auto& entry : entries) {
        for (int scale : {1, 2, 4}) {
            const fs::path file = fs::path(TEST_RESOURCE_DIR) / scaledName(entry.output, scale);
            ASSERT_TRUE(fs::exists(file)) << file << " is missing; build the target `artwork` first";
            const auto bytes = readBytes(file);
            const bool isJpeg = endsWith(entry.output, ".jpg");
            const auto size = isJpeg ? jpegSize(bytes) : pngSize(bytes);
            ASSERT_TRUE(size.has_value()) << file << " is not a " << (isJpeg ? "JPEG" : "PNG") << " file";
            EXPECT_EQ(size->width, entry.width * scale) << file;
            EXPECT_EQ(size->height, entry.height * scale) << file;
        }
    }
}

TEST(Artwork, EverySourceIsListedInTheManifest)
{
    std::set<std::string> listed;
    for (const auto& entry : readManifest())
        listed.insert(entry.source);
    for (const auto& item : fs::recursive_directory_iterator(artDir)) {
        if (item.path().extension() != ".svg")
            continue;
        // The manifest's text is compared exactly, so sources must be written relative to the art
        // folder with forward slashes, on every platform.
        const std::string source = fs::relative(item.path(), artDir).generic_string();
        EXPECT_TRUE(listed.count(source)) << source << " is not listed in manifest.txt";
    }
}
