// Scenarios of the colouring board run through the real binary. Each test fills a
// script template with points found in the compiled model, runs the app headless in
// a folder of its own, and reads what it left: state dumps (frame images by frame
// name with their tint), screenshots and the documents folder.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "app/coloring/color_palette.h"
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
// Each test runs the app once on a script and judges the files it leaves. findRegions picks
// regions from the picture's model and stores points inside them as placeholder values; run adds
// the points of buttons and tiles, fills the template, starts the app and demands exit status 0.
// The tests then read state dumps, the saved data or images. Both steps share the values map, so
// findRegions and any values of a test's own must come before run. Points are in content units
// throughout, and pixel converts them for screenshots.
std::string text(Vec2 p) { return scenario::text(p); }

// The screen in pixels. It goes to the app as --screen and also sets the content area here, so the
// computed points and the running app agree.
constexpr int kScreenW = 1136, kScreenH = 640;

// Everything a script needs to know about the board on the default screen.
struct Board {
    engine::ContentSize area = app::contentAreaFor(kScreenW, kScreenH);
    engine::Rect box{area.width * 0.125f, 0.575f * area.height - 0.4f * area.height, area.width * 0.875f,
                     0.575f * area.height + 0.4f * area.height};
    app::PaletteLayout palette = app::paletteLayout(area, box.width(), box.height(), {});
    std::vector<engine::Color> colours = app::paletteColors();

    Vec2 button(float place) const { return {area.width - 48 * place + 24, 24}; }
    Vec2 tile(int colour) const { return palette.centres.at(colour - 1); }
    // Size picker i (from 1): the pickers' right edge 0.3 × 80 left of button 1, at y 24.
    Vec2 picker(int i) const {
        const float right = area.width - 48 * 6 - 24, spacing = 0.075f * area.width;
        return {right - 20 - static_cast<float>(3 - i) * spacing, 24};
    }
};

// Share of a thumbnail's opaque pixels that are ink (black lines).
double inkShare(SDL_Surface* png) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    std::size_t ink = 0, opaque = 0;
    for (int y = 0; y < rgba->h; ++y) {
        const Uint8* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const Uint8* p = row + 4 * x;
            if (p[3] <= 128) continue;
            ++opaque;
            if (std::max({p[0], p[1], p[2]}) < 80) ++ink;
        }
    }
    SDL_FreeSurface(rgba);
    return opaque ? static_cast<double>(ink) / static_cast<double>(opaque) : 0;
}

class BoardScenario : public ::testing::Test {
protected:
    // The folder is this process's own: two runs of one test at once (a repeated
    // test beside a whole-suite run on the same build) must not clear or overwrite
    // each other's documents. A failed run keeps its folder for inspection.
    void SetUp() override {
        work = scenario::freshWorkFolder(true);
        // run names this folder to the app as --documents, and savedFile reads from it.
        fs::create_directories(work / "documents");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(work);
    }

    /// Region A: a colourable region a straight stroke from empty space reaches
    /// first; B: another colourable region; N: the nocolor region.
    void findRegions(int id, const std::string& nocolorFrame) {
        // The content area goes in so that the model's points come out in the units the scripts
        // use.
        geometry = app::test::PictureGeometry::load(TEST_RESOURCE_DIR, id, board.area);
        ASSERT_TRUE(geometry) << "picture " << id << " has no readable model";
        for (const std::string& name : geometry->regionsBySize()) {
            // The nocolor region is never a candidate, nor is a region without an inside point;
            // this is why the points of both chosen regions can be dereferenced below without
            // another check.
            if (name == nocolorFrame || !geometry->pointInside(name)) continue;
            // While A is still open, a region that no stroke reaches from empty space is passed
            // over and not kept for B. B is therefore always a region that comes later in the list
            // than A.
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
            // Tries the widest margin first and settles for less. If even 1.0 fails, @N@ stays
            // unset, and a template that uses it is stopped by the placeholder check in run.
            if (auto n = geometry->pointInside(nocolor, margin)) {
                values["@N@"] = text(*n);
                break;
            }
        }
    }

