// The board's saves through the engine's background writer: what the frame hands over,
// what reaches the disk, in which order, and when whoever needs the files waits for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/coloring/coloring_book.h"
#include "app/coloring/free_draw.h"
#include "app/persistence/user_data.h"
#include "app/shell/app.h"
#include "engine/anim/timers.h"
#include "engine/core/clock.h"
#include "engine/runtime/engine.h"
#include "engine/sys/file_writer.h"
#include "tests/app/coloring/picture_geometry.h"
#include "tests/app/shell/headless_app.h"
#include "tests/engine/sys/temp_folder.h"
#include "tests/engine/sys/writer_gate.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using engine::testing::WriterGate;
using nlohmann::json;

const json kPaletteStart = {0, 103.0 / 255, 0};  // colour 8, the board's first colour
const json kWhite = {1, 1, 1};

class BoardSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.options.screen = {1136, 640};
        host.start();
        view = &host.engine().sceneLayer().add<engine::Group>();
        board = std::make_unique<ColoringBook>(host.app(), BoardParams{.levelId = 2, .view = view});
        geometry = test::PictureGeometry::load(TEST_RESOURCE_DIR, 2, host.engine().content());
        ASSERT_TRUE(geometry);
        for (const std::string& name : geometry->regionsBySize()) {
            if (name != "2_14" && geometry->pointInside(name)) regions.push_back(name);
        }
        ASSERT_GE(regions.size(), 2u);
        host.runMs(1000);  // past the entrance
    }

    engine::FileWriter& writer() { return host.engine().writer(); }
    fs::path docs() const { return host.dir() / "docs"; }
    void fill(const std::string& region) { host.tap(*geometry->pointInside(region)); }
    /// The fill data.json holds for `region` of picture 2 (null when the picture has none).
    json savedFill(const std::string& region) const {
        std::ifstream in(docs() / "data.json");
        json file = json::parse(in);
        if (!file["fillData"].contains("2")) return nullptr;
        return file["fillData"]["2"][std::stoul(region.substr(2)) - 1];
    }
    static std::string bytesOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::HeadlessApp host;
    engine::Group* view = nullptr;
    std::unique_ptr<ColoringBook> board;
    std::optional<test::PictureGeometry> geometry;
    std::vector<std::string> regions;
};

TEST_F(BoardSaveTest, TheSaveHandsTheFilesToTheWriterAndTheFrameGoesOn) {
    fill(regions[0]);
    WriterGate gate;
    gate.close(writer(), host.dir() / "busy");
    board->keepWork();  // what the autosave does, while the writer is busy with something else
    EXPECT_EQ(savedFill(regions[0]), nullptr) << "the frame waited for the disk";
    EXPECT_FALSE(fs::exists(docs() / "level_2.png"));
    EXPECT_TRUE(board->unsavedWork()) << "counted as saved before it was written";
    gate.open();
    writer().flush();
    EXPECT_EQ(savedFill(regions[0]), kPaletteStart);
    EXPECT_TRUE(fs::exists(docs() / "level_2.png"));
    EXPECT_FALSE(board->unsavedWork());
}

TEST_F(BoardSaveTest, TwoSavesInARowLeaveTheLaterWorkOnDiskFileAndThumbnail) {
    fill(regions[0]);
    fill(regions[1]);
    WriterGate gate;
    gate.close(writer(), host.dir() / "busy");
    board->keepWork();   // both regions coloured
    board->pressUndo();  // the second taken back
    board->keepWork();
    gate.open();
    writer().flush();
    EXPECT_EQ(savedFill(regions[0]), kPaletteStart);
    EXPECT_EQ(savedFill(regions[1]), kWhite) << "the earlier save reached the disk last";
    EXPECT_FALSE(board->unsavedWork());

    // The thumbnail on disk is the one of the later work: made again now, it is the same.
    const std::string written = bytesOf(docs() / "level_2.png");
    fs::remove(docs() / "level_2.png");
    board->keepWork();  // a missing thumbnail of a picture with work is made again
    writer().flush();
    EXPECT_EQ(bytesOf(docs() / "level_2.png"), written);
}

