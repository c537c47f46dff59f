// Scenarios of the colouring board run through the real binary. Each test fills a
// script template with points found in the compiled model, runs the app headless in
// a folder of its own, and reads what it left: state dumps (frame images by frame
// name with their tint), screenshots and the documents folder.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "app/colouring/color_palette.h"
#include "app/shell/config.h"
#include "app/shell/content_area.h"
#include "tests/app/colouring/picture_geometry.h"
#include "scenario_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using engine::Vec2;
using scenario::object;
using scenario::readFile;
std::string text(Vec2 p) { return scenario::text(p); }

constexpr int kScreenW = 1136, kScreenH = 640;

// Everything a script needs to know about the board on the default screen.
struct Board {
    engine::ContentSize area = app::contentAreaFor(kScreenW, kScreenH);
    engine::Rect box{area.width * 0.125f, 0.575f * area.height - 0.4f * area.height, area.width * 0.875f,
                     0.575f * area.height + 0.4f * area.height};
    app::PaletteLayout palette = app::paletteLayout(area, box.width(), box.height(), {});
    std::vector<engine::Color> colours = app::paletteColours();

    Vec2 button(float place) const { return {area.width - 48 * place + 24, 24}; }
    Vec2 tile(int colour) const { return palette.centres.at(colour - 1); }
};

class BoardScenario : public ::testing::Test {
protected:
    // The folder is this process's own: two runs of one test at once (a repeated
    // test beside a whole-suite run on the same build) must not clear or overwrite
    // each other's documents. A failed run keeps its folder for inspection.
    void SetUp() override {
        work = scenario::freshWorkFolder(true);
        fs::create_directories(work / "documents");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(work);
    }

    /// Region A: a colourable region a straight stroke from empty space reaches
    /// first; B: another colourable region; N: the nocolor region.
    void findRegions(int id, const std::string& nocolorFrame) {
        geometry = app::test::PictureGeometry::load(TEST_RESOURCE_DIR, id, board.area);
        ASSERT_TRUE(geometry) << "picture " << id << " has no readable model";
        for (const std::string& name : geometry->regionsBySize()) {
            if (name == nocolorFrame || !geometry->pointInside(name)) continue;
            if (a.empty()) {
                if (auto e = geometry->emptyPointBefore(name)) {
                    a = name;
                    emptyPoint = *e;
                }
            } else if (b.empty()) {
                b = name;
            }
        }
        ASSERT_FALSE(a.empty()) << "no region is reachable from empty space";
        ASSERT_FALSE(b.empty());
        nocolor = nocolorFrame;
        values["@A@"] = text(*geometry->pointInside(a));
        values["@B@"] = text(*geometry->pointInside(b));
        values["@E@"] = text(emptyPoint);
        // The nocolor region may be small: take the deepest point that is clearly in it.
        for (float margin : {2.5f, 1.5f, 1.0f}) {
            if (auto n = geometry->pointInside(nocolor, margin)) {
                values["@N@"] = text(*n);
                break;
            }
        }
    }

    void run(const std::string& templateName, int picture) {
        values["@BUTTON1@"] = text(board.button(6));
        values["@RANDOM@"] = text(board.button(4.75f));
        values["@UNDO@"] = text(board.button(2.25f));
        values["@HOME@"] = text({24, 24});
        values["@RESTART@"] = text({board.area.width - 24, 24});
        for (int c = 1; c <= 16; ++c) values["@TILE" + std::to_string(c) + "@"] = text(board.tile(c));
        values["@D1@"] = text({board.box.x0 + 10, board.box.y0 + 30});
        values["@D2@"] = text({board.box.x0 + 60, board.box.y0 + 80});
        // Values may hold placeholders themselves (a list of taps).
        std::string script = scenario::fillTemplate(fs::path(SCENARIO_DIR) / (templateName + ".script.in"), values);
        ASSERT_EQ(script.find('@'), std::string::npos) << "unfilled placeholder in " << templateName;
        std::ofstream(work / "board.script") << script;
        int status = scenario::runApp(work,
                                      "--headless --picture " + std::to_string(picture) +
                                          " --script board.script --screen " + std::to_string(kScreenW) + "x" +
                                          std::to_string(kScreenH) +
                                          " --documents documents --cache cache --temp temp --now 1766000000",
                                      "output.txt");
        ASSERT_EQ(status, 0) << readFile(work / "output.txt");
    }