    void run(const std::string& templateName, int picture, std::pair<int, int> screen = {kScreenW, kScreenH}) {
        addBoardPoints();
        // Values may hold placeholders themselves (a list of taps).
        std::string script = scenario::fillTemplate(fs::path(SCENARIO_DIR) / (templateName + ".script.in"), values);
        ASSERT_EQ(script.find('@'), std::string::npos) << "unfilled placeholder in " << templateName;
        std::ofstream(work / "board.script") << script;
        int status = scenario::runApp(work,
                                      "--headless --picture " + std::to_string(picture) +
                                          " --script board.script --screen " + std::to_string(screen.first) + "x" +
                                          std::to_string(screen.second) +
                                          " --documents documents --cache cache --temp temp --now 1766000000",
                                      "output.txt");
        ASSERT_EQ(status, 0) << readFile(work / "output.txt");
    }

    /// The toolbar, palette and drawing points of the default screen.
    void addBoardPoints() {
        values["@BUTTON1@"] = text(board.button(6));
        values["@RANDOM@"] = text(board.button(4.75f));
        values["@UNDO@"] = text(board.button(2.25f));
        values["@HOME@"] = text({24, 24});
        values["@RESTART@"] = text({board.area.width - 24, 24});
        for (int c = 1; c <= 16; ++c) values["@TILE" + std::to_string(c) + "@"] = text(board.tile(c));
        values["@D1@"] = text({board.box.x0 + 10, board.box.y0 + 30});
        values["@D2@"] = text({board.box.x0 + 60, board.box.y0 + 80});
        values["@PHOTO@"] = text(board.button(3.5f));
        values["@PICKER3@"] = text(board.picker(3));
    }

    /// Pieces of the drawing writeLongDrawingOfPicture3 leaves: data.json of some 20 MB.
    static constexpr int kLongDrawing = 300000;
    /// A data.json holding only a long drawing of picture 3: every save takes a while.
    void writeLongDrawingOfPicture3() {
        std::ofstream file(work / "documents" / "data.json");
        file << R"({"drawData": {"3": [)";
        for (int i = 0; i < kLongDrawing; ++i) {
            file << (i ? "," : "") << R"({"type": "circle", "x": 100.5, "y": 100.25, "radius": 5, "fill": [0, 0, 0]})";
        }
        file << "]}}";
    }

