// Scenarios of the board's zoom run through the real binary: pinches and second
// fingers from a script, with points found in the compiled model. Each test fills a
// script template, runs the app headless in a folder of its own (twice where the app
// is started again), and reads the state dumps, screenshots and documents it left.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/coloring/color_palette.h"
#include "app/coloring/coloring_book.h"
#include "app/shell/config.h"
#include "app/shell/content_area.h"
#include "tests/app/coloring/picture_geometry.h"
#include "scenario_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using engine::Vec2;
using scenario::object;
using scenario::readFile;
std::string text(Vec2 p) { return scenario::text(p); }

// These go into the app's --screen argument, the content area and the unit-to-pixel conversion in
// pixel(), so all three stay in step when the size changes here.
constexpr int kScreenW = 1136, kScreenH = 640;
constexpr int kPicture = 2;
// Belongs to kPicture: the prefix is the picture's number, so the two change together.
// colourable() never offers this frame as a target, while coloured() still reports it if it gets
// painted.
const char* const kNocolor = "2_14";

// Each test adds its own placeholders to those from SetUp, calls run(), then reads what the app
// left in the work folder. There is no TearDown, so the output stays until the same test next
// clears its folder.
class ZoomScenario : public ::testing::Test {
protected:
    void SetUp() override {
        work = scenario::freshWorkFolder();
        fs::create_directories(work / "documents");
        // The geometry is loaded for the same area the app lays out, so its points can go into a
        // script unchanged. A failed load ends SetUp, and gtest then skips the test body, which
        // dereferences the optional freely.
        geometry = app::test::PictureGeometry::load(TEST_RESOURCE_DIR, kPicture, area);
        ASSERT_TRUE(geometry);
        centre = geometry->centre;
        values["@C@"] = text(centre);
        // With an area 568 units wide this is x = 568 - 288 + 24 = 304.
        values["@BUTTON1@"] = text({area.width - 48 * 6 + 24, 24});
        values["@HOME@"] = text({24, 24});
        values["@RESTART@"] = text({area.width - 24, 24});
        values["@TILE3@"] = text(palette.centres.at(2));
        values["@D1@"] = text({box.x0 + 10, box.y0 + 30});
        values["@D2@"] = text({box.x0 + 60, box.y0 + 80});
    }

    /// Colourable regions, largest first, with a solid point inside.
    std::vector<std::string> colourable() const {
        std::vector<std::string> out;
        for (const std::string& name : geometry->regionsBySize()) {
            // Names without an inside point are dropped here, which is why callers dereference
            // pointInside() on these names without checking it.
            if (name != kNocolor && geometry->pointInside(name)) out.push_back(name);
        }
        return out;
    }

    // Can be called more than once in a test: the folder is not cleared in between, so a second
    // run starts from the documents the first one saved. An ASSERT in here leaves only this
    // method, and the test body goes on.
    void run(const std::string& templateName) {
        std::string script = scenario::fillTemplate(fs::path(SCENARIO_DIR) / (templateName + ".script.in"), values);
        // Placeholders must be set before the call. The check also means a template cannot hold a
        // literal '@', even in a comment.
        ASSERT_EQ(script.find('@'), std::string::npos) << "unfilled placeholder in " << templateName;
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the app starts.
        std::ofstream(work / (templateName + ".script")) << script;
        int status = scenario::runApp(work,
                                      "--headless --picture " + std::to_string(kPicture) + " --script " +
                                          templateName + ".script --screen " + std::to_string(kScreenW) + "x" +
                                          std::to_string(kScreenH) +
                                          " --documents documents --cache cache --temp temp --now 1766000000",
                                      templateName + ".txt");
        ASSERT_EQ(status, 0) << readFile(work / (templateName + ".txt"));
    }

    // A dump that was not written reads as "", which json::parse rejects with an exception, so the
    // test fails here instead of going on with empty data.
    json state(const std::string& file) { return json::parse(readFile(work / file)); }

