/*
 * Drives a ColoringBook through a headless app: injected touches and simulated frames go in, and
 * the tests read back region fills, undo entries, drawing records, timers and the files on disk.
 * The usual path is to seed the app's state if needed, open a picture, let the entrance finish,
 * touch or press, then inspect the board or close it with destroy() and inspect what was stored.
 * The fixture shares one host, one view and one board between its helpers, so a test that opens a
 * second picture closes the first one before. Parameterised tests repeat the opening with damaged
 * resource files.
 */
#include "app/coloring/coloring_book.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/persistence/user_data.h"
#include "engine/anim/timers.h"
#include "engine/anim/transitions.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "engine/physics/physics.h"
#include "engine/ui/button.h"
#include "tests/app/coloring/picture_geometry.h"
#include "tests/engine/sys/temp_folder.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using engine::TouchPhase;
using engine::Vec2;

// The colour a fill takes when a test touches a region without choosing anything from the palette
// first.
const engine::Color kPaletteStart{0, 103.0 / 255, 0};  // colour 8

// Holds the app, the parent group and the open board for one test. Each test gets a fresh fixture
// object, so seeded state and open boards do not carry over to the next one.
class BoardTest : public ::testing::Test {
protected:
    // The screen size has to be in the options before start(), and the view can only be added once
    // the engine runs.
    void SetUp() override {
        host.options.screen = {1136, 640};
        host.start();
        view = &host.engine().sceneLayer().add<engine::Group>();
    }

    // The id and view in params are overwritten, so callers pass only other settings such as
    // restart. The assignment builds the new board before it deletes the old one, which is why
    // tests that reopen call destroy() first: otherwise both would sit in the view during
    // construction.
    ColoringBook& open(int id, BoardParams params = {}) {
        params.levelId = id;
        params.view = view;
        board = std::make_unique<ColoringBook>(host.app(), params);
        geometry = test::PictureGeometry::load(TEST_RESOURCE_DIR, id, host.engine().content());
        return *board;
    }
    // Past the entrance animation (800 ms) and the palette's appearance.
    void settle() { runMs(1000); }
    // Runs whole frames until at least ms has been covered, so the time is rounded up to the next
    // frame and never down. Margins in the timing tests must be wider than one frame.
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) host.engine().frame();
    }
    void frame() { host.engine().frame(); }
    void touch(TouchPhase phase, Vec2 at) { host.engine().injectTouch(phase, at); }
    // A frame runs between Began and Ended, so the board sees the finger down before it sees it
    // lift.
    void tap(Vec2 at) {
        touch(TouchPhase::Began, at);
        frame();
        touch(TouchPhase::Ended, at);
        frame();
    }
    // A helper that returns a value cannot use ASSERT, so a region without an inner point records
    // a failure and the test goes on with the point (0, 0).
    Vec2 inside(const std::string& frame) {
        auto p = geometry->pointInside(frame);
        EXPECT_TRUE(p) << "no solid point inside " << frame;
        return p.value_or(Vec2{});
    }
    // Frames count from 1, hence the inclusive upper bound. An unknown name fails the test but
    // still returns a default colour, so later checks may fail as a consequence.
    engine::Color fillOf(const std::string& frame) {
        for (std::size_t i = 1; i <= board->frameCount(); ++i) {
            if (board->frame(i)->myID == frame) return board->frame(i)->myFill;
        }
        ADD_FAILURE() << "no frame " << frame;
        return {};
    }
    // A region that is not the picture's nocolor frame, largest first.
    std::vector<std::string> colourable(int id) {
        std::vector<std::string> out;
        // Picture ids start at 1 and levels at index 0, so picture 2 reads levels.at(1). Regions
        // without an inner point are dropped as well, which lets callers pass each name to
        // inside().
        for (auto& name : geometry->regionsBySize()) {
            if (name != host.app().state().levels.at(id - 1).nocolor && geometry->pointInside(name)) out.push_back(name);
        }
        return out;
    }
    // Looks exactly two levels deep: the children of the view, which must all be groups because of
    // the static_cast, and then their children. A match that is not an ImageButton throws
    // std::bad_cast, and a missing name throws too, since a reference cannot be empty.
    engine::ImageButton& button(const std::string& name) {
        for (std::size_t i = 0; i < view->numChildren(); ++i) {
            auto& g = static_cast<engine::Group&>(view->child(i));
            for (std::size_t k = 0; k < g.numChildren(); ++k) {
                if (g.child(k).name == name) return dynamic_cast<engine::ImageButton&>(g.child(k));
            }
        }
        throw std::runtime_error("no button " + name);
    }
    static std::string readText(const std::filesystem::path& file) {
        // Binary mode keeps line endings as they are, so two results can be compared byte for
        // byte.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Reads the disk anew on each call, so it shows what was really written and not what the state
    // holds in memory. A missing or half-written file makes parse() throw, which fails the test.
    nlohmann::json savedFile() {
        std::ifstream in(host.dir() / "docs" / "data.json");
        return nlohmann::json::parse(in);
    }

    // Members are destroyed in reverse order, so the board goes before the host whose app it was
    // built with. Keep host first.
    test::HeadlessApp host;
    engine::Group* view = nullptr;
    std::unique_ptr<ColoringBook> board;
    std::optional<test::PictureGeometry> geometry;
};