    /// Runs the script `templateName` on picture 2 in the background, waits until it has
    /// written `marker` and `afterMs` more, and kills the process (SIGKILL: no handler runs).
    void killWhenMarked(const std::string& templateName, const std::string& marker, const std::string& more = "",
                        int afterMs = 0) {
        addBoardPoints();
        std::string script = scenario::fillTemplate(fs::path(SCENARIO_DIR) / (templateName + ".script.in"), values);
        ASSERT_EQ(script.find('@'), std::string::npos) << "unfilled placeholder in " << templateName;
        std::ofstream(work / "kill.script") << script;
        const std::string command = "cd '" + work.string() + "' && ('" APP_BINARY
                                    "' --headless --picture 2 --script kill.script --documents documents"
                                    " --cache cache --temp temp --now 1766000000 " +
                                    more + " > output.txt 2>&1 & echo $! > pid)";
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (int i = 0; i < 60000 && !fs::exists(work / marker); ++i) usleep(1000);
        const pid_t pid = static_cast<pid_t>(std::stol(readFile(work / "pid")));
        ASSERT_TRUE(fs::exists(work / marker)) << readFile(work / "output.txt");
        if (afterMs > 0) usleep(static_cast<useconds_t>(afterMs) * 1000);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) usleep(10000);
    }

    /// A new start on picture 2 after the kill: its state dump once the board is open.
    json reopenAfterKill() {
        std::ofstream(work / "board.script") << readFile(fs::path(SCENARIO_DIR) / "board_after_kill.script.in");
        const std::string again = "--headless --picture 2 --script board.script --documents documents --cache cache"
                                  " --temp temp --now 1766000100";
        EXPECT_EQ(scenario::runApp(work, again, "output2.txt"), 0) << readFile(work / "output2.txt");
        return state("reopened.json");  // a run that did not get there fails the test here
    }

    json state(const std::string& file) { return json::parse(readFile(work / file)); }
    json savedFile() { return json::parse(readFile(work / "documents" / "data.json")); }

    // Compares the three colour channels within 1e-4, since the dump's numbers went through text
    // while the palette holds floats. Alpha is not looked at.
    bool tinted(const json& dump, const std::string& frame, const engine::Color& c) {
        const json& colour = object(dump, frame)["color"];
        const double wanted[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            if (std::abs(colour[i].get<double>() - wanted[i]) > 1e-4) return false;
        }
        return true;
    }
    // White is the tint of a frame that has not been filled.
    bool white(const json& dump, const std::string& frame) { return tinted(dump, frame, {1, 1, 1}); }
    // Frames that are not white.
    std::vector<std::string> coloured(const json& dump) {
        std::vector<std::string> out;
        // Frame numbers start at 1 and run up to and including the count. This needs geometry, so
        // findRegions must have been called.
        for (std::size_t i = 1; i <= geometry->frames; ++i) {
            std::string name = app::test::PictureGeometry::frameName(geometry->id, i);
            if (!white(dump, name)) out.push_back(name);
        }
        return out;
    }
    std::size_t drawingPieces(const json& dump) { return object(dump, "drawing")["children"].size(); }

    // The colour of the pixel at a content point of a screenshot.
    std::array<int, 3> pixel(SDL_Surface* s, Vec2 at) {
        // Scales from content units to pixels and cuts off the fraction. There is no bounds check,
        // so the point must lie on the screen.
        int x = static_cast<int>(at.x * static_cast<float>(kScreenW) / board.area.width);
        int y = static_cast<int>(at.y * static_cast<float>(kScreenH) / board.area.height);
        Uint8 red, green, blue;
        Uint32 value = 0;
        // Rows are pitch bytes apart, which can be more than width times pixel size. Copying the
        // bytes avoids a misaligned read, and the zeroed value covers formats with fewer than four
        // bytes per pixel.
        std::memcpy(&value, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_GetRGB(value, s->format, &red, &green, &blue);
        return {red, green, blue};
    }
    // Gives a palette colour the same 0 to 255 form that pixel returns, so the two can be compared
    // exactly.
    static std::array<int, 3> bytes(const engine::Color& c) {
        return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255))};
    }

    Board board;
    fs::path work;
    // Empty until findRegions has run; the blank picture's test never fills it.
    std::optional<app::test::PictureGeometry> geometry;
    std::string a, b, nocolor;
    Vec2 emptyPoint;
    std::map<std::string, std::string> values;
};

const engine::Color kStart = app::paletteColors()[7];

TEST_F(BoardScenario, AStrokeFromEmptySpaceColorsTheFirstRegionItEntersAndNoOther) {
    findRegions(2, "2_14");
    run("board_stroke_into_a", 2);
    json dump = state("stroke.json");
    EXPECT_EQ(dump["scene"], "GameScene");
    EXPECT_EQ(coloured(dump), std::vector<std::string>{a});
    EXPECT_TRUE(tinted(dump, a, kStart));
}

TEST_F(BoardScenario, AStrokeStartingOnTheNocolorRegionColorsNothing) {
    findRegions(2, "2_14");
    run("board_nocolor_stroke", 2);
    EXPECT_TRUE(coloured(state("nocolor.json")).empty());
}

TEST_F(BoardScenario, AFillWithTheColorAlreadyThereAddsNoUndoEntry) {
    findRegions(2, "2_14");
    run("board_same_color", 2);
    EXPECT_TRUE(tinted(state("filled_twice.json"), a, kStart));
    EXPECT_TRUE(white(state("undone_once.json"), a));
}

