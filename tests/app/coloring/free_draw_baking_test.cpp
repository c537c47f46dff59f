// The free drawing bakes finished strokes into one render target: the screen, the
// thumbnail capture and the saved records must be what the pieces drawn one by one
// would give, after strokes, a long running stroke, an undo and a restored drawing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/coloring/action_handler.h"
#include "app/coloring/free_draw.h"
#include "engine/display/capture.h"
#include "engine/display/container.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "tests/app/shell/headless_app.h"
#include "tests/engine/display/canvas.h"

namespace app {
namespace {

using engine::TouchEvent;
using engine::TouchPhase;
using engine::Vec2;
using engine::displaytest::loadPng;
using engine::displaytest::near;
using engine::displaytest::Pixel;
using engine::displaytest::pixelOf;

// Drives FreeDraw directly, without hit testing, and compares its baked output with the same
// records drawn as plain shapes. A stroke of n distinct points makes 2n - 1 pieces: a dot, then a
// line and a dot for each further point. The tests use that count to tell baked pieces from live
// ones.
class FreeDrawBakingTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.start();
        layer_ = &engine().stage().root().add<engine::Group>();
        // Only passed to draw() as the touched object. It stays invisible so that it adds nothing
        // to the screenshots.
        catcher_ = &layer_->add<engine::RectShape>(10, 10);
        catcher_->visible = false;
        drawing_ = std::make_unique<FreeDraw>(engine(), undoLog_, FreeDrawParams{.view = layer_});
    }
    void TearDown() override {
        // The drawing goes first, while the layer it was given as its view still exists; the flush
        // then lets the stage finish the removal before the app is torn down.
        drawing_.reset();
        layer_->removeSelf();
        engine().stage().flush();
    }

    engine::Engine& engine() { return app_.engine(); }
    DrawingLayer& drawGroup() { return drawing_->getDrawGroup(); }

    void touch(TouchPhase phase, Vec2 at) { drawing_->draw(TouchEvent{.phase = phase, .position = at}, *catcher_); }
    /// Picks brush `picker` (0 to 2) and colour, then runs the touch down, through `points`, and up unless `lift` is false.
    void stroke(std::size_t picker, engine::Color colour, const std::vector<Vec2>& points, bool lift = true) {
        // Pickers take two children each, and the even one receives the touch: picker 2 is child
        // 4.
        drawing_->pickerGroup().child(2 * picker).offerTouch(TouchEvent{.phase = TouchPhase::Began});
        drawing_->setColor(colour);
        touch(TouchPhase::Began, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) touch(TouchPhase::Moved, points[i]);
        // The lift repeats the last point, which adds no piece, so the count stays at 2n - 1.
        if (lift) touch(TouchPhase::Ended, points.back());
    }

    std::filesystem::path file(const std::string& name) const { return app_.dir() / name; }

    /// Every pixel of a screenshot, row by row.
    std::vector<Pixel> screenshot(const std::string& name) {
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed
        // screenshot is reported here and reading goes on.
        EXPECT_TRUE(engine().saveScreenshot(file(name)));
        return pixelsOf(name);
    }
    std::vector<Pixel> pixelsOf(const std::string& name) const {
        auto png = loadPng(file(name));
        std::vector<Pixel> out;
        if (!png) {
            // A missing image fails the test and yields an empty vector, so callers that index the
            // result should first know it has pixels.
            ADD_FAILURE() << "no " << name;
            return out;
        }
        for (int y = 0; y < png->h; ++y)
            for (int x = 0; x < png->w; ++x) out.push_back(pixelOf(*png, x, y));
        return out;
    }

    /// The drawing's records drawn as plain shapes, one by one, in a group of their own.
    engine::Group& drawnLive(const std::vector<DrawingRecord>& records) {
        // The group is added to the layer and stays there until the caller removes it or the layer
        // goes. Records are added in saved order, so later ones cover earlier ones just as in the
        // drawing.
        auto& group = layer_->add<engine::Group>();
        for (const DrawingRecord& r : records) {
            if (r.type == DrawingRecord::Type::Circle) {
                auto& dot = group.add<engine::Circle>(static_cast<float>(r.radius));
                dot.smooth = true;
                dot.setPosition({static_cast<float>(r.x), static_cast<float>(r.y)});
                dot.setFillColor((r.fill));
            } else {
                auto& line = group.add<engine::Line>(Vec2{static_cast<float>(r.startX), static_cast<float>(r.startY)},
                                                     Vec2{static_cast<float>(r.endX), static_cast<float>(r.endY)});
                line.smooth = true;
                line.setStrokeWidth(static_cast<float>(r.strokeWidth));
                line.setStrokeColor((r.fill));
            }
        }
        return group;
    }

