// Saving a picture to the photo gallery, through the real binary. Each test runs the
// app headless with a HOME of its own (the desktop's gallery is its pictures folder),
// on a test device of the maker (the parental gate always asks 1 + 1), and reads
// what the run left: the pictures folder, state dumps, the console and data.json.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "app/coloring/color_palette.h"
#include "app/shell/config.h"
#include "app/shell/content_area.h"
#include "engine/display/sheet_description.h"
#include "tests/app/coloring/picture_geometry.h"
#include "scenario_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using engine::Vec2;
using scenario::readFile;
std::string text(Vec2 p) { return scenario::text(p); }

// The same size goes to contentAreaFor and to the app's --screen option, so points worked out here
// land where the running app lays things out. The fixed gate button positions below hold for this
// size only.
constexpr int kScreenW = 1136, kScreenH = 640;
// The number also appears by hand in kNocolor and in the file name pattern of the save test, so
// all three change together.
constexpr int kPicture = 2;
const char* const kNocolor = "2_14";
// The gate's number buttons on this screen: 1 and 2 on its first row.
const Vec2 kGateButton1{208, 145}, kGateButton2{284, 145};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

using SurfaceOwner = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Returns null when the file cannot be decoded, so callers check before reading pixels. The
// conversion gives a fixed four-byte format, which pixelAt depends on; on a little-endian machine
// its bytes lie in the order red, green, blue, alpha.
SurfaceOwner loadPng(const fs::path& file) {
    SurfaceOwner loaded(IMG_Load(file.c_str()), SDL_FreeSurface);
    if (!loaded) return loaded;
    return SurfaceOwner(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ABGR8888, 0), SDL_FreeSurface);
}

// Rows are stepped by pitch, which is in bytes and may exceed width times four. The point must lie
// inside the surface, because nothing here checks it.
std::array<int, 4> pixelAt(const SDL_Surface& s, int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(s.pixels) + y * s.pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Channels from 0 to 1 become 0 to 255, rounded to nearest, so 0.5 gives 128. The colour's own
// alpha is ignored.
std::array<int, 4> opaque(const engine::Color& c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255)), 255};
}

// Each channel may differ by up to 3 inclusive, which absorbs rounding. Alpha is compared as well,
// so a transparent pixel never matches an opaque colour.
bool near(const std::array<int, 4>& a, const std::array<int, 4>& b) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > 3) return false;
    }
    return true;
}

// SetUp picks one point to fill and one place for a stroke from the picture's geometry, run()
// writes them into a script for the app, and the tests look up the same points in the saved PNG
// through canvasPixel.
class GalleryScenario : public ::testing::Test {
protected:
    void SetUp() override {
        work = scenario::freshWorkFolder();
        fs::create_directories(work / "documents");
        fs::create_directories(work / "home");

        geometry = app::test::PictureGeometry::load(TEST_RESOURCE_DIR, kPicture, area);
        ASSERT_TRUE(geometry);
        auto sheet = engine::parseSheetDescription(*engine::readWholeFile(
            fs::path(TEST_RESOURCE_DIR) / ("Resource/Images/Coloring_Models/" + std::to_string(kPicture) + "/model")));
        ASSERT_TRUE(sheet);
        canvas = sheet.value().canvasSize(1);
        // Takes the first region, in the order given, that offers an inside point, passing over
        // the kNocolor frame.
        for (const std::string& frame : geometry->regionsBySize()) {
            if (frame == kNocolor) continue;
            if (auto p = geometry->pointInside(frame)) {
                regionPoint = *p;
                break;
            }
        }
        // A short stroke inside the canvas, well away from the filled region's point.
        const Vec2 c = geometry->centre;
        // Half the canvas height in content units; canvas itself is in pixels, hence the scale.
        const float halfH = canvas.y * geometry->scale / 2;
        // Candidates are tried above, below and at the centre. The stroke reaches 15 units to each
        // side of its middle, so a middle more than 25 away keeps the whole line over 10 units
        // from the fill point, and neither colour check samples the other's paint.
        for (Vec2 candidate : {Vec2{c.x, c.y - 0.7f * halfH}, Vec2{c.x, c.y + 0.7f * halfH}, Vec2{c.x, c.y}}) {
            if (std::hypot(candidate.x - regionPoint.x, candidate.y - regionPoint.y) > 25) {
                strokeMiddle = candidate;
                break;
            }
        }
    }