    // At 1× the dump has no zoom, exactly as before the board could zoom.
    void expectZoom(const json& dump, float scale, Vec2 pan = {0, 0}) {
        const json& board = object(dump, "coloringBook");
        if (scale == 1 && pan.x == 0 && pan.y == 0) {
            // The message is evaluated only when the check fails, and then the key exists.
            // Indexing a const json with an absent key is not allowed.
            EXPECT_FALSE(board.contains("zoom")) << board["zoom"];
            return;
        }
        // Fatal, because the lines below index the key.
        ASSERT_TRUE(board.contains("zoom"));
        const json& z = board["zoom"];
        EXPECT_NEAR(z["scale"].get<double>(), scale, 1e-4);
        EXPECT_NEAR(z["pan"][0].get<double>(), pan.x, 1e-3);
        EXPECT_NEAR(z["pan"][1].get<double>(), pan.y, 1e-3);
    }
    // Compares exactly and ignores alpha. White stands for "not coloured", so a region filled with
    // pure white would count as untouched.
    bool white(const json& dump, const std::string& frame) {
        const json& c = object(dump, frame)["color"];
        return c[0] == 1 && c[1] == 1 && c[2] == 1;
    }
    // Lists painted frames in frame order, counting from 1. A frame absent from the dump makes
    // object() throw, so it cannot pass for an unpainted one.
    std::vector<std::string> coloured(const json& dump) {
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= geometry->frames; ++i) {
            std::string name = app::test::PictureGeometry::frameName(kPicture, i);
            if (!white(dump, name)) out.push_back(name);
        }
        return out;
    }
    std::size_t drawingPieces(const json& dump) { return object(dump, "drawing")["children"].size(); }

    // Converts content units to screenshot pixels and truncates: with an area of 568 x 320 the
    // factor is 2, so (100.4, 50) reads pixel (200, 100). The point must lie on the screen, as the
    // offset is not range-checked.
    std::array<int, 3> pixel(const fs::path& png, Vec2 at) {
        SDL_Surface* s = IMG_Load(png.c_str());
        if (!s) throw std::runtime_error("cannot read " + png.string());
        int x = static_cast<int>(at.x * static_cast<float>(kScreenW) / area.width);
        int y = static_cast<int>(at.y * static_cast<float>(kScreenH) / area.height);
        Uint8 red, green, blue;
        Uint32 value = 0;
        // Rows are `pitch` bytes apart, which can exceed width times pixel size. Copying
        // BytesPerPixel bytes avoids an unaligned read and keeps within the pixel when it is
        // smaller than 32 bits.
        std::memcpy(&value, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_GetRGB(value, s->format, &red, &green, &blue);
        SDL_FreeSurface(s);
        return {red, green, blue};
    }
    /// Within one level per channel: soft stroke edges blended over a stroke of the same
    /// colour may round its colour down by one.
    static bool sameInk(std::array<int, 3> a, std::array<int, 3> b) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > 1) return false;
        }
        return true;
    }
    // Rounds to the nearest level, so 0.5 gives 128 rather than the 127 of a plain cast. Alpha is
    // dropped, to match what pixel() returns.
    static std::array<int, 3> bytes(const engine::Color& c) {
        return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255))};
    }

    // A pinch about the picture's centre keeps the centre in place: a zoom of `scale`
    // shows the picture point p at centre + scale × (p − centre).
    Vec2 shownAt(Vec2 p, float scale) const { return centre + (p - centre) * scale; }
    // The inverse of shownAt() for the same scale, valid only while the pan is zero: at 2×, a
    // touch 40 units left of the centre lands on the picture point 20 units left of it.
    Vec2 pictureAt(Vec2 screen, float scale) const { return centre + (screen - centre) * (1 / scale); }

    // Members are initialised in declaration order, and box and palette are computed from area, so
    // it has to stay above them.
    engine::ContentSize area = app::contentAreaFor(kScreenW, kScreenH);
    // For an area of 568 x 320 this is x 71 to 497 and y 56 to 312, centred at 0.575 of the
    // height.
    engine::Rect box{area.width * 0.125f, 0.575f * area.height - 0.4f * area.height, area.width * 0.875f,
                     0.575f * area.height + 0.4f * area.height};
    app::PaletteLayout palette = app::paletteLayout(area, box.width(), box.height(), {});
    const engine::Color start = app::paletteColors()[7];
    fs::path work;
    std::optional<app::test::PictureGeometry> geometry;
    Vec2 centre;
    // Keys carry both '@' signs, so "@C@" does not match inside "@C_APART@". A value must never
    // contain its own key, or fillTemplate() would not finish.
    std::map<std::string, std::string> values;
};