    json state(const std::string& file) { return json::parse(readFile(work / file)); }
    json savedFile() { return json::parse(readFile(work / "documents" / "data.json")); }

    bool tinted(const json& dump, const std::string& frame, const engine::Color& c) {
        const json& colour = object(dump, frame)["color"];
        const double wanted[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            if (std::abs(colour[i].get<double>() - wanted[i]) > 1e-4) return false;
        }
        return true;
    }
    bool white(const json& dump, const std::string& frame) { return tinted(dump, frame, {1, 1, 1}); }
    // Frames that are not white.
    std::vector<std::string> coloured(const json& dump) {
        std::vector<std::string> out;
        for (std::size_t i = 1; i <= geometry->frames; ++i) {
            std::string name = app::test::PictureGeometry::frameName(geometry->id, i);
            if (!white(dump, name)) out.push_back(name);
        }
        return out;
    }
    std::size_t drawingPieces(const json& dump) { return object(dump, "drawing")["children"].size(); }

    // The colour of the pixel at a content point of a screenshot.
    std::array<int, 3> pixel(SDL_Surface* s, Vec2 at) {
        int x = static_cast<int>(at.x * static_cast<float>(kScreenW) / board.area.width);
        int y = static_cast<int>(at.y * static_cast<float>(kScreenH) / board.area.height);
        Uint8 red, green, blue;
        Uint32 value = 0;
        std::memcpy(&value, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_GetRGB(value, s->format, &red, &green, &blue);
        return {red, green, blue};
    }
    static std::array<int, 3> bytes(const engine::Color& c) {
        return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255))};
    }

    Board board;
    fs::path work;
    std::optional<app::test::PictureGeometry> geometry;
    std::string a, b, nocolor;
    Vec2 emptyPoint;
    std::map<std::string, std::string> values;
};

const engine::Color kStart = app::paletteColours()[7];

TEST_F(BoardScenario, AStrokeFromEmptySpaceColoursTheFirstRegionItEntersAndNoOther) {
    findRegions(2, "2_14");
    run("board_stroke_into_a", 2);
    json dump = state("stroke.json");
    EXPECT_EQ(dump["scene"], "GameScene");
    EXPECT_EQ(coloured(dump), std::vector<std::string>{a});
    EXPECT_TRUE(tinted(dump, a, kStart));
}

TEST_F(BoardScenario, AStrokeStartingOnTheNocolorRegionColoursNothing) {
    findRegions(2, "2_14");
    run("board_nocolor_stroke", 2);
    EXPECT_TRUE(coloured(state("nocolor.json")).empty());
}

TEST_F(BoardScenario, AFillWithTheColourAlreadyThereAddsNoUndoEntry) {
    findRegions(2, "2_14");
    run("board_same_colour", 2);
    EXPECT_TRUE(tinted(state("filled_twice.json"), a, kStart));
    EXPECT_TRUE(white(state("undone_once.json"), a));
}

TEST_F(BoardScenario, TwentyOneFillsThenTwentyOneUndosLeaveTheFirstFill) {
    findRegions(2, "2_14");
    std::string fills = "tap @A@\n", undos;
    for (int i = 2; i <= 21; ++i) fills += "tap @TILE" + std::to_string(9 + i % 2) + "@\ntap @A@\n";
    for (int i = 1; i <= 21; ++i) undos += "tap @UNDO@\n";
    values["@FILLS@"] = fills;
    values["@UNDOS@"] = undos;
    run("board_21_fills", 2);
    EXPECT_TRUE(tinted(state("filled.json"), a, board.colours[9])) << "fill 21 used colour 10";
    EXPECT_TRUE(tinted(state("undone.json"), a, kStart));
}

TEST_F(BoardScenario, FillStrokeFillAndThreeUndosRevertThemInReverseOrder) {
    findRegions(2, "2_14");
    run("board_fill_stroke_fill", 2);
    json all = state("all_three.json");
    EXPECT_TRUE(tinted(all, a, kStart));
    EXPECT_TRUE(tinted(all, b, board.colours[11]));
    std::size_t pieces = drawingPieces(all);
    EXPECT_GT(pieces, 2u);
    json u1 = state("undo1.json");
    EXPECT_TRUE(white(u1, b));
    EXPECT_EQ(drawingPieces(u1), pieces);
    json u2 = state("undo2.json");
    EXPECT_EQ(drawingPieces(u2), 0u) << "the stroke goes as a whole";
    EXPECT_TRUE(tinted(u2, a, kStart));
    EXPECT_TRUE(white(state("undo3.json"), a));
}