TEST_F(BoardScenario, TwentyOneFillsThenTwentyOneUndosLeaveTheFirstFill) {
    findRegions(2, "2_14");
    std::string fills = "tap @A@\n", undos;
    // The tile alternates so that each fill changes the colour and earns an undo entry: even i
    // takes colour 9, odd i colour 10. Fill 21 is odd, so it ends on colour 10, which is index 9.
    for (int i = 2; i <= 21; ++i) fills += "tap @TILE" + std::to_string(9 + i % 2) + "@\ntap @A@\n";
    // There are as many undos as fills, yet the first fill is expected to stay. That is the result
    // of a history of 20 steps, where the last undo finds nothing left.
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
    // Counted before any undo, to show that the first undo takes back B's fill and leaves the
    // stroke whole.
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

TEST_F(BoardScenario, RandomColoringPressedTwiceRunsOnceAndLogsNothing) {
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

TEST_F(BoardScenario, RestartLeavesThePictureWhileTheSavedDataKeepTheOldColors) {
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
    // In the strip it stands beside the shipped thumbnails: its lines as heavy as theirs.
    SDL_Surface* shipped = IMG_Load((fs::path(TEST_RESOURCE_DIR) / "Resource/Levels/level_2.png").c_str());
    ASSERT_NE(shipped, nullptr);
    const double ours = inkShare(png), theirs = inkShare(shipped);
    EXPECT_GT(ours, 0.8 * theirs) << "thin lines: " << ours << " of the thumbnail is ink, " << theirs << " shipped";
    EXPECT_LT(ours, 1.25 * theirs) << ours << " against " << theirs;
    SDL_FreeSurface(shipped);
    SDL_FreeSurface(png);
}

// Fill A and draw, restart (once, or twice as a double tap does), then undo: all of
// it comes back, and closing the picture keeps it.
struct RestartCase {
    const char* name;
    const char* script;
};
void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

class RestartThenUndo : public BoardScenario, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartThenUndo, BringsBackEveryFillAndStrokeAndClosingKeepsThem) {
    findRegions(2, "2_14");
    run(GetParam().script, 2);
    const std::size_t pieces = drawingPieces(state("before.json"));
    ASSERT_GT(pieces, 2u);
    json restarted = state("restarted.json");
    EXPECT_TRUE(coloured(restarted).empty());
    EXPECT_EQ(drawingPieces(restarted), 0u);
    json undone = state("undone.json");
    EXPECT_EQ(coloured(undone), std::vector<std::string>{a}) << "the picture is lost";
    EXPECT_TRUE(tinted(undone, a, kStart));
    EXPECT_EQ(drawingPieces(undone), pieces) << "the drawing comes back whole";
    json file = savedFile();
    EXPECT_EQ(file["fillData"]["2"][std::stoul(a.substr(2)) - 1], json({kStart.r, kStart.g, kStart.b}));
    EXPECT_EQ(file["drawData"]["2"].size(), pieces);
}

INSTANTIATE_TEST_SUITE_P(Restarts, RestartThenUndo,
                         ::testing::Values(RestartCase{"Once", "board_restart_undo"},
                                           RestartCase{"TwiceInARow", "board_restart_twice"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BoardScenario, TheParentsLateTapAfterTheGateClosedOnItsOwnFillsNothing) {
    findRegions(2, "2_14");
    run("board_gate_late_tap", 2);
    EXPECT_NO_THROW(object(state("gate.json"), "WIN_PARENT_LOCK")) << "the save button opens the gate";
    EXPECT_EQ(scenario::find(state("closed.json")["display"], "WIN_PARENT_LOCK"), nullptr);
    EXPECT_TRUE(coloured(state("late.json")).empty()) << "a tap just after the gate vanished reached the picture";
    EXPECT_EQ(coloured(state("later.json")), std::vector<std::string>{a}) << "a moment later taps fill again";
}

TEST_F(BoardScenario, TheChosenColorAndBrushAreDrawnLargerInTheirPlaces) {
    findRegions(2, "2_14");
    run("board_selection", 2);
    auto size = [](const json& o) {
        const json& box = o["bounds"];
        return Vec2{box[2].get<float>() - box[0].get<float>(), box[3].get<float>() - box[1].get<float>()};
    };
    auto centre = [](const json& o) {
        const json& box = o["bounds"];
        return Vec2{(box[0].get<float>() + box[2].get<float>()) / 2, (box[1].get<float>() + box[3].get<float>()) / 2};
    };
    json start = state("start.json"), picked = state("picked.json");
    const float plain = size(object(start, "paletteTile1")).y;
    // About 1.25 times, as far as the screen's edge allows.
    const float lift8 = app::liftedScale(board.palette, board.area, 7), lift11 = app::liftedScale(board.palette, board.area, 10);
    EXPECT_GE(lift8, 1.15f);
    EXPECT_NEAR(size(object(start, "paletteTile8")).y, lift8 * plain, 0.01f * plain) << "colour 8 is chosen at first";
    EXPECT_NEAR(size(object(picked, "paletteTile11")).y, lift11 * plain, 0.01f * plain);
    EXPECT_GE(size(object(picked, "paletteTile11")).y, 1.15f * plain);
    EXPECT_GE(object(start, "paletteTile8")["bounds"][0].get<float>(), 0.0f) << "lifted past the edge";
    EXPECT_LE(object(picked, "paletteTile11")["bounds"][2].get<float>(), board.area.width) << "lifted past the edge";
    EXPECT_NEAR(size(object(picked, "paletteTile8")).y, plain, 0.01f * plain) << "the old choice settles";
    for (int c : {8, 11}) {
        Vec2 at = centre(object(picked, "paletteTile" + std::to_string(c)));
        EXPECT_NEAR(at.x, board.tile(c).x, 0.01f) << "tiles keep their places";
        EXPECT_NEAR(at.y, board.tile(c).y, 0.01f);
    }
    const Vec2 shadow = centre(object(picked, "selectedTileShadow"));
    EXPECT_LT(std::hypot(shadow.x - board.tile(11).x, shadow.y - board.tile(11).y), 4.0f) << "lifted on its shadow";
    json brushes = state("brushes.json"), brush3 = state("brush3.json");
    EXPECT_NEAR(size(object(brushes, "brushPicker2")).x, 2 * 10 * 1.25f, 0.5f) << "picker 2 carries the mark";
    EXPECT_NEAR(size(object(brushes, "brushPicker3")).x, 2 * 16, 0.5f);
    EXPECT_NEAR(size(object(brush3, "brushPicker3")).x, 2 * 16 * 1.25f, 0.5f);
    EXPECT_NEAR(size(object(brush3, "brushPicker2")).x, 2 * 10, 0.5f);
}

TEST_F(BoardScenario, OpeningAndLeavingWithoutAChangeKeepsTheThumbnail) {
    // The bold shipped thumbnail stands in the documents folder as an earlier save would.
    const fs::path thumbnail = work / "documents" / "level_2.png";
    fs::copy_file(fs::path(TEST_RESOURCE_DIR) / "Resource/Levels/level_2.png", thumbnail);
    const std::string before = readFile(thumbnail);
    run("board_open_home", 2);
    EXPECT_EQ(readFile(thumbnail), before) << "an untouched picture was captured again";
    run("board_open_home", 3);
    EXPECT_FALSE(fs::exists(work / "documents" / "level_3.png")) << "the strip keeps showing the shipped one";
}

// The same stroke on the picture, drawn at one screen shape and opened at others, lies
// on the same part of the picture.
struct ScreenShape {
    const char* name;
    int width, height;
    int picture;
};
void PrintTo(const ScreenShape& shape, std::ostream* out) { *out << shape.name; }

class DrawingOnAnotherScreen : public BoardScenario, public ::testing::WithParamInterface<ScreenShape> {
protected:
    // The picture's rectangle on a screen: the canvas fitted into the picture box (a
    // blank picture's page is the box).
    static engine::Rect pictureOn(int width, int height, bool blank) {
        const engine::ContentSize area = app::contentAreaFor(width, height);
        const engine::Rect box{area.width * 0.125f, 0.175f * area.height, area.width * 0.875f, 0.975f * area.height};
        if (blank) return box;
        const float s = std::min(box.width() / 694, box.height() / 1060);
        const Vec2 c = box.centre();
        return {c.x - 347 * s, c.y - 530 * s, c.x + 347 * s, c.y + 530 * s};
    }
    static Vec2 relative(Vec2 p, engine::Rect r) { return {(p.x - r.x0) / r.width(), (p.y - r.y0) / r.height()}; }
};

TEST_P(DrawingOnAnotherScreen, StaysOnThePictureAtTheSamePlace) {
    const ScreenShape& shape = GetParam();
    const bool blank = shape.picture == 6;
    const engine::Rect drawnOn = pictureOn(kScreenW, kScreenH, blank);
    const Vec2 s1{drawnOn.x0 + 0.3f * drawnOn.width(), drawnOn.y0 + 0.4f * drawnOn.height()};
    const Vec2 s2{drawnOn.x0 + 0.7f * drawnOn.width(), drawnOn.y0 + 0.6f * drawnOn.height()};
    values["@S1@"] = text(s1);
    values["@S2@"] = text(s2);
    values["@TO_DRAW_MODE@"] = blank ? "# a blank picture is in draw mode" : "tap @BUTTON1@";
    run("board_draw_shape", shape.picture);
    json drawn = savedFile();
    const std::string id = std::to_string(shape.picture);
    ASSERT_GE(drawn["drawData"][id].size(), 3u);
    ASSERT_TRUE(drawn.contains("drawBox")) << "the box goes with the drawing";

    run("board_reopen_shape", shape.picture, {shape.width, shape.height});
    json reopened = savedFile();
    const json& records = reopened["drawData"][id];
    ASSERT_EQ(records.size(), drawn["drawData"][id].size());
    const engine::Rect today = pictureOn(shape.width, shape.height, blank);
    // A blank page keeps its shape inside the new box (its box fitted into today's).
    const engine::Rect page = blank ? [&] {
        const float s = std::min(today.width() / drawnOn.width(), today.height() / drawnOn.height());
        const Vec2 c = today.centre();
        return engine::Rect{c.x - drawnOn.width() * s / 2, c.y - drawnOn.height() * s / 2,
                            c.x + drawnOn.width() * s / 2, c.y + drawnOn.height() * s / 2};
    }() : today;
    const Vec2 f = relative({records.front()["x"].get<float>(), records.front()["y"].get<float>()}, page);
    const Vec2 l = relative({records.back()["x"].get<float>(), records.back()["y"].get<float>()}, page);
    EXPECT_NEAR(f.x, 0.3f, 0.01f) << "the stroke began at " << f.x << "," << f.y << " of the picture";
    EXPECT_NEAR(f.y, 0.4f, 0.01f);
    EXPECT_NEAR(l.x, 0.7f, 0.01f) << "and ended at " << l.x << "," << l.y;
    EXPECT_NEAR(l.y, 0.6f, 0.01f);
    EXPECT_NEAR(records.front()["radius"].get<double>(), 2.5 * page.width() / drawnOn.width(), 0.01)
        << "dots grow and shrink with the picture";
    const json& box = reopened["drawBox"][id];
    const engine::ContentSize area = app::contentAreaFor(shape.width, shape.height);
    EXPECT_NEAR(box["x0"].get<double>(), 0.125 * area.width, 0.01) << "saved again with today's box";
    EXPECT_NEAR(box["y1"].get<double>(), 0.975 * area.height, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DrawingOnAnotherScreen,
                         ::testing::Values(ScreenShape{"Tablet4by3", 2048, 1536, 2},
                                           ScreenShape{"Phone20by9", 2400, 1080, 2},
                                           ScreenShape{"BlankOnTablet4by3", 2048, 1536, 6},
                                           ScreenShape{"BlankOnPhone20by9", 2400, 1080, 6}),
                         [](const auto& row) { return std::string(row.param.name); });

// A hard kill loses nothing the child did more than two seconds before it.
TEST_F(BoardScenario, AKillThreeSecondsAfterAFillKeepsTheFill) {
    findRegions(2, "2_14");
    killWhenMarked("board_kill_after_fill", "marker.json");
    const json reopened = reopenAfterKill();
    EXPECT_EQ(coloured(reopened), std::vector<std::string>{a}) << "the fill was lost with the process";
    EXPECT_TRUE(fs::exists(work / "documents" / "level_2.png")) << "and its thumbnail with it";
}

// A suspended app may be killed without another word: the moment the suspend event has
// been handled, the work is on disk, even when writing it takes a while.
TEST_F(BoardScenario, AKillRightAfterTheAppWentToTheBackgroundKeepsTheWork) {
    findRegions(2, "2_14");
    writeLongDrawingOfPicture3();
    // The same content area on a quarter of the pixels: the marker's screenshot is quick.
    killWhenMarked("board_kill_after_suspend", "marker.png", "--screen 568x320");
    const json reopened = reopenAfterKill();
    EXPECT_EQ(coloured(reopened), std::vector<std::string>{a}) << "the fill was lost with the process";
    EXPECT_GT(drawingPieces(reopened), 2u) << "and the drawing";
    json file = savedFile();
    EXPECT_EQ(file["drawData"]["3"].size(), static_cast<std::size_t>(kLongDrawing)) << "the other picture's drawing";
    EXPECT_TRUE(fs::exists(work / "documents" / "level_2.png")) << "and the thumbnail";
}

// Killed at any moment, while the writer's thread may be half-way through a file of
// some 20 MB, the app leaves the last whole data.json, never a cut one; the next start
// clears what the cut write left.
TEST_F(BoardScenario, KillsDuringSavesAlwaysLeaveAWholeFile) {
    findRegions(2, "2_14");
    writeLongDrawingOfPicture3();
    for (int round = 0; round < 6; ++round) {
        fs::remove(work / "marker.png");
        killWhenMarked("board_kill_while_saving", "marker.png", "--screen 568x320", 40 + 70 * round);
        json file;
        ASSERT_NO_THROW(file = savedFile()) << "round " << round << ": data.json is not whole";
        ASSERT_EQ(file["drawData"]["3"].size(), static_cast<std::size_t>(kLongDrawing)) << "round " << round;
    }
    const json reopened = reopenAfterKill();
    EXPECT_LE(coloured(reopened).size(), 1u);
    for (const auto& entry : fs::directory_iterator(work / "documents")) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path() << " left behind";
    }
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

TEST_F(BoardScenario, TheFrameAfterATouchBeganShowsTheNewColor) {
    findRegions(2, "2_14");
    run("board_touch_frame", 2);
    SDL_Surface* shot = IMG_Load((work / "touched.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(pixel(shot, *geometry->pointInside(a)), bytes(kStart));
    SDL_FreeSurface(shot);
}

TEST_F(BoardScenario, AColoredBoardShowsEachFillInPlaceUpToItsLines) {
    findRegions(2, "2_14");
    run("board_colored", 2);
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
    // The dump above shows the state after the suspend; this reads what was on disk once the app
    // had ended.
    json file = savedFile();
    EXPECT_EQ(file["fillData"]["2"][ai], json({kStart.r, kStart.g, kStart.b}));
    EXPECT_FALSE(file["drawData"]["2"].empty());
    EXPECT_TRUE(fs::exists(work / "documents" / "level_2.png"));
}

}  // namespace