TEST_F(BoardTest, BuildsOneImagePerFrameNamedByFrameOnTheBoxCentre) {
    ColoringBook& b = open(2);
    settle();
    ASSERT_TRUE(b.hasModel());
    ASSERT_EQ(b.frameCount(), 36u);
    EXPECT_EQ(b.frame(1)->myID, "2_01");
    EXPECT_EQ(b.frame(36)->name, "2_36");
    EXPECT_EQ(b.mode(), ColoringBook::Mode::Fill);
    Vec2 centre = b.pictureBox().centre();
    for (std::size_t i = 1; i <= 36; ++i) {
        // The bounds of each image share the box's centre wherever its region lies in the picture,
        // so the tolerance only has to cover rounding.
        Vec2 c = b.frame(i)->contentBounds().centre();
        EXPECT_NEAR(c.x, centre.x, 0.01) << i;
        EXPECT_NEAR(c.y, centre.y, 0.01) << i;
        EXPECT_EQ(b.frame(i)->myFill, engine::Color::white());
    }
    // The canvas (694 x 1060) fitted into the box's height.
    EXPECT_NEAR(b.frame(36)->contentBounds().height(), b.pictureBox().height(), 0.01);
}

TEST_F(BoardTest, EveryShippedPictureBuildsABodyForEachRegion) {
    // Pairs of picture id and frame count. Ids 6 and 18 are left out because they are blank and
    // have no model.
    const std::vector<std::pair<int, std::size_t>> pictures{{1, 28}, {2, 36}, {3, 18},  {4, 24},  {5, 25},  {7, 15},
                                                            {8, 27}, {9, 27}, {10, 16}, {11, 19}, {12, 29}, {13, 14},
                                                            {14, 26}, {15, 21}, {16, 15}, {17, 34}};
    for (auto [id, frames] : pictures) {
        testing::internal::CaptureStdout();
        open(id);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(board->frameCount(), frames) << "picture " << id;
        // One frame of each picture has no body, so picture 2 with 36 frames must give 35.
        EXPECT_EQ(host.engine().physics().bodyCount(), frames - 1) << "picture " << id;
        EXPECT_EQ(out.find("/WARN"), std::string::npos) << out;
        // The body count covers the whole physics world. Without closing the board and running a
        // frame, this picture's bodies could be counted with the next one's.
        board->destroy();
        frame();
    }
}

TEST_F(BoardTest, TheFillIsOnTheRegionInTheFrameTheTouchBeganIn) {
    open(2);
    settle();
    std::string a = colourable(2).at(0);
    touch(TouchPhase::Began, inside(a));
    frame();
    EXPECT_EQ(fillOf(a), kPaletteStart);
    // The number after "2_" is the frame's 1-based position: "2_05" gives "05", and stoul reads
    // that as 5. The colour is checked both in myFill and in fillColor(), because either could be
    // updated without the other.
    EXPECT_EQ(board->frame(std::stoul(a.substr(2)))->fillColor(), (kPaletteStart));
    EXPECT_EQ(board->undoLog().size(), 1u);
    touch(TouchPhase::Ended, inside(a));
    frame();
}