    /// The screen with the baked drawing equals the screen with its records drawn live.
    void expectScreenAsDrawnLive(const std::string& label) {
        std::vector<Pixel> baked = screenshot(label + "_baked.png");
        // Hidden for the second screenshot, so that the reference shows the live shapes alone and
        // a wrong baked picture cannot cover or complete them.
        drawGroup().visible = false;
        engine::Group& live = drawnLive(drawing_->getDrawGroupInfo());
        std::vector<Pixel> reference = screenshot(label + "_live.png");
        live.removeSelf();
        drawGroup().visible = true;
        ASSERT_EQ(baked.size(), reference.size());
        int differing = 0, inked = 0;
        for (std::size_t i = 0; i < baked.size(); ++i) {
            // Soft stroke edges pass through the target's premultiplied form, and overlap:
            // rounding only.
            differing += !near(baked[i], reference[i], 6);
            // Counts pixels unlike the top left one. Two blank screens would match perfectly, so
            // the comparison only means something if the reference has more than one colour.
            inked += reference[i] != reference[0];
        }
        EXPECT_EQ(differing, 0) << label;
        EXPECT_GT(inked, 0) << label << ": the drawing shows";
    }

    test::HeadlessApp app_;
    engine::Group* layer_ = nullptr;
    engine::RectShape* catcher_ = nullptr;
    // The log calls back into drawing_ when an entry is undone, so undo() may be called only while
    // drawing_ exists. The lambda reads the pointer at call time, which is why it can be set up
    // before SetUp creates the drawing.
    ActionHandler undoLog_{{.erase = [this](const std::vector<engine::ObjectRef>& pieces) { drawing_->erase(pieces); }}};
    std::unique_ptr<FreeDraw> drawing_;
};

const std::vector<Vec2> kZigzag{{40, 40}, {120, 90}, {200, 40}, {260, 150}};
const std::vector<Vec2> kHook{{300, 60}, {330, 200}, {250, 260}, {240, 250}};
const std::vector<Vec2> kDash{{60, 250}, {180, 262}};

TEST_F(FreeDrawBakingTest, FinishedStrokesAreBakedAndTheRunningOneShowsAboveThem) {
    stroke(0, {1, 0, 0}, kZigzag);
    stroke(2, {0, 0.5, 1}, kHook);
    EXPECT_EQ(drawGroup().baked(), drawGroup().numChildren()) << "both finished strokes are baked";
    // This stroke crosses the zigzag, so the screen comparison would also show live pieces landing
    // below the baked ones.
    stroke(1, {0.2, 0.8, 0.1}, {{100, 60}, {310, 120}}, false);
    // Two strokes of four points give 14 baked pieces; the running stroke of two points adds 3, so
    // 14 of 17 are baked.
    EXPECT_EQ(drawGroup().baked(), drawGroup().numChildren() - 3) << "the running stroke's dot, line and dot are live";
    expectScreenAsDrawnLive("running");
    touch(TouchPhase::Ended, {310, 120});
    EXPECT_EQ(drawGroup().baked(), drawGroup().numChildren());
    expectScreenAsDrawnLive("finished");
}

TEST_F(FreeDrawBakingTest, UndoOfAStrokeRedrawsTheBakedPiecesThatRemain) {
    stroke(0, {1, 0, 0}, kZigzag);
    stroke(1, {0, 0.5, 1}, kDash);
    const std::vector<DrawingRecord> before = drawing_->getDrawGroupInfo();
    stroke(2, {0.9, 0.9, 0}, kHook);
    undoLog_.undo();
    EXPECT_EQ(drawing_->getDrawGroupInfo(), before) << "the saved drawing loses exactly the undone stroke";
    // Erasing baked pieces must leave the remaining ones baked, not turn them back into live
    // shapes: 7 + 3 pieces here.
    EXPECT_EQ(drawGroup().baked(), drawGroup().numChildren());
    expectScreenAsDrawnLive("undone");
    undoLog_.undo();
    undoLog_.undo();
    EXPECT_TRUE(drawing_->getDrawGroupInfo().empty());
    std::vector<Pixel> empty = screenshot("empty.png");
    // A uniform screen is one where every pixel equals the first, so any remnant of a stroke
    // lowers the count.
    EXPECT_EQ(std::count(empty.begin(), empty.end(), empty[0]), static_cast<long>(empty.size()))
        << "nothing of the undone strokes is left on screen";
}