TEST_F(ZoomScenario, APinchTo3xThenATapFillsTheRegionUnderTheFinger) {
    // A region whose place at 3× shows, at 1×, another region or the page: a tap that
    // missed the zoom would colour that one instead.
    std::string region;
    Vec2 shown;
    // Ten units in from each edge, so that the tap stays clear of the picture box's border.
    engine::Rect inner{box.x0 + 10, box.y0 + 10, box.x1 - 10, box.y1 - 10};
    for (const std::string& name : colourable()) {
        Vec2 s = shownAt(*geometry->pointInside(name), 3);
        if (inner.contains(s) && geometry->regionAt(s) != name) {
            region = name;
            shown = s;
            break;
        }
    }
    // Stops when no region meets both conditions, before an unset point goes into the script.
    ASSERT_FALSE(region.empty());
    values["@S@"] = text(shown);
    run("zoom_pinch_tap");
    json zoomed = state("zoomed.json");
    expectZoom(zoomed, 3);
    EXPECT_TRUE(coloured(zoomed).empty()) << "pinching paints nothing";
    json tapped = state("tapped.json");
    EXPECT_EQ(coloured(tapped), std::vector<std::string>{region});
    // An exact match, without the tolerance of sameInk(): a fill has no blended stroke edge at
    // this point.
    EXPECT_EQ(pixel(work / "tapped.png", shown), bytes(start)) << "the region is shown where it was touched";
}

TEST_F(ZoomScenario, AStrokeDrawnAt2xRedrawsInTheSamePlaceAt1xAfterTheAppStartsAgain) {
    // Relative to the centre, the midpoint on screen is (-5, 5). At 2× the ends are the picture
    // points (-20, -15) and (15, 20), which the saved records must show.
    const Vec2 s1 = centre + Vec2{-40, -30}, s2 = centre + Vec2{30, 40};
    values["@S1@"] = text(s1);
    values["@S2@"] = text(s2);
    run("zoom_stroke_2x");
    json drawn = state("drawn.json");
    expectZoom(drawn, 2);
    const Vec2 mid = (s1 + s2) * 0.5f;
    EXPECT_TRUE(sameInk(pixel(work / "drawn.png", mid), bytes(start))) << "drawn under the finger at 2×";

    // Records are in the unzoomed picture's coordinates.
    json saved = json::parse(readFile(work / "documents" / "data.json"));
    const json& records = saved["drawData"][std::to_string(kPicture)];
    // Fatal, since front(), back() and index 1 are used below.
    ASSERT_GE(records.size(), 3u);
    const Vec2 p1 = pictureAt(s1, 2), p2 = pictureAt(s2, 2);
    EXPECT_EQ(records.front()["type"], "circle");
    EXPECT_NEAR(records.front()["x"].get<double>(), p1.x, 1e-3);
    EXPECT_NEAR(records.front()["y"].get<double>(), p1.y, 1e-3);
    EXPECT_NEAR(records.back()["x"].get<double>(), p2.x, 1e-3);
    EXPECT_NEAR(records.back()["y"].get<double>(), p2.y, 1e-3);
    EXPECT_EQ(records[1]["strokeWidth"], 5);

    // The thumbnail is the picture at 1×, as the board shows it unzoomed.
    SDL_Surface* png = IMG_Load((work / "documents" / ("level_" + std::to_string(kPicture) + ".png")).c_str());
    ASSERT_NE(png, nullptr);
    // The tighter side decides: for a box of 426 x 256, 200 / 426 = 0.469 wins over 200 / 256 =
    // 0.781.
    float shrink = std::min(200 / box.width(), 200 / box.height());
    EXPECT_NEAR(png->w, 694 * geometry->scale * shrink, 1.5);
    EXPECT_NEAR(png->h, 1060 * geometry->scale * shrink, 1.5);
    SDL_FreeSurface(png);

    run("zoom_reopen");
    json reopened = state("reopened.json");
    expectZoom(reopened, 1);
    // `records` was read before this second run, so the count is checked against what the first
    // run saved.
    EXPECT_EQ(drawingPieces(reopened), records.size());
    const fs::path shot = work / "reopened.png";
    // At 1× picture points and screen points coincide, so p1 and p2 are looked up without
    // conversion.
    for (Vec2 p : {p1, (p1 + p2) * 0.5f, p2}) {
        EXPECT_TRUE(sameInk(pixel(shot, p), bytes(start))) << "at " << p.x << "," << p.y;
    }
    // This is (7, -7) from the centre, about 13 units off the line from p1 to p2, so no ink may
    // reach it.
    EXPECT_FALSE(sameInk(pixel(shot, mid + Vec2{12, -12}), bytes(start))) << "drawn at 1× size, not at 2×";
}