TEST_F(BoardTest, AStrokeFromEmptySpaceColorsTheFirstRegionItEntersOnly) {
    open(2);
    settle();
    std::optional<Vec2> start;
    std::string a, b;
    // Not every region can be reached from empty space, so the first one with a usable starting
    // point is taken. The assertion after the loop stops the test if there is none.
    for (const std::string& candidate : colourable(2)) {
        start = geometry->emptyPointBefore(candidate);
        if (start) {
            a = candidate;
            break;
        }
    }
    ASSERT_TRUE(start) << "no region reachable from empty space";
    Vec2 pa = inside(a);
    for (const std::string& other : colourable(2)) {
        if (other != a && other != "2_14") {
            b = other;
            break;
        }
    }
    touch(TouchPhase::Began, *start);
    frame();
    EXPECT_EQ(board->undoLog().size(), 0u) << "empty space colours nothing";
    Vec2 pb = inside(b);
    // The order matters: the stroke stays 30 frames at the first region and then 30 at the second.
    // The second must remain white although the finger rests on it just as long.
    for (Vec2 to : {pa, pb}) {
        for (int i = 1; i <= 30; ++i) {
            touch(TouchPhase::Moved, to);
            frame();
        }
    }
    touch(TouchPhase::Ended, pb);
    frame();
    EXPECT_EQ(fillOf(a), kPaletteStart);
    EXPECT_EQ(fillOf(b), engine::Color::white());
    EXPECT_EQ(board->undoLog().size(), 1u);
}

TEST_F(BoardTest, AStrokeThatStartsOnTheNocolorRegionColorsNothing) {
    open(2);
    settle();
    Vec2 start = inside("2_14");
    Vec2 other = inside(colourable(2).at(0));
    touch(TouchPhase::Began, start);
    // The finger stays on a colourable region for 40 moves, so a late fill would show up. The
    // stroke ends with Cancelled rather than Ended, which must not colour anything either.
    for (int i = 0; i < 40; ++i) {
        frame();
        touch(TouchPhase::Moved, other);
    }
    touch(TouchPhase::Cancelled, other);
    frame();
    for (std::size_t i = 1; i <= board->frameCount(); ++i) EXPECT_EQ(board->frame(i)->myFill, engine::Color::white()) << i;
    EXPECT_TRUE(board->undoLog().empty());
}

TEST_F(BoardTest, TheColorARegionHasAlreadyAddsNoUndoEntry) {
    open(2);
    settle();
    Vec2 a = inside(colourable(2).at(0));
    tap(a);
    // The second tap finds the region already in the palette colour. Logging it would give the
    // child an undo press that changes nothing on screen.
    tap(a);
    EXPECT_EQ(board->undoLog().size(), 1u);
}