    /// Runs `templateName` with the placeholders filled in; `environment` goes before the command.
    void run(const std::string& templateName, const std::string& environment = "") {
        // The tile centres come from the app's own layout function. Indexes 10 and 14 below must
        // match the colours.at(10) and colours.at(14) that the tests expect.
        const std::vector<engine::Vec2> tiles =
            app::paletteLayout(area, 0.75f * area.width, 0.8f * area.height, {}).centres;
        std::map<std::string, std::string> values{
            {"@REGION@", text(regionPoint)},
            {"@RED@", text(tiles.at(10))},
            {"@BLUE@", text(tiles.at(14))},
            {"@FREEHAND@", text({area.width - 48 * 6 + 24, 24})},
            {"@SAVE@", text({area.width - 48 * 3.5f + 24, 24})},
            {"@HOME@", text({24, 24})},
            {"@S1@", text({strokeMiddle.x - 15, strokeMiddle.y})},
            {"@S2@", text({strokeMiddle.x + 15, strokeMiddle.y})},
            {"@GATE_RIGHT@", text(kGateButton2)},
            {"@GATE_WRONG@", text(kGateButton1)},
        };
        // Any '@' left after filling fails the run, so a misspelt placeholder is caught here and a
        // template cannot use that character for anything else.
        std::string script = scenario::fillTemplate(fs::path(SCENARIO_DIR) / (templateName + ".script.in"), values);
        ASSERT_EQ(script.find('@'), std::string::npos) << "unfilled placeholder in " << templateName;
        std::ofstream(work / "gallery.script") << script;
        // Dropping the XDG variables keeps the settings of the machine running the tests from
        // pointing the app at another pictures folder; only the HOME inside the work folder
        // counts.
        int status = scenario::runApp(
            work,
            "--headless --picture " + std::to_string(kPicture) + " --script gallery.script --screen " +
                std::to_string(kScreenW) + "x" + std::to_string(kScreenH) +
                " --documents documents --cache cache --temp temp --now 1766000000 --device-id 0000000000000001",
            "output.txt",
            "env -u XDG_PICTURES_DIR -u XDG_CONFIG_HOME HOME='" + (work / "home").string() + "' " + environment + " ");
        ASSERT_EQ(status, 0) << readFile(work / "output.txt");
        output = readFile(work / "output.txt");
    }

    // A missing or malformed dump makes the parse throw, which fails the test.
    json state(const std::string& file) { return json::parse(readFile(work / file)); }

    // Walks the display tree depth first, collecting the string of every text node. The defaults
    // let nodes without a type or text pass without throwing.
    static void texts(const json& node, std::vector<std::string>& out) {
        if (node.is_array()) {
            for (const json& c : node) texts(c, out);
        } else if (node.is_object()) {
            if (node.value("type", "") == "text") out.push_back(node.value("text", ""));
            if (node.contains("children")) texts(node["children"], out);
        }
    }
    // The whole string must match, not a part of it.
    static bool shows(const json& dump, const std::string& wanted) {
        std::vector<std::string> all;
        texts(dump["display"], all);
        return std::find(all.begin(), all.end(), wanted) != all.end();
    }
    // Searches the serialised dump, which works because dump() without an indent puts no space
    // after the colon. The closing quote makes the whole name count, not a prefix.
    static bool hasObject(const json& dump, const std::string& name) {
        return dump.dump().find("\"name\":\"" + name + "\"") != std::string::npos;
    }