TEST_F(BoardScenario, RandomColouringPressedTwiceRunsOnceAndLogsNothing) {
    findRegions(2, "2_14");
    values["@RUN_MS@"] = std::to_string(50 * 36 + 50 - 100 + 34);
    run("board_random_twice", 2);
    json after = state("after_run.json"), later = state("later.json");
    std::set<std::array<int, 3>> allowed;
    for (std::size_t i = 2; i < 16; ++i) allowed.insert(bytes(board.colours[i]));
    for (std::size_t i = 1; i <= geometry->frames; ++i) {
        std::string name = app::test::PictureGeometry::frameName(2, i);
        EXPECT_EQ(object(after, name)["color"], object(later, name)["color"]) << name << " still changing: a second run";
        if (name == nocolor) {
            EXPECT_TRUE(white(after, name));
            continue;
        }
        const json& c = object(after, name)["color"];
        std::array<int, 3> got{static_cast<int>(std::lround(c[0].get<double>() * 255)),
                               static_cast<int>(std::lround(c[1].get<double>() * 255)),
                               static_cast<int>(std::lround(c[2].get<double>() * 255))};
        EXPECT_TRUE(allowed.contains(got)) << name << " is not one of palette colours 3 to 16";
    }
    // One undo takes the whole run back: the colours before it, all of them.
    json undone = state("undone.json");
    EXPECT_EQ(coloured(undone), std::vector<std::string>{a}) << "the run is one step, not a patchwork";
    EXPECT_TRUE(tinted(undone, a, kStart));
}

TEST_F(BoardScenario, RestartLeavesThePictureWhileTheSavedDataKeepTheOldColours) {
    findRegions(2, "2_14");
    run("board_restart", 2);
    json restarted = state("restarted.json");
    EXPECT_TRUE(coloured(restarted).empty());
    EXPECT_EQ(drawingPieces(restarted), 0u);
    std::size_t ai = std::stoul(a.substr(2)) - 1, bi = std::stoul(b.substr(2)) - 1;
    const json& saved = restarted["globals"]["fillData"]["2"];
    EXPECT_EQ(saved[ai], json({kStart.r, kStart.g, kStart.b}));
    EXPECT_FALSE(restarted["globals"]["drawData"]["2"].empty());
    json file = savedFile();
    EXPECT_EQ(file["fillData"]["2"][ai], json({1, 1, 1})) << "closing the restarted board saves it white";
    EXPECT_EQ(file["fillData"]["2"][bi], json({kStart.r, kStart.g, kStart.b}));
    EXPECT_TRUE(file["drawData"]["2"].empty());
}

TEST_F(BoardScenario, LeavingByHomeWritesFillsDrawingAndAThumbnailOfThePictureSize) {
    findRegions(2, "2_14");
    run("board_home", 2);
    EXPECT_EQ(state("left.json")["scene"], "LevelScene") << "home is the picture strip";
    json file = savedFile();
    ASSERT_EQ(file["fillData"]["2"].size(), geometry->frames);
    EXPECT_EQ(file["fillData"]["2"][std::stoul(a.substr(2)) - 1], json({kStart.r, kStart.g, kStart.b}));
    const json& drawing = file["drawData"]["2"];
    ASSERT_GE(drawing.size(), 3u);
    EXPECT_EQ(drawing[0]["type"], "circle");
    EXPECT_EQ(drawing[1]["type"], "line");
    SDL_Surface* png = IMG_Load((work / "documents" / "level_2.png").c_str());
    ASSERT_NE(png, nullptr);
    // The picture as displayed (its canvas fitted into the box), scaled to a 200-unit box.
    float shrink = std::min(200 / board.box.width(), 200 / board.box.height());
    EXPECT_NEAR(png->w, 694 * geometry->scale * shrink, 1.5);
    EXPECT_NEAR(png->h, 1060 * geometry->scale * shrink, 1.5);
    SDL_FreeSurface(png);
}