TEST_F(BoardTest, RandomColoringRunsOnceKeepsNocolorAndIsOneUndoStep) {
    open(2);
    settle();
    std::string a = colourable(2).at(0);
    tap(inside(a));
    board->pressRandomColoring();
    runMs(100);
    // Taken after the first press, while its timers are still pending, so any timer added by the
    // second press would raise the count.
    const std::size_t timers = host.engine().timers().count();
    board->pressRandomColoring();  // ignored while the first run goes on
    EXPECT_EQ(host.engine().timers().count(), timers) << "the second press started no timers";
    EXPECT_TRUE(board->randomColoring());
    // 50 ms past the first run's last step, 50 ms before a second run's would come.
    runMs(36 * 50 - 100 + 50);
    EXPECT_FALSE(board->randomColoring());
    std::vector<engine::Color> ended;
    for (std::size_t i = 1; i <= board->frameCount(); ++i) ended.push_back(board->frame(i)->myFill);
    // Waits another full run of 36 steps at 50 ms, 1800 ms in all. Steps left over from the second
    // press would fall in this time and change a colour recorded in ended.
    runMs(36 * 50);
    for (std::size_t i = 1; i <= board->frameCount(); ++i) {
        EXPECT_EQ(board->frame(i)->myFill, ended[i - 1]) << board->frame(i)->myID << " changed after the run ended";
    }
    const auto& colors = host.app().gameConfig().colors;
    // The first two palette entries are black and white, which a random run must not use, so the
    // allowed colours start at index 2.
    std::vector<engine::Color> allowed(colors.begin() + 2, colors.end());
    for (std::size_t i = 1; i <= board->frameCount(); ++i) {
        const FrameImage& f = *board->frame(i);
        if (f.myID == "2_14") {
            EXPECT_EQ(f.myFill, engine::Color::white());
        } else {
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), f.myFill), allowed.end()) << f.myID << " took black, white or no palette colour";
            EXPECT_EQ(f.fillColor(), (f.myFill));
        }
    }
    EXPECT_EQ(board->undoLog().size(), 2u) << "the fill, then the whole run";
    // One undo takes the whole run back: every region as it was, not a patchwork.
    board->pressUndo();
    for (std::size_t i = 1; i <= board->frameCount(); ++i) {
        const FrameImage& f = *board->frame(i);
        // Region a was filled before the run, so it must return to that fill and not to white.
        // This fails if the run records white as the earlier colour of every region.
        EXPECT_EQ(f.myFill, f.myID == a ? kPaletteStart : engine::Color::white()) << f.myID;
        EXPECT_EQ(f.fillColor(), f.myFill) << f.myID;
    }
    board->pressUndo();
    EXPECT_EQ(fillOf(a), engine::Color::white()) << "then the fill made before the run";
}

TEST_F(BoardTest, UndoDuringARandomColoringRunStopsItAndRestoresEveryColor) {
    open(2);
    settle();
    board->pressRandomColoring();
    // 500 ms is about ten steps of 50 ms into a run of 36, so some regions are coloured and others
    // still wait when undo comes.
    runMs(500);
    ASSERT_TRUE(board->randomColoring());
    board->pressUndo();
    EXPECT_FALSE(board->randomColoring());
    // A full run's length passes after the undo, so a step that was not cancelled would colour its
    // region before the check.
    runMs(36 * 50);
    for (std::size_t i = 1; i <= board->frameCount(); ++i) {
        EXPECT_EQ(board->frame(i)->myFill, engine::Color::white()) << board->frame(i)->myID << " coloured after the undo";
    }
    EXPECT_TRUE(board->undoLog().empty());
}

TEST_F(BoardTest, UndoAfterARestartBringsBackEveryFillAndTheDrawingAsOneStep) {
    GlobalState& state = host.app().state();
    std::vector<engine::Color> fills(36, engine::Color::white());
    // The saved fills count from 0 and the board's frames from 1: fills[4] belongs to frame(5) and
    // fills[9] to frame(10).
    fills[4] = {1, 0, 0};
    fills[9] = {0, 0, 1};
    state.fillData[2] = fills;
    state.drawData[2] = {{.type = DrawingRecord::Type::Circle, .x = 100, .y = 120, .radius = 5, .fill = {0, 1, 0}}};
    open(2, {.restart = true});
    settle();
    EXPECT_EQ(board->frame(5)->myFill, engine::Color::white());
    EXPECT_TRUE(board->drawing().getDrawGroupInfo().empty());
    EXPECT_EQ(board->undoLog().size(), 1u);
    board->pressUndo();
    EXPECT_EQ(board->frame(5)->myFill, (engine::Color{1, 0, 0}));
    EXPECT_EQ(board->frame(10)->fillColor(), (engine::Color{0, 0, 1}));
    // The restart empties the board but leaves the state's records alone until closing, so they
    // can still serve as the expected value here.
    EXPECT_EQ(board->drawing().getDrawGroupInfo(), state.drawData[2]);
    EXPECT_TRUE(board->undoLog().empty());
    board->destroy();
    // Picture ids are integer keys in memory and string keys in the file. The JSON comparison is
    // by value, so a stored 1.0 equals the 1 written here.
    EXPECT_EQ(savedFile()["fillData"]["2"][4], nlohmann::json({1, 0, 0}));
    EXPECT_EQ(savedFile()["drawData"]["2"].size(), 1u);
}