TEST_F(FreeDrawBakingTest, ALongRunningStrokeBakesItsOlderPiecesAndUndoesWhole) {
    std::vector<Vec2> scribble;
    // x grows by 1 each time, so no point repeats its predecessor and none is dropped: 300 points
    // give 1 + 2 * 299 = 599 pieces. y jumps about between 100 and 189, which makes the segments
    // cross one another.
    for (int i = 0; i < 300; ++i) scribble.push_back({20 + static_cast<float>(i), 100 + static_cast<float>((i * 37) % 90)});
    stroke(1, {0.5, 0, 0.5}, scribble, false);
    EXPECT_GT(drawGroup().baked(), 0u) << "a running stroke of 599 pieces does not stay live";
    expectScreenAsDrawnLive("scribbling");
    touch(TouchPhase::Ended, scribble.back());
    // Some pieces were baked before the stroke ended and was logged. The single undo entry must
    // still cover those along with the live ones.
    undoLog_.undo();
    EXPECT_EQ(drawGroup().numChildren(), 0u);
    std::vector<Pixel> empty = screenshot("empty.png");
    EXPECT_EQ(std::count(empty.begin(), empty.end(), empty[0]), static_cast<long>(empty.size()));
}

TEST_F(FreeDrawBakingTest, RestoredDrawingIsBakedAndSavesTheSameRecords) {
    // The records need not form a proper stroke: the end dot differs in colour from its line, and
    // the last dot is centred on the origin, so part of it lies at negative coordinates.
    const std::vector<DrawingRecord> saved{
        {.type = DrawingRecord::Type::Circle, .x = 50, .y = 50, .radius = 8, .fill = {1, 0, 0}},
        {.type = DrawingRecord::Type::Line, .startX = 50, .startY = 50, .endX = 400, .endY = 220, .strokeWidth = 16,
         .fill = {1, 0, 0}},
        {.type = DrawingRecord::Type::Circle, .x = 400, .y = 220, .radius = 8, .fill = {0, 0, 1}},
        {.type = DrawingRecord::Type::Circle, .x = 0, .y = 0, .radius = 8, .fill = {0, 1, 0}},
    };
    drawing_->loadDrawing(saved);
    // No frame has run since loading, so a drawing this short is baked within loadDrawing itself.
    EXPECT_EQ(drawGroup().baked(), saved.size());
    EXPECT_EQ(drawing_->getDrawGroupInfo(), saved);
    expectScreenAsDrawnLive("restored");
}

// A restored drawing longer than one slice, in overlapping colours so that the order
// of its pieces shows: stroke after stroke across the same place.
std::vector<DrawingRecord> longDrawing(std::size_t pieces) {
    std::vector<DrawingRecord> out;
    // Each turn adds a line and the dot at its end. Red takes 0, 0.5 or 1 and changes every turn,
    // green flips every third turn, so neighbouring pairs differ in colour: turn 4 starts at (68,
    // 92) with red 0.5 and green 1.
    for (std::size_t i = 0; out.size() < pieces; ++i) {
        const float x = 40 + static_cast<float>((i * 7) % 300), y = 40 + static_cast<float>((i * 13) % 220);
        const engine::Color colour{static_cast<double>(i % 3) / 2, static_cast<double>((i / 3) % 2), 0.5};
        out.push_back({.type = DrawingRecord::Type::Line, .startX = x, .startY = y, .endX = x + 9, .endY = y + 5,
                       .strokeWidth = 10, .fill = colour});
        out.push_back({.type = DrawingRecord::Type::Circle, .x = x + 9, .y = y + 5, .radius = 5, .fill = colour});
    }
    return out;
}
// Two full slices and a remainder that has to fit into a third, so baking ends in the third frame.
const std::size_t kLong = 2 * DrawingLayer::kBakeSlice + 500;