TEST_F(BoardScenario, ABlankPictureOpensOnWhitePaperInDrawModeWithoutUselessButtons) {
    run("board_blank", 6);
    json opened = state("opened.json");
    EXPECT_EQ(object(opened, "autoColor")["alpha"], 0);
    EXPECT_EQ(object(opened, "freehand")["alpha"], 0) << "no mode switch that does nothing";
    EXPECT_EQ(object(opened, "fillIcon")["visible"], false) << "no fill button that does nothing";
    // A sheet of white paper the size of the picture box, not the blurred landscape.
    SDL_Surface* shot = IMG_Load((work / "blank.png").c_str());
    ASSERT_NE(shot, nullptr);
    int notWhite = 0;
    for (float fx = 0.02f; fx < 1; fx += 0.04f) {
        for (float fy = 0.02f; fy < 1; fy += 0.04f) {
            Vec2 at{board.box.x0 + fx * board.box.width(), board.box.y0 + fy * board.box.height()};
            if (pixel(shot, at) != std::array<int, 3>{255, 255, 255}) ++notWhite;
        }
    }
    EXPECT_EQ(notWhite, 0) << "points of the box that are not paper";
    EXPECT_NE(pixel(shot, {board.box.centre().x, board.box.y0 - 3}), (std::array<int, 3>{255, 255, 255}))
        << "the paper ends at the box";
    SDL_FreeSurface(shot);
    json drawn = state("drawn.json");
    EXPECT_GT(drawingPieces(drawn), 2u) << "a stroke draws at once";
    json file = savedFile();
    EXPECT_TRUE(file["fillData"]["6"].empty());
    EXPECT_FALSE(file["drawData"]["6"].empty());
    SDL_Surface* png = IMG_Load((work / "documents" / "level_6.png").c_str());
    ASSERT_NE(png, nullptr);
    float shrink = std::min(200 / board.box.width(), 200 / board.box.height());
    EXPECT_NEAR(png->w, 380 * shrink, 1.5);
    EXPECT_NEAR(png->h, 300 * shrink, 1.5);
    SDL_FreeSurface(png);
}

TEST_F(BoardScenario, TheFrameAfterATouchBeganShowsTheNewColour) {
    findRegions(2, "2_14");
    run("board_touch_frame", 2);
    SDL_Surface* shot = IMG_Load((work / "touched.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(pixel(shot, *geometry->pointInside(a)), bytes(kStart));
    SDL_FreeSurface(shot);
}

TEST_F(BoardScenario, AColouredBoardShowsEachFillInPlaceUpToItsLines) {
    findRegions(2, "2_14");
    run("board_coloured", 2);
    SDL_Surface* shot = IMG_Load((work / "coloured.png").c_str());
    ASSERT_NE(shot, nullptr);
    const auto red = bytes(board.colours[10]), blue = bytes(board.colours[14]);
    EXPECT_EQ(pixel(shot, *geometry->pointInside(a)), red) << "a broken tint or a misplaced frame";
    EXPECT_EQ(pixel(shot, *geometry->pointInside(b)), blue);
    // From inside A towards its lines in every direction: the fill reaches the line with
    // no paper between (antialiased edge pixels mix red and black, never lighter).
    const Vec2 from = *geometry->pointInside(a);
    int linesReached = 0;
    for (int k = 0; k < 16; ++k) {
        float angle = static_cast<float>(k) * 3.14159265f / 8;
        Vec2 dir{std::cos(angle), std::sin(angle)};
        for (float d = 0; d < 150; d += 0.25f) {
            Vec2 p = from + dir * d;
            if (geometry->regionAt(p) != a) break;  // left A without a line: not this direction's business
            auto c = pixel(shot, p);
            if (c[0] + c[1] + c[2] < 200) {
                ++linesReached;
                break;
            }
            if (c == red) continue;
            EXPECT_LE(c[1] + c[2], red[1] + red[2] + 8) << "paper between fill and line at " << p.x << "," << p.y;
            EXPECT_LE(c[0], red[0] + 8) << p.x << "," << p.y;
            break;
        }
    }
    EXPECT_GE(linesReached, 8) << "the region's lines are not where its outline says";
    SDL_FreeSurface(shot);
}

TEST_F(BoardScenario, SuspendAndExitWriteTheOpenPicturesWork) {
    findRegions(2, "2_14");
    run("board_suspend", 2);
    json suspended = state("suspended.json");
    std::size_t ai = std::stoul(a.substr(2)) - 1;
    EXPECT_EQ(suspended["globals"]["fillData"]["2"][ai], json({kStart.r, kStart.g, kStart.b}));
    json file = savedFile();
    EXPECT_EQ(file["fillData"]["2"][ai], json({kStart.r, kStart.g, kStart.b}));
    EXPECT_FALSE(file["drawData"]["2"].empty());
    EXPECT_TRUE(fs::exists(work / "documents" / "level_2.png"));
}

}  // namespace