TEST_F(BoardTest, ARestartOfAnUntouchedPictureHasNothingToUndo) {
    open(2, {.restart = true});
    settle();
    // With nothing saved the restart removes nothing, so an entry here would be an undo step
    // without effect.
    EXPECT_TRUE(board->undoLog().empty());
}

TEST_F(BoardTest, ClosingStoresEveryFillAndTheDrawingAndWritesTheFileAndThumbnail) {
    open(2);
    settle();
    std::string a = colourable(2).at(0);
    tap(inside(a));
    board->pressModeSwitch();
    EXPECT_EQ(board->mode(), ColoringBook::Mode::Draw);
    // In Draw mode a tap leaves a single dot, which becomes the one Circle record checked below.
    tap({90, 100});
    board->destroy();
    GlobalState& state = host.app().state();
    ASSERT_EQ(state.fillData[2].size(), 36u);
    // The frame number from the name is 1-based and the saved list 0-based, hence the minus one.
    EXPECT_EQ(state.fillData[2][std::stoul(a.substr(2)) - 1], kPaletteStart);
    ASSERT_EQ(state.drawData[2].size(), 1u);
    EXPECT_EQ(state.drawData[2][0].radius, 2.5);
    nlohmann::json file = savedFile();
    EXPECT_EQ(file["fillData"]["2"].size(), 36u);
    EXPECT_EQ(file["drawData"]["2"].size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(host.dir() / "docs" / "level_2.png"));
    EXPECT_EQ(view->numChildren(), 0u) << "the board group is gone";
}

TEST_F(BoardTest, SavedFillsAndDrawingComeBackUnlessRestarting) {
    GlobalState& state = host.app().state();
    std::vector<engine::Color> fills(36, engine::Color::white());
    fills[4] = {1, 0, 0};
    state.fillData[2] = fills;
    state.drawData[2] = {{.type = DrawingRecord::Type::Circle, .x = 10, .y = 20, .radius = 5, .fill = {0, 0, 1}}};
    open(2);
    // No frame has run yet, so this also shows that the saved work is restored during construction
    // and not by a later step.
    EXPECT_EQ(board->frame(5)->myFill, (engine::Color{1, 0, 0}));
    EXPECT_EQ(board->frame(5)->fillColor(), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(board->drawing().getDrawGroupInfo().size(), 1u);
    board->destroy();
    open(2, {.restart = true});
    EXPECT_EQ(board->frame(5)->myFill, engine::Color::white());
    EXPECT_TRUE(board->drawing().getDrawGroupInfo().empty());
    EXPECT_EQ(savedFile()["fillData"]["2"][4], nlohmann::json({1, 0, 0})) << "the file keeps them until closing";
}

TEST_F(BoardTest, BadSavedFillsAreSkippedOneByOneWithOneWarning) {
    GlobalState& state = host.app().state();
    // The model has 36 frames, so indices 36 to 39 have no region. Together with the values above
    // 1, not a number and below 0 set next, that makes 4 + 3 = 7 skipped fills, reported in one
    // message.
    std::vector<engine::Color> fills(40, engine::Color{0, 0, 1});  // four more than the model has
    fills[0] = {2, 0, 0};
    fills[1] = {std::nan(""), 0, 0};
    fills[2] = {-0.5, 0, 0};
    state.fillData[2] = fills;
    testing::internal::CaptureStdout();
    open(2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(board->frame(1)->myFill, engine::Color::white());
    EXPECT_EQ(board->frame(2)->myFill, engine::Color::white());
    EXPECT_EQ(board->frame(3)->myFill, engine::Color::white());
    EXPECT_EQ(board->frame(4)->myFill, (engine::Color{0, 0, 1}));
    EXPECT_NE(out.find("skipped 7 saved fills"), std::string::npos) << out;
}

TEST_F(BoardTest, ImpossibleDrawingRecordsAreSkippedAndTheRestComesBack) {
    using Type = DrawingRecord::Type;
    // The first and third records are impossible: one lies at 1e30, the other has a negative
    // width. The second and fourth must survive in their order, so restored[0] has x 100 and
    // restored[1] has width 10.
    host.app().state().drawData[2] = {{.type = Type::Circle, .x = 1e30, .y = 5, .radius = 5},
                                      {.type = Type::Circle, .x = 100, .y = 100, .radius = 5},
                                      {.type = Type::Line, .endX = 50, .strokeWidth = -5},
                                      {.type = Type::Line, .startX = 1, .endX = 50, .strokeWidth = 10}};
    testing::internal::CaptureStdout();
    open(2);
    std::string out = testing::internal::GetCapturedStdout();
    auto restored = board->drawing().getDrawGroupInfo();
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0].x, 100);
    EXPECT_EQ(restored[1].strokeWidth, 10);
    EXPECT_NE(out.find("skipped 2 drawing records"), std::string::npos) << out;
}