TEST_F(FreeDrawBakingTest, ALongRestoredDrawingBakesASliceAFrameAndIsNotShownBeforeThat) {
    const std::vector<DrawingRecord> saved = longDrawing(kLong);
    drawing_->loadDrawing(saved);
    EXPECT_EQ(drawGroup().baked(), 0u) << "opening bakes nothing of a drawing longer than one slice";
    EXPECT_EQ(drawing_->getDrawGroupInfo(), saved) << "every piece is there to be saved from the start";
    // Drawn live they would cost the long frame the slices avoid.
    ASSERT_TRUE(engine::captureToPng(engine().stage(), engine().textures(), drawGroup(), file("unbaked.png")));
    std::vector<Pixel> before = pixelsOf("unbaked.png");
    ASSERT_FALSE(before.empty());
    // The capture starts out transparent, so a pixel with any alpha would be a piece drawn without
    // having been baked.
    const auto inked = std::count_if(before.begin(), before.end(), [](Pixel p) { return p.a != 0; });
    EXPECT_EQ(inked, 0) << "pieces not yet baked are not shown";
    std::vector<std::size_t> bakedAfterFrame;
    // The fourth frame checks that the count stays put once everything is baked.
    for (int i = 0; i < 4; ++i) {
        engine().frame();
        bakedAfterFrame.push_back(drawGroup().baked());
    }
    EXPECT_EQ(bakedAfterFrame, (std::vector<std::size_t>{DrawingLayer::kBakeSlice, 2 * DrawingLayer::kBakeSlice,
                                                          kLong, kLong}));
    EXPECT_FALSE(drawGroup().baking());
    expectScreenAsDrawnLive("sliced");
}

TEST_F(FreeDrawBakingTest, AScreenshotWhileALongDrawingBakesShowsAllOfIt) {
    drawing_->loadDrawing(longDrawing(kLong));
    engine().frame();
    // The test depends on this: after one frame a slice is baked and the rest waits, so the
    // screenshot itself has to bring in the remaining pieces.
    ASSERT_TRUE(drawGroup().baking());
    expectScreenAsDrawnLive("screenshot_while_baking");
}

TEST_F(FreeDrawBakingTest, StrokesDrawnAndUndoneWhileALongDrawingBakesLandAboveItInOrder) {
    const std::vector<DrawingRecord> saved = longDrawing(kLong);
    drawing_->loadDrawing(saved);
    stroke(2, {1, 0, 0}, kZigzag);  // finished before a slice has run: shown live above
    stroke(0, {0, 0, 1}, kHook);
    undoLog_.undo();
    // The zigzag has 4 points and so 2 * 4 - 1 = 7 pieces; the hook's pieces are gone again.
    EXPECT_EQ(drawing_->getDrawGroupInfo().size(), saved.size() + 2 * kZigzag.size() - 1) << "the hook went, the zigzag stays";
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), drawing_->getDrawGroupInfo().begin()));
    while (drawGroup().baking()) engine().frame();
    EXPECT_EQ(drawGroup().baked(), drawGroup().numChildren());
    expectScreenAsDrawnLive("stroke_while_baking");
}

// The board moves the drawing group into a scaled clipping box and captures that.
TEST_F(FreeDrawBakingTest, ThumbnailCaptureSeesTheBakedDrawing) {
    stroke(2, {1, 0, 0}, kZigzag);
    stroke(0, {0, 0, 1}, kHook);
    auto capture = [&](engine::Group& drawing, const std::string& name) {
        auto& box = layer_->add<engine::Container>(380, 300);
        box.setPosition({200, 150});
        box.setScale(0.5f);
        box.adopt(drawing);
        // Cancels the box's own position, so that the drawing's point (200, 150) lies at the box's
        // origin, and the half scale applies around it.
        drawing.setPosition({-200, -150});
        EXPECT_TRUE(engine::captureToPng(engine().stage(), engine().textures(), box, file(name)));
        // The drawing must leave the box before the box is removed, or it would be taken away with
        // it and the later calls would work on a detached group.
        layer_->adopt(drawing);
        drawing.setPosition({0, 0});
        box.removeSelf();
        return pixelsOf(name);
    };
    std::vector<Pixel> baked = capture(drawGroup(), "baked_thumbnail.png");
    engine::Group& live = drawnLive(drawing_->getDrawGroupInfo());
    std::vector<Pixel> reference = capture(live, "live_thumbnail.png");
    ASSERT_EQ(baked.size(), reference.size());
    std::size_t red = 0, blue = 0, close = 0;
    for (std::size_t i = 0; i < baked.size(); ++i) {
        // Exact colours occur only inside a stroke, away from its soft edges. The two counts prove
        // that both strokes reached the thumbnail, which a comparison of two empty captures would
        // not.
        red += baked[i] == Pixel{255, 0, 0, 255};
        blue += baked[i] == Pixel{0, 0, 255, 255};
        close += engine::displaytest::near(baked[i], reference[i], 8);
    }
    EXPECT_GT(red, 100u);
    EXPECT_GT(blue, 50u);
    // Scaled down, the baked texture is filtered where the live shapes fade at their own
    // pixel edges: soft edges of either kind differ by a few levels.
    EXPECT_GT(static_cast<double>(close), 0.96 * static_cast<double>(baked.size()));
}

}  // namespace
}  // namespace app
