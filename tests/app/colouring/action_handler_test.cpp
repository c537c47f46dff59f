/*
 * Exercises the undo log without a real board: plain rectangles stand in for regions and circles
 * for stroke pieces. The fixture logs each fill before applying it, and the log reaches back into
 * the scene only through its two callbacks, refill and erase. Each undo takes the newest entry and
 * puts back one fill or removes one whole stroke. The tests cover the capacity limit, mixed order,
 * entries whose objects have gone, and clearing the log.
 */
#include "app/colouring/action_handler.h"

#include <gtest/gtest.h>

#include "app/colouring/tint.h"
#include "engine/display/shapes.h"

namespace app {
namespace {

// A tiny board: regions are rectangles whose tint is their fill, strokes are pieces in a group.
class UndoLogTest : public ::testing::Test {
protected:
    engine::RectShape& region() { return root.add<engine::RectShape>(10, 10); }
    std::vector<engine::ObjectRef> stroke(int pieces) {
        std::vector<engine::ObjectRef> out;
        for (int i = 0; i < pieces; ++i) out.push_back(drawing.add<engine::Circle>(2).ref());
        return out;
    }
    void fill(engine::DisplayObject& r, const Colour& to) {
        // The entry holds the colour the region has now, so it must be logged before setFillColor.
        // The other way round, undo would put back the new colour.
        log.log({.action = Action::Kind::Fill, .object = r.ref(), .fill = fromTint(r.fillColor())});
        r.setFillColor(toTint(to));
    }
    Colour colourOf(const engine::DisplayObject& r) { return fromTint(r.fillColor()); }

    engine::Group root;
    engine::Group& drawing = root.add<engine::Group>();
    ActionHandler log{{.refill = [](engine::DisplayObject& r, const Colour& c) { r.setFillColor(toTint(c)); },
                       .erase = [this](const std::vector<engine::ObjectRef>& pieces) {
                           // The log keeps references, not the objects, so a piece may have left
                           // the scene by the time it is undone. get() then yields null and the
                           // piece is skipped.
                           for (auto& p : pieces) {
                               if (auto* o = p.get()) drawing.removeChild(*o);
                           }
                       }}};
};

TEST_F(UndoLogTest, TheTwentyFirstFillPushesOutTheFirst) {
    auto& r = region();
    std::vector<Colour> steps;
    for (int i = 1; i <= 21; ++i) {
        steps.push_back({i / 32.0, 0, 0});  // exact in a float tint
        fill(r, steps.back());
    }
    EXPECT_EQ(log.size(), ActionHandler::kCapacity);
    // Twenty undos walk back from fill 21 to fill 2. The entry that remembered white, from before
    // fill 1, was pushed out, so the region ends at steps[0] and never returns to white.
    for (int undone = 21; undone >= 2; --undone) {
        EXPECT_EQ(colourOf(r), steps[undone - 1]);
        log.undo();
    }
    EXPECT_EQ(colourOf(r), steps[0]) << "fill 1 stays";
    log.undo();  // empty: nothing happens
    EXPECT_EQ(colourOf(r), steps[0]);
    EXPECT_TRUE(log.empty());
}

TEST_F(UndoLogTest, FillStrokeFillUndoInReverseOrderTheStrokeAsAWhole) {
    auto& a = region();
    auto& b = region();
    fill(a, {1, 0, 0});
    // Five circles go in as one entry, so the log holds three entries here, and the second undo
    // has to take the group from five children to none.
    log.log({.action = Action::Kind::Draw, .pieces = stroke(5)});
    fill(b, {0, 1, 0});
    ASSERT_EQ(drawing.numChildren(), 5u);
    log.undo();
    EXPECT_EQ(colourOf(b), kWhite);
    EXPECT_EQ(drawing.numChildren(), 5u);
    log.undo();
    EXPECT_EQ(drawing.numChildren(), 0u) << "every piece of the stroke goes";
    EXPECT_EQ(colourOf(a), (Colour{1, 0, 0}));
    log.undo();
    EXPECT_EQ(colourOf(a), kWhite);
}

TEST_F(UndoLogTest, AnEntryWhoseObjectsAreGoneUndoesToNothing) {
    {
        auto& r = region();
        fill(r, {1, 0, 0});
        // The fill entry outlives its rectangle, so its undo meets a dead reference. The stroke
        // below does the same for the erase callback, and both entries must still be used up.
        root.removeChild(r);
    }
    log.log({.action = Action::Kind::Draw, .pieces = stroke(2)});
    drawing.removeAll();
    log.undo();
    log.undo();
    EXPECT_TRUE(log.empty());
}

TEST_F(UndoLogTest, CleanUpForgetsEverything) {
    auto& r = region();
    fill(r, {1, 0, 0});
    log.cleanUp();
    log.undo();
    EXPECT_EQ(colourOf(r), (Colour{1, 0, 0}));
}

}  // namespace
}  // namespace app