TEST_F(BoardTest, AChangeIsSavedTwoSecondsLaterWithItsThumbnailAndNeverUnderAFinger) {
    open(2);
    settle();
    const std::vector<std::string> regions = colourable(2);
    const std::string a = regions.at(0), b = regions.at(1);
    const fs::path thumbnail = host.dir() / "docs" / "level_2.png";
    // The return type is spelled out so that nullptr becomes a JSON null. That null stands for
    // "picture 2 is not in the file yet", which differs from a region saved as white.
    auto savedFill = [&](const std::string& frame) -> nlohmann::json {
        nlohmann::json file = savedFile();
        if (!file["fillData"].contains("2")) return nullptr;
        return file["fillData"]["2"][std::stoul(frame.substr(2)) - 1];
    };
    tap(inside(a));
    // Stops 100 ms short of the delay, and the next wait of 200 ms ends about 100 ms past it, so
    // the save has to fall between the two checks.
    runMs(ColoringBook::kAutosaveDelayMs - 100);
    EXPECT_EQ(savedFill(a), nullptr) << "saved before the child paused";
    EXPECT_TRUE(board->unsavedWork());
    runMs(200);
    EXPECT_EQ(savedFill(a), nlohmann::json({kPaletteStart.r, kPaletteStart.g, kPaletteStart.b}));
    EXPECT_TRUE(fs::exists(thumbnail));
    EXPECT_FALSE(board->unsavedWork());

    // A finger resting on the picture after a fill holds the save back until it lifts.
    touch(TouchPhase::Began, inside(b));
    frame();
    runMs(2 * ColoringBook::kAutosaveDelayMs);
    // The first save wrote every region of the picture, so this one is already in the file as
    // white and not missing.
    EXPECT_EQ(savedFill(b), nlohmann::json({1, 1, 1})) << "written while a finger was down";
    touch(TouchPhase::Ended, inside(b));
    frame();
    runMs(ColoringBook::kAutosaveDelayMs + 100);
    EXPECT_EQ(savedFill(b), nlohmann::json({kPaletteStart.r, kPaletteStart.g, kPaletteStart.b}));

    // A touch whose end never comes does not hold the work back for ever.
    const std::string c = regions.at(2);
    touch(TouchPhase::Began, inside(c));
    frame();
    runMs(7 * ColoringBook::kAutosaveDelayMs);
    EXPECT_EQ(savedFill(c), nlohmann::json({kPaletteStart.r, kPaletteStart.g, kPaletteStart.b}));
}

