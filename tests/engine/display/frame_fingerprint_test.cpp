// The frame loop presents only when the fingerprint of the stage changes: every
// change that shows must change it, and nothing that does not show may.

#include "engine/display/frame_fingerprint.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/display/image.h"
#include "engine/display/render_target.h"
#include "engine/display/shapes.h"
#include "tests/engine/display/canvas.h"

namespace engine::displaytest {
namespace {

/// A small tree as a screen holds one: a group with a rectangle, a circle, a
/// line, an image and a hidden rectangle.
class FingerprintTree {
public:
    // The objects are spread out so that none overlaps another, and each row below can change one
    // of them without covering the rest.
    explicit FingerprintTree(const ScratchFolder& folder) : canvas(64, 48) {
        writePng(folder / "dot.png", 4, 4, [](int x, int y) { return (x + y) % 2 ? kRed : kWhite; });
        group = &canvas.root().add<Group>();
        rect = &group->add<RectShape>(10, 6);
        rect->setPosition({20, 20});
        circle = &group->add<Circle>(5);
        circle->setPosition({40, 20});
        line = &group->add<Line>(Vec2{2, 40}, Vec2{30, 44});
        line->setStrokeWidth(3);
        image = &group->add<Image>(canvas.textures().load(folder / "dot.png"), 8, 8);
        image->setPosition({50, 36});
        hidden = &group->add<RectShape>(5, 5);
        // Starting hidden lets this one object serve both suites: showing it must change the
        // fingerprint, while moving or recolouring it must not.
        hidden->visible = false;
    }

    // Background and last argument stay fixed, so a difference between two calls comes from the
    // tree.
    std::uint64_t fingerprint() { return fingerprintStage(canvas.stage(), canvas.textures(), Color::black(), 0); }

    Canvas canvas;
    // The pointers refer to objects held in the canvas's tree and own nothing. One whose object
    // has been removed, as in the "removed" row, should not be used again.
    Group* group = nullptr;
    RectShape* rect = nullptr;
    Circle* circle = nullptr;
    Line* line = nullptr;
    Image* image = nullptr;
    RectShape* hidden = nullptr;
};

struct ChangeCase {
    const char* name;
    std::function<void(FingerprintTree&)> change;
};

// The two suites share ChangeCase but have separate fixture classes, since the same kind of row
// carries opposite expectations in each.
class VisibleChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VisibleChange, ChangesTheFingerprint) {
    ScratchFolder folder;
    FingerprintTree tree(folder);
    // Both values come from the same tree in the same run, so no stored number ties the test to
    // one way of hashing.
    std::uint64_t before = tree.fingerprint();
    GetParam().change(tree);
    tree.canvas.stage().flush();
    EXPECT_NE(tree.fingerprint(), before);
}

// Each row starts from the constructor's values and changes one thing, some by little: half a unit
// of movement, a stroke from 3 to 4, an image from 8 × 8 to 9 × 8. In "restacked" the rectangle
// overlaps nothing, so its pixels stay put and only the drawing order can alter the fingerprint.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VisibleChange,
    ::testing::Values(
        ChangeCase{"moved", [](FingerprintTree& tree) { tree.rect->x += 0.5f; }},
        ChangeCase{"groupMoved", [](FingerprintTree& tree) { tree.group->y += 1; }},
        ChangeCase{"scaled", [](FingerprintTree& tree) { tree.circle->setScale(1.1f); }},
        ChangeCase{"turned", [](FingerprintTree& tree) { tree.image->rotation = 3; }},
        ChangeCase{"recoloured", [](FingerprintTree& tree) { tree.rect->setFillColor({1, 0, 0, 1}); }},
        ChangeCase{"tinted", [](FingerprintTree& tree) { tree.image->setFillColor({0.5, 0.5, 1, 1}); }},
        ChangeCase{"faded", [](FingerprintTree& tree) { tree.group->alpha = 0.5f; }},
        ChangeCase{"hidden", [](FingerprintTree& tree) { tree.circle->visible = false; }},
        ChangeCase{"shown", [](FingerprintTree& tree) { tree.hidden->visible = true; }},
        ChangeCase{"added", [](FingerprintTree& tree) { tree.group->add<RectShape>(2, 2).setPosition({5, 5}); }},
        ChangeCase{"removed", [](FingerprintTree& tree) { tree.circle->removeSelf(); }},
        ChangeCase{"restacked", [](FingerprintTree& tree) { tree.rect->toFront(); }},
        ChangeCase{"lineGrew", [](FingerprintTree& tree) { tree.line->append({40, 30}); }},
        ChangeCase{"strokeWidened", [](FingerprintTree& tree) { tree.line->setStrokeWidth(4); }},
        ChangeCase{"resized", [](FingerprintTree& tree) { tree.image->setSize(9, 8); }}),
    [](const auto& row) { return std::string(row.param.name); });