    // Gives an empty list when Pictures is missing or is a plain file. Sorting is needed because
    // directory iteration has no set order.
    std::vector<fs::path> saved() const {
        std::vector<fs::path> files;
        const fs::path pictures = work / "home" / "Pictures";
        if (!fs::is_directory(pictures)) return files;
        for (const auto& entry : fs::directory_iterator(pictures)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    /// Where a content point of the settled picture lies on the canvas, in canvas pixels.
    std::pair<int, int> canvasPixel(Vec2 p) const {
        // Undoes the picture's placement: offset from the centre, divided by the scale, plus half
        // the canvas. At scale 0.5, a point 10 units right of the centre lies 20 pixels right of
        // the canvas middle.
        return {static_cast<int>((p.x - geometry->centre.x) / geometry->scale + canvas.x / 2),
                static_cast<int>((p.y - geometry->centre.y) / geometry->scale + canvas.y / 2)};
    }

    engine::ContentSize area = app::contentAreaFor(kScreenW, kScreenH);
    std::vector<engine::Color> colours = app::paletteColors();
    fs::path work;
    std::optional<app::test::PictureGeometry> geometry;
    // canvas is in pixels, while the two points are in content units.
    Vec2 canvas, regionPoint, strokeMiddle;
    std::string output;
};

const std::string kSavedToast = "Your picture has been saved to Photos!";
const std::string kNotSavedToast = "Oh no, the picture could not be saved.";
const std::string kPermissionAsked = "permission to add photos asked: Save to Photos";

TEST_F(GalleryScenario, SavesThePictureAsColoredAtItsCanvasSizeAndASecondSaveMakesASecondFile) {
    run("gallery_save_twice");
    EXPECT_TRUE(hasObject(state("gate.json"), "WIN_PARENT_LOCK")) << "the gate comes first";
    EXPECT_TRUE(shows(state("saved.json"), kSavedToast));

    const std::vector<fs::path> files = saved();
    ASSERT_EQ(files.size(), 2u) << output;
    // The optional _2 lets the second save of the same day stand beside the first.
    const std::regex name("colouring-book_picture-2_[0-9]{4}-[0-9]{2}-[0-9]{2}(_2)?\\.png");
    for (const fs::path& file : files) {
        EXPECT_TRUE(std::regex_match(file.filename().string(), name)) << file;
        SurfaceOwner png = loadPng(file);
        ASSERT_TRUE(png) << file;
        EXPECT_EQ(png->w, static_cast<int>(std::lround(canvas.x))) << "the canvas's own size, not the screen's";
        EXPECT_EQ(png->h, static_cast<int>(std::lround(canvas.y)));
        auto [rx, ry] = canvasPixel(regionPoint);
        EXPECT_TRUE(near(pixelAt(*png, rx, ry), opaque(colours.at(10)))) << "the filled region is red";
        auto [sx, sy] = canvasPixel(strokeMiddle);
        EXPECT_TRUE(near(pixelAt(*png, sx, sy), opaque(colours.at(14)))) << "the stroke is drawn where it lies";
        EXPECT_TRUE(near(pixelAt(*png, 1, 1), opaque({1, 1, 1}))) << "the page is white, not transparent";
    }
    EXPECT_EQ(occurrences(output, kPermissionAsked), 1u) << "only the first save asks";
    EXPECT_EQ(occurrences(output, "saved to the photo gallery as"), 2u);
}

TEST_F(GalleryScenario, AnUnwritablePicturesFolderShowsTheFailureToastAndLosesNothing) {
    // A file where the folder should be cannot be written into, not even by root.
    std::ofstream(work / "home" / "Pictures") << "in the way";
    run("gallery_save_fails");
    EXPECT_TRUE(shows(state("failed.json"), kNotSavedToast));
    EXPECT_FALSE(shows(state("failed.json"), kSavedToast));
    EXPECT_EQ(occurrences(output, "not saved to the photo gallery"), 1u) << output;
    EXPECT_EQ(readFile(work / "home" / "Pictures"), "in the way");
    EXPECT_EQ(state("after.json")["scene"], "GameScene") << "the picture stays open";
    // The colouring is kept as ever: leaving stores the red fill.
    json data = json::parse(readFile(work / "documents" / "data.json"));
    // Frame names end in a number counted from 1, while the stored array counts from 0: "2_5" is
    // read as 5 and becomes index 4.
    const std::string frame = *geometry->regionAt(regionPoint);
    const std::size_t index = static_cast<std::size_t>(std::stoi(frame.substr(frame.find('_') + 1))) - 1;
    const json fill = data["fillData"][std::to_string(kPicture)][index];
    EXPECT_NEAR(fill[0].get<double>(), colours.at(10).r, 1e-6) << fill;
    EXPECT_NEAR(fill[1].get<double>(), colours.at(10).g, 1e-6) << fill;
}

// name becomes part of the test's name, so it may hold only letters, digits and underscores;
// script is a template name without its .script.in ending.
struct RefusedCase {
    const char* name;
    const char* script;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class GalleryGateScenario : public GalleryScenario, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(GalleryGateScenario, WithoutTheRightAnswerNothingIsSavedOrAsked) {
    run(GetParam().script);
    EXPECT_TRUE(hasObject(state("gate.json"), "WIN_PARENT_LOCK")) << "the button opens the gate";
    const json after = state("after.json");
    EXPECT_FALSE(hasObject(after, "WIN_PARENT_LOCK"));
    EXPECT_FALSE(shows(after, kSavedToast));
    EXPECT_FALSE(shows(after, kNotSavedToast));
    EXPECT_TRUE(saved().empty());
    // Stricter than the empty list above, which an existing but empty folder would also satisfy: a
    // refused save must not even create the folder.
    EXPECT_FALSE(fs::exists(work / "home" / "Pictures"));
    EXPECT_EQ(occurrences(output, kPermissionAsked), 0u);
}

INSTANTIATE_TEST_SUITE_P(Gate, GalleryGateScenario,
                         ::testing::Values(RefusedCase{"AWrongAnswer", "gallery_gate_wrong"},
                                           RefusedCase{"TheGateTimingOut", "gallery_gate_timeout"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