TEST_F(BoardTest, WhenTheFileCannotBeWrittenTheThumbnailStaysAsItWas) {
    // Another picture's long drawing makes the file far larger than a thumbnail.
    host.app().state().drawData[3].assign(20000, DrawingRecord{.x = 100, .y = 100, .radius = 5});
    const fs::path thumbnail = host.dir() / "docs" / "level_2.png";
    // The stream is a temporary that closes at the end of the statement, so the marker text is on
    // disk before the board opens.
    std::ofstream(thumbnail, std::ios::binary) << "the thumbnail of what the file holds";
    const std::string fileBefore = readText(host.dir() / "docs" / "data.json");
    open(2);
    settle();
    tap(inside(colourable(2).at(0)));
    {
        // 64 * 1024 is 65536 bytes, and 20000 records pass that at only four bytes each. The inner
        // block keeps the limit to the closing of the board.
        engine::testing::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        board->destroy();
    }
    EXPECT_EQ(readText(thumbnail), "the thumbnail of what the file holds")
        << "the strip would show a fill that the file does not hold";
    EXPECT_EQ(readText(host.dir() / "docs" / "data.json"), fileBefore);
}

TEST_F(BoardTest, ADrawingFromAFileWithoutItsBoxStaysWhereItWasAndOneFromAnotherBoxMoves) {
    GlobalState& state = host.app().state();
    const std::vector<DrawingRecord> records{{.type = DrawingRecord::Type::Circle, .x = 200, .y = 150, .radius = 5}};
    state.drawData[2] = records;
    open(2);
    EXPECT_EQ(board->drawing().getDrawGroupInfo(), records) << "a file written before the box was kept";
    board->destroy();
    EXPECT_EQ(state.drawBox.at(2), board->pictureBox());

    // Drawn on a screen twice as large around the same centre: half the distance, half the size.
    const engine::Rect box = state.drawBox.at(2);
    const engine::Vec2 c = box.centre();
    // Reaching a full width and height to each side of the centre makes a box of twice the size. A
    // dot 40 right and 20 above the centre must then come back 20 right and 10 above it.
    state.drawBox[2] = {c.x - box.width(), c.y - box.height(), c.x + box.width(), c.y + box.height()};
    state.drawData[2] = {{.type = DrawingRecord::Type::Circle, .x = c.x + 40, .y = c.y - 20, .radius = 5}};
    open(2);
    auto moved = board->drawing().getDrawGroupInfo();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0].x, c.x + 20, 1e-3);
    EXPECT_NEAR(moved[0].y, c.y - 10, 1e-3);
    EXPECT_NEAR(moved[0].radius, 2.5, 1e-4);
}

TEST_F(BoardTest, LeavingDuringTheEntranceStillWritesTheThumbnail) {
    open(2);
    board->pressModeSwitch();
    tap({90, 100});  // a dot: something to keep
    // The entrance lasts 800 ms, so the board closes while its transitions still run. That is why
    // settle() is not called here.
    runMs(200);
    board->destroy();
    EXPECT_TRUE(std::filesystem::exists(host.dir() / "docs" / "level_2.png"));
    runMs(1000);  // the entrance's transitions are gone with the board
    EXPECT_EQ(host.engine().transitions().count(), 0u);
}

TEST_F(BoardTest, BlankPicturesOpenInDrawModeWithRandomColoringHidden) {
    for (int id : {6, 18}) {
        open(id);
        EXPECT_TRUE(board->isBlankLevel());
        EXPECT_FALSE(board->hasModel());
        EXPECT_EQ(board->mode(), ColoringBook::Mode::Draw);
        EXPECT_EQ(button("autoColor").alpha, 0.0f);
        board->pressModeSwitch();
        EXPECT_EQ(board->mode(), ColoringBook::Mode::Draw) << "button 1 only clicks";
        board->destroy();
        // at() throws for a missing key, so this demands an entry for the picture as well as an
        // empty one.
        EXPECT_TRUE(host.app().state().fillData.at(id).empty());
    }
}