TEST_F(ZoomScenario, ARestingSecondFingerKeepsTheStrokeAndFingersMovingApartTakeItBack) {
    std::vector<std::string> regions = colourable();
    std::string a, b;
    for (const std::string& name : regions) {
        // Takes the largest region that has such a point as a, and the next one in the list as b,
        // so the two always differ.
        if (a.empty()) {
            if (auto e = geometry->emptyPointBefore(name)) {
                a = name;
                values["@E@"] = text(*e);
            }
        } else if (b.empty()) {
            b = name;
        }
    }
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    const Vec2 pa = *geometry->pointInside(a);
    values["@A@"] = text(pa);
    values["@B@"] = text(*geometry->pointInside(b));
    values["@UNDO@"] = text({area.width - 48 * 2.25f + 24, 24});
    // Apart along the line between them, each by twice the slop.
    const Vec2 d = pa - centre;
    const float len = std::hypot(d.x, d.y);
    // Guards the division below, and a direction taken from two nearly equal points would mean
    // little.
    ASSERT_GT(len, 1.0f);
    // Both fingers move this far in opposite directions, so their distance grows by four times the
    // slop and the zoom must exceed 1.
    const Vec2 away = d * (2 * app::ColoringBook::kGestureSlop / len);
    values["@A_APART@"] = text(pa + away);
    values["@C_APART@"] = text(centre - away);
    values["@C_MOVED@"] = text(centre + Vec2{0, 3 * app::ColoringBook::kGestureSlop});
    run("zoom_second_finger");
    EXPECT_EQ(coloured(state("filled.json")), std::vector<std::string>{a}) << "the first finger fills as it lands";
    json rested = state("rested.json");
    EXPECT_EQ(coloured(rested), std::vector<std::string>{a}) << "a resting finger takes nothing back";
    expectZoom(rested, 1);
    json pinched = state("pinched.json");
    EXPECT_TRUE(coloured(pinched).empty()) << "the pinch takes the fill back";
    ASSERT_TRUE(object(pinched, "coloringBook").contains("zoom"));
    EXPECT_GT(object(pinched, "coloringBook")["zoom"]["scale"].get<double>(), 1.0);
    EXPECT_TRUE(coloured(state("takenback.json")).empty());
    EXPECT_TRUE(coloured(state("nofill.json")).empty()) << "a stroke that became a pan paints nothing";
    const std::size_t drawn = drawingPieces(state("drawing.json"));
    // Without this, the comparison with the rested dump could pass as 0 == 0.
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(drawingPieces(state("drawing_rested.json")), drawn);
    json after = state("nodrawing.json");
    EXPECT_EQ(drawingPieces(after), 0u);
    EXPECT_TRUE(coloured(after).empty());
}

TEST_F(ZoomScenario, TheBoardIsAt1xAfterARestartAndTheWheelZoomsOnlyOverThePicture) {
    run("zoom_restart");
    expectZoom(state("zoomed.json"), 2.5f);
    expectZoom(state("restarted.json"), 1);
    const float notch = 1.25f;
    // Three notches make 1.25³ = 1.953. A fourth one taking effect would give about 2.44, far
    // beyond the tolerance, and the default pan requires the picture to stay in place.
    expectZoom(state("wheeled.json"), notch * notch * notch);
}

}  // namespace
