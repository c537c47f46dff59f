/*
 * Exercises the undo log against real display objects. The log keeps references and former values,
 * and changes nothing itself: undo() takes the newest entry and hands its content to callbacks,
 * which recolour, erase or redraw. Callers log a fill before applying it, because the entry must
 * hold the colour to return to. Objects may vanish while entries still refer to them, and undo
 * must cope with that.
 */
#include "app/coloring/action_handler.h"

#include <gtest/gtest.h>

#include "engine/display/shapes.h"

namespace app {
namespace {

// A tiny board: regions are rectangles whose tint is their fill, strokes are pieces in a group.
class UndoLogTest : public ::testing::Test {
protected:
    engine::RectShape& region() { return root.add<engine::RectShape>(10, 10); }
    // The pieces belong to the drawing group; the returned references do not keep them alive.
    std::vector<engine::ObjectRef> stroke(int pieces) {
        std::vector<engine::ObjectRef> out;
        for (int i = 0; i < pieces; ++i) out.push_back(drawing.add<engine::Circle>(2).ref());
        return out;
    }
    void fill(engine::DisplayObject& r, const engine::Color& to) {
        // Logged before the change: one line later the old colour would be lost and undo would
        // restore the new one.
        log.log({.action = Action::Kind::Fill, .object = r.ref(), .fill = (r.fillColor())});
        r.setFillColor((to));
    }
    engine::Color colorOf(const engine::DisplayObject& r) { return (r.fillColor()); }

    engine::Group root;
    engine::Group& drawing = root.add<engine::Group>();
    ActionHandler log{{.refill = [](engine::DisplayObject& r, const engine::Color& c) { r.setFillColor((c)); },
                       .erase = [this](const std::vector<engine::ObjectRef>& pieces) {
                           for (auto& p : pieces) {
                               // A piece removed in the meantime gives null and is passed over.
                               if (auto* o = p.get()) drawing.removeChild(*o);
                           }
                       }}};
};

TEST_F(UndoLogTest, TheTwentyFirstFillPushesOutTheFirst) {
    auto& r = region();
    std::vector<engine::Color> steps;
    for (int i = 1; i <= 21; ++i) {
        // The steps are 1/32, 2/32 and so on up to 21/32.
        steps.push_back({i / 32.0, 0, 0});  // exact in a float tint
        fill(r, steps.back());
    }
    EXPECT_EQ(log.size(), ActionHandler::kCapacity);
    // Starts at steps[20], the colour of fill 21, and goes back one step per undo. After 20 undos
    // steps[0] is showing; the entry that led from white to it was pushed out, so white cannot be
    // reached.
    for (int undone = 21; undone >= 2; --undone) {
        EXPECT_EQ(colorOf(r), steps[undone - 1]);
        log.undo();
    }
    EXPECT_EQ(colorOf(r), steps[0]) << "fill 1 stays";
    log.undo();  // empty: nothing happens
    EXPECT_EQ(colorOf(r), steps[0]);
    EXPECT_TRUE(log.empty());
}

TEST_F(UndoLogTest, FillStrokeFillUndoInReverseOrderTheStrokeAsAWhole) {
    auto& a = region();
    auto& b = region();
    fill(a, {1, 0, 0});
    // A stroke is logged after it is drawn, since its entry needs references to the finished
    // pieces.
    log.log({.action = Action::Kind::Draw, .pieces = stroke(5)});
    fill(b, {0, 1, 0});
    ASSERT_EQ(drawing.numChildren(), 5u);
    log.undo();
    // White is the fill a new rectangle starts with, so this undo brings back the state before b
    // was filled. The stroke is untouched until its own turn.
    EXPECT_EQ(colorOf(b), engine::Color::white());
    EXPECT_EQ(drawing.numChildren(), 5u);
    log.undo();
    EXPECT_EQ(drawing.numChildren(), 0u) << "every piece of the stroke goes";
    EXPECT_EQ(colorOf(a), (engine::Color{1, 0, 0}));
    log.undo();
    EXPECT_EQ(colorOf(a), engine::Color::white());
}

// Removing objects does not tell the log, so both entries remain. Each undo still uses up one of
// them, although nothing is left to change.
TEST_F(UndoLogTest, AnEntryWhoseObjectsAreGoneUndoesToNothing) {
    {
        auto& r = region();
        fill(r, {1, 0, 0});
        root.removeChild(r);
    }
    log.log({.action = Action::Kind::Draw, .pieces = stroke(2)});
    drawing.removeAll();
    log.undo();
    log.undo();
    EXPECT_TRUE(log.empty());
}

// A random colouring run or a restart is one entry: one undo restores every region
// it holds (and a restart's drawing), a region that is gone is skipped.
TEST(UndoLogManyRegions, OneUndoRestoresEveryRegionAndTheDrawing) {
    engine::Group root;
    std::vector<DrawingRecord> redrawn;
    int changes = 0;
    ActionHandler log{{.refill = [](engine::DisplayObject& r, const engine::Color& c) { r.setFillColor(c); },
                       .redraw = [&](const std::vector<DrawingRecord>& d) { redrawn = d; },
                       .changed = [&] { ++changes; }}};
    auto& a = root.add<engine::RectShape>(10, 10);
    auto& b = root.add<engine::RectShape>(10, 10);
    engine::ObjectRef gone;
    {
        // The root owns the rectangle, so it outlives this block, and the reference stays valid
        // until removeChild() below.
        auto& c = root.add<engine::RectShape>(10, 10);
        gone = c.ref();
    }
    // The colours are those to go back to: red for a, blue for b. The third target is removed
    // before the undo, which must not keep the other two from being restored.
    log.log({.action = Action::Kind::Fills,
             .fills = {{a.ref(), {1, 0, 0}}, {b.ref(), {0, 0, 1}}, {gone, {0, 1, 0}}}});
    root.removeChild(*gone.get());
    a.setFillColor({0.5, 0.5, 0.5});
    b.setFillColor({0.5, 0.5, 0.5});
    const std::vector<DrawingRecord> drawing{{.x = 4, .y = 5, .radius = 2}};
    // This entry names only a, so undoing it leaves b grey until the entry beneath is undone.
    log.log({.action = Action::Kind::Restart, .fills = {{a.ref(), {0, 1, 1}}}, .drawing = drawing});
    EXPECT_EQ(changes, 2) << "every entry logged is a change";
    log.undo();
    EXPECT_EQ(a.fillColor(), (engine::Color{0, 1, 1}));
    EXPECT_EQ(redrawn, drawing);
    log.undo();
    EXPECT_EQ(a.fillColor(), (engine::Color{1, 0, 0}));
    EXPECT_EQ(b.fillColor(), (engine::Color{0, 0, 1}));
    // Two entries logged and two undone make four changes.
    EXPECT_EQ(changes, 4);
    log.undo();  // nothing left: no change
    EXPECT_EQ(changes, 4);
}

// Forgetting is not undoing: the region stays red after cleanUp(), and the undo that follows finds
// no entry to take it back to white.
TEST_F(UndoLogTest, CleanUpForgetsEverything) {
    auto& r = region();
    fill(r, {1, 0, 0});
    log.cleanUp();
    log.undo();
    EXPECT_EQ(colorOf(r), (engine::Color{1, 0, 0}));
}

}  // namespace
}  // namespace app