class InvisibleChange : public ::testing::TestWithParam<ChangeCase> {};

// Equality is the stricter half: a fingerprint that took in names, handlers or hidden objects
// would make the frame loop present frames that look the same.
TEST_P(InvisibleChange, KeepsTheFingerprint) {
    ScratchFolder folder;
    FingerprintTree tree(folder);
    std::uint64_t before = tree.fingerprint();
    GetParam().change(tree);
    tree.canvas.stage().flush();
    EXPECT_EQ(tree.fingerprint(), before);
}

// The "nothing" row is the baseline for both suites. If two fingerprints of an untouched tree
// differed, each VisibleChange row would pass without its change being noticed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InvisibleChange,
    ::testing::Values(
        ChangeCase{"nothing", [](FingerprintTree&) {}},
        ChangeCase{"renamed", [](FingerprintTree& tree) { tree.rect->name = "1_08"; }},
        ChangeCase{"touchHandlerSet", [](FingerprintTree& tree) { tree.rect->setTouchHandler([](const TouchEvent&) { return true; }); }},
        ChangeCase{"madeHitTestable", [](FingerprintTree& tree) { tree.circle->hitTestable = true; }},
        ChangeCase{"hiddenObjectMoved", [](FingerprintTree& tree) { tree.hidden->x += 10; }},
        ChangeCase{"hiddenObjectRecolored", [](FingerprintTree& tree) { tree.hidden->setFillColor({0, 1, 0, 1}); }},
        ChangeCase{"transparentObjectAdded", [](FingerprintTree& tree) { tree.group->add<RectShape>(9, 9).alpha = 0; }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FrameFingerprint, DrawsNothingWhileTaken) {
    Canvas canvas(16, 16);
    // This puts a known black frame on the canvas before the white rectangle exists, so a white
    // pixel later can only come from drawing the rectangle.
    canvas.render(Color::black());
    canvas.root().add<RectShape>(16, 16).setPosition({8, 8});
    fingerprintStage(canvas.stage(), canvas.textures(), Color::black(), 0);
    // Presenting pushes out anything the fingerprint might have left queued in the renderer, so a
    // stray draw would show in the next check.
    SDL_RenderPresent(&canvas.renderer());
    EXPECT_EQ(canvas.at(8, 8), kBlack);
    // The control: a real render does turn the pixel white, so the black result above was not due
    // to a rectangle that could never show.
    canvas.render(Color::black());
    EXPECT_EQ(canvas.at(8, 8), kWhite);
}

TEST(FrameFingerprint, SeesARenderTargetDrawnIntoInPlace) {
    Canvas canvas(32, 32);
    auto& target = canvas.root().add<RenderTarget>(canvas.textures(), RenderTargetDef{.width = 32, .height = 32});
    target.setPosition({16, 16});
    // The stroke is a local object and never joins the stage. Its move from x 8 to x 9 reaches the
    // fingerprint only through the target it is drawn into.
    RectShape stroke(8, 8);
    stroke.setPosition({8, 8});
    // One draw comes before the first fingerprint, so the comparison is between two drawn states
    // and not between an unused target and a used one.
    target.draw(stroke);
    std::uint64_t before = fingerprintStage(canvas.stage(), canvas.textures(), Color::black(), 0);
    stroke.setPosition({9, 8});
    target.draw(stroke);  // same texture, same drawn area, new pixels
    EXPECT_NE(fingerprintStage(canvas.stage(), canvas.textures(), Color::black(), 0), before);
}

TEST(FrameFingerprint, FollowsTheBackground) {
    Canvas canvas(16, 16);
    // The stage is empty and the same in both calls, so the background colour alone has to
    // separate the two values.
    EXPECT_NE(fingerprintStage(canvas.stage(), canvas.textures(), Color::black(), 0),
              fingerprintStage(canvas.stage(), canvas.textures(), Color::white(), 0));
}

}  // namespace
}  // namespace engine::displaytest