// One way of damaging picture 3's model. The name also becomes part of the test's name, where
// GoogleTest accepts only letters, digits and underscores.
struct BrokenModel {
    const char* name;
    const char* file;      // in picture 3's model folder
    const char* content;   // nullptr: the file is removed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BrokenModel. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BrokenModel& c, std::ostream* out) { *out << c.name; }

class BrokenModelTest : public ::testing::TestWithParam<BrokenModel> {};

TEST_P(BrokenModelTest, OpensAsABlankCanvasInDrawModeAndKeepsTheSavedFills) {
    // Creates its own host because the damaged copy must be in place and named in the options
    // before start(), and the shared fixture starts in SetUp.
    test::HeadlessApp host;
    // A copy of the resources with one of picture 3's files missing or broken.
    std::filesystem::path resources = host.dir() / "res";
    std::filesystem::create_directories(resources);
    std::filesystem::copy(TEST_RESOURCE_DIR, resources, std::filesystem::copy_options::recursive);
    std::filesystem::path file = resources / "Resource/Images/Coloring_Models/3" / GetParam().file;
    if (GetParam().content) {
        std::ofstream(file, std::ios::trunc) << GetParam().content;
    } else {
        std::filesystem::remove(file);
    }
    host.options.resources = resources;
    host.start();
    auto& view = host.engine().sceneLayer().add<engine::Group>();
    GlobalState& state = host.app().state();
    // Picture 3 has 18 frames, so this is a complete and valid set of fills. Closing the blank
    // canvas must not replace it with an empty list.
    state.fillData[3] = std::vector<engine::Color>(18, engine::Color{1, 0, 0});
    testing::internal::CaptureStdout();
    auto board = std::make_unique<ColoringBook>(host.app(), BoardParams{.levelId = 3, .view = &view});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(board->hasModel());
    EXPECT_EQ(board->mode(), ColoringBook::Mode::Draw);
    EXPECT_NE(out.find("opens as a blank canvas"), std::string::npos) << out;
    board->destroy();
    EXPECT_EQ(state.fillData[3], std::vector<engine::Color>(18, engine::Color{1, 0, 0}))
        << "a picture that could not be shown keeps its saved fills";
}

// Each of the three files is tried both missing and damaged. The damaged outlines are valid JSON
// with unusable content, while the damaged sheet description breaks off in the middle, so parsing
// and checking are both covered.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenModelTest,
    ::testing::Values(BrokenModel{"OutlinesMissing", "modelPhysics", nullptr},
                      BrokenModel{"OutlinesBroken", "modelPhysics", "{\"data\": {\"3_01\": [{\"shape\": [1, 2]}]}}"},
                      BrokenModel{"SheetDescriptionMissing", "model", nullptr},
                      BrokenModel{"SheetDescriptionNotJson", "model", "{\"sheet\": {\"frames\": ["},
                      BrokenModel{"ImageSheetMissing", "model.png", nullptr},
                      BrokenModel{"ImageSheetNotAnImage", "model.png", "not a png"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BoardTest, TheModeSwitchShowsTheFillIconAndKeepsButtonOneTouchable) {
    open(2);
    settle();
    engine::ImageButton& freehand = button("freehand");
    board->pressModeSwitch();
    // The button stays at 0.01 rather than 0, too faint to see but not fully transparent, because
    // it must still take the touch that switches back.
    EXPECT_EQ(freehand.alpha, 0.01f);
    EXPECT_TRUE(freehand.takesTouches());
    board->pressModeSwitch();
    EXPECT_EQ(freehand.alpha, 1.0f);
    EXPECT_EQ(board->mode(), ColoringBook::Mode::Fill);
}

class BoardWithInsetTest : public BoardTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, which starts the host with the options as they are
        // then.
        host.options.safeArea = {.top = 0, .left = 0, .bottom = 0, .right = 30};
        BoardTest::SetUp();
    }
};

TEST_F(BoardWithInsetTest, ToolbarPlacesFollowTheRightInset) {
    open(2);
    const float w = host.engine().content().width;
    // Places are counted in units of 48 leftwards from the inset edge: 48 * 6 = 288, 48 * 4.75 =
    // 228 and 48 * 2.25 = 108.
    EXPECT_FLOAT_EQ(button("freehand").contentBounds().x0, w - 30 - 48 * 6);
    EXPECT_FLOAT_EQ(button("autoColor").contentBounds().x0, w - 30 - 48 * 4.75f);
    EXPECT_FLOAT_EQ(button("undo").contentBounds().x0, w - 30 - 48 * 2.25f);
    EXPECT_FLOAT_EQ(button("undo").contentBounds().y0, 0);
}

}  // namespace
}  // namespace app