TEST_F(BoardSaveTest, AnAutosaveWhoseFileCannotBeWrittenKeepsTheOldFileAndTheOldThumbnail) {
    // Another picture's long drawing makes the file far larger than a thumbnail, so
    // under the limit only data.json fails on its own.
    host.app().state().drawData[3].assign(20000, DrawingRecord{.x = 100, .y = 100, .radius = 5});
    ASSERT_TRUE(host.app().userData().save());
    std::ofstream(docs() / "level_2.png", std::ios::binary) << "the thumbnail of what the file holds";
    const std::string fileBefore = bytesOf(docs() / "data.json");
    fill(regions[0]);
    ::testing::internal::CaptureStdout();
    {
        engine::testing::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        host.runMs(ColoringBook::kAutosaveDelayMs + 100);
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(bytesOf(docs() / "data.json"), fileBefore);
    EXPECT_EQ(bytesOf(docs() / "level_2.png"), "the thumbnail of what the file holds")
        << "the strip would show a fill that the file does not hold";
    EXPECT_NE(log.find("not writing '" + (docs() / "level_2.png").string() + "'"), std::string::npos) << log;
    EXPECT_TRUE(board->unsavedWork());

    // With room again, the next save writes both.
    board->keepWork();
    writer().flush();
    EXPECT_EQ(savedFill(regions[0]), kPaletteStart);
    EXPECT_NE(bytesOf(docs() / "level_2.png"), "the thumbnail of what the file holds");
    EXPECT_FALSE(board->unsavedWork());
}

TEST_F(BoardSaveTest, AnAutosaveDueWhileTheLastSaveIsStillOnItsWayWaitsForIt) {
    fill(regions[0]);
    WriterGate gate;
    gate.close(writer(), host.dir() / "busy");  // a disk that takes its time
    board->keepWork();
    const std::size_t queued = writer().unfinished();
    board->pressUndo();  // a change: its autosave is due two seconds later
    auto autosaveTime = [&] {
        // The timers alone, without a frame: a frame of the virtual clock waits for the writer.
        host.engine().clock().advanceBy(ColoringBook::kAutosaveDelayMs + 100);
        host.engine().timers().update();
    };
    autosaveTime();
    EXPECT_EQ(writer().unfinished(), queued) << "a second copy of the file queued behind the first";
    gate.open();
    writer().flush();
    EXPECT_EQ(savedFill(regions[0]), kPaletteStart) << "the first save";
    EXPECT_TRUE(board->unsavedWork());
    autosaveTime();  // once the first is written, the change that waited goes too
    writer().flush();
    EXPECT_EQ(savedFill(regions[0]), kWhite);
    EXPECT_FALSE(board->unsavedWork());
}

// Whoever needs the files on disk waits for the writer: the app going to the
// background (it may be killed without another word) and the board closing (the strip
// reads the thumbnail back). The writer is kept busy meanwhile, so that only waiting
// can find the files written.
TEST_F(BoardSaveTest, SuspendReturnsOnlyOnceTheWorkIsOnDisk) {
    host.app().setOpenWork([this] { board->keepWork(); });
    fill(regions[0]);
    WriterGate gate;
    gate.close(writer(), host.dir() / "busy");
    gate.openLater(150);
    host.engine().raiseSystemEvent(engine::SystemEvent::Suspend);
    EXPECT_EQ(savedFill(regions[0]), kPaletteStart);
    EXPECT_TRUE(fs::exists(docs() / "level_2.png"));
    EXPECT_EQ(writer().unfinished(), 0u);
}

TEST_F(BoardSaveTest, ClosingTheBoardReturnsOnlyOnceTheThumbnailIsOnDisk) {
    fill(regions[0]);
    WriterGate gate;
    gate.close(writer(), host.dir() / "busy");
    gate.openLater(150);
    board->destroy();
    EXPECT_EQ(savedFill(regions[0]), kPaletteStart);
    EXPECT_TRUE(fs::exists(docs() / "level_2.png"));
}

// A drawing longer than one slice is baked over the first frames after opening; saved
// before that, the file holds all of it and the thumbnail shows all of it.
TEST_F(BoardSaveTest, ASaveRightAfterOpeningALongDrawingHoldsAndShowsAllOfIt) {
    std::vector<DrawingRecord> drawing;
    for (std::size_t i = 0; drawing.size() < 2 * DrawingLayer::kBakeSlice + 501; ++i) {
        const double x = 200 + static_cast<double>((i * 7) % 600), y = 150 + static_cast<double>((i * 13) % 300);
        drawing.push_back({.type = DrawingRecord::Type::Circle, .x = x, .y = y, .radius = 8,
                           .fill = {static_cast<double>(i % 5) / 4, 0.3, 0.6}});
    }
    board->destroy();
    fs::remove(docs() / "level_2.png");
    host.app().state().drawData[2] = drawing;
    auto openAndSave = [&](bool settleFirst) {
        board = std::make_unique<ColoringBook>(host.app(), BoardParams{.levelId = 2, .view = view});
        // A screenshot bakes what waits, as the settled board would show it.
        if (settleFirst) host.engine().saveScreenshot(host.dir() / "settled.png");
        board->keepWork();
        writer().flush();
        const std::string thumbnail = bytesOf(docs() / "level_2.png");
        std::ifstream in(docs() / "data.json");
        EXPECT_EQ(json::parse(in)["drawData"]["2"].size(), drawing.size()) << "the file holds the whole drawing";
        board->destroy();
        fs::remove(docs() / "level_2.png");
        return thumbnail;
    };
    const std::string atOnce = openAndSave(false);
    const std::string settled = openAndSave(true);
    EXPECT_FALSE(atOnce.empty());
    EXPECT_EQ(atOnce, settled) << "the thumbnail made while the drawing was still baking misses some of it";
}

}  // namespace
}  // namespace app
