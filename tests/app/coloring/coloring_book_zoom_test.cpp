// The board with more than one finger and at other zooms than 1×: a resting second
// finger or palm changes nothing, one that moves starts a pinch and takes back the
// running stroke, a pinch zooms without painting, and one finger fills and draws in
// the unzoomed picture's coordinates at every zoom.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "app/coloring/coloring_book.h"
#include "engine/core/clock.h"
#include "engine/display/stage.h"
#include "tests/app/coloring/picture_geometry.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using engine::TouchPhase;
using engine::Vec2;

// Sets up the same kind of host and view as a plain board test, but its touches carry a finger
// number, so that two contacts can be down at once.
class ZoomBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.options.screen = {1136, 640};
        host.start();
        view = &host.engine().sceneLayer().add<engine::Group>();
    }

    ColoringBook& open(int id) {
        // Kept because colourable() needs the id to look up the picture's nocolor region.
        id_ = id;
        board = std::make_unique<ColoringBook>(host.app(), BoardParams{.levelId = id, .view = view});
        geometry = test::PictureGeometry::load(TEST_RESOURCE_DIR, id, host.engine().content());
        runMs(1000);  // past the entrance animation and the palette's appearance
        return *board;
    }
    void runMs(double ms) {
        for (double t = 0; t < ms; t += engine::Clock::kFrameMs) host.engine().frame();
    }
    void frame() { host.engine().frame(); }
    // Finger 0 is the default and plays the drawing finger. The tests pass 1 for the second finger
    // or the palm.
    void touch(TouchPhase phase, Vec2 at, int finger = 0) { host.engine().injectTouch(phase, at, finger); }
    void tap(Vec2 at) {
        touch(TouchPhase::Began, at);
        frame();
        touch(TouchPhase::Ended, at);
        frame();
    }
    // Two fingers level about `centre`, from `from` to `to` apart in a few frames.
    void pinch(Vec2 centre, float from, float to) {
        touch(TouchPhase::Began, centre - Vec2{from / 2, 0}, 0);
        touch(TouchPhase::Began, centre + Vec2{from / 2, 0}, 1);
        frame();
        for (int i = 1; i <= 6; ++i) {
            // Opens the gap in six equal parts. From 40 to 120 it grows by about 13.3 a frame and
            // ends at exactly 120, so the expected scale is 120 / 40 = 3.
            float apart = from + (to - from) * static_cast<float>(i) / 6;
            touch(TouchPhase::Moved, centre - Vec2{apart / 2, 0}, 0);
            touch(TouchPhase::Moved, centre + Vec2{apart / 2, 0}, 1);
            frame();
        }
        touch(TouchPhase::Ended, centre - Vec2{to / 2, 0}, 0);
        touch(TouchPhase::Ended, centre + Vec2{to / 2, 0}, 1);
        frame();
    }
    std::vector<std::string> colourable() {
        std::vector<std::string> out;
        for (auto& name : geometry->regionsBySize()) {
            // Only regions with an inner point are kept, so callers may dereference pointInside()
            // for these names without checking it again.
            if (name != host.app().state().levels.at(id_ - 1).nocolor && geometry->pointInside(name)) out.push_back(name);
        }
        return out;
    }
    engine::Color fillOf(const std::string& name) {
        for (std::size_t i = 1; i <= board->frameCount(); ++i) {
            if (board->frame(i)->myID == name) return board->frame(i)->myFill;
        }
        ADD_FAILURE() << "no frame " << name;
        return {};
    }
    // Searches the siblings of the drawing group for a node called "probe", which has to be gone
    // once a stroke has ended or been taken back.
    bool probeLeft() const {
        auto& group = *board->drawing().getDrawGroup().parent();
        for (std::size_t i = 0; i < group.numChildren(); ++i) {
            if (group.child(i).name == "probe") return true;
        }
        return false;
    }
    // The geometry knows only unzoomed places. Once the picture is zoomed, a touch meant for a
    // region has to be converted with this first.
    Vec2 screenOf(Vec2 picturePoint) const { return board->zoom().toScreen().apply(picturePoint); }

    // The host is declared before the board and so is destroyed after it, which the board needs
    // because it was built with the host's app.
    test::HeadlessApp host;
    engine::Group* view = nullptr;
    std::unique_ptr<ColoringBook> board;
    std::optional<test::PictureGeometry> geometry;
    int id_ = 0;
};

const engine::Color kWhite{1, 1, 1};

TEST_F(ZoomBoardTest, ASecondFingerAtRestKeepsTheFillAndOneThatMovesTakesItBack) {
    ColoringBook& b = open(2);
    const std::string a = colourable().front();
    touch(TouchPhase::Began, *geometry->pointInside(a));
    frame();
    ASSERT_NE(fillOf(a), kWhite) << "the first finger fills as it lands";
    const Vec2 rest = b.pictureBox().centre();
    touch(TouchPhase::Began, rest, 1);
    frame();
    // Both moves are offsets from the landing point: 0.6 of the slop stays below the limit, and
    // twice the slop passes it and starts the pinch.
    touch(TouchPhase::Moved, rest + Vec2{ColoringBook::kGestureSlop * 0.6f, 0}, 1);
    frame();
    EXPECT_NE(fillOf(a), kWhite) << "a finger resting (or trembling) on the glass changes nothing";
    EXPECT_EQ(b.undoLog().size(), 1u);
    EXPECT_EQ(b.zoom().scale(), 1.0f);
    touch(TouchPhase::Moved, rest + Vec2{ColoringBook::kGestureSlop * 2, 0}, 1);
    frame();
    EXPECT_EQ(fillOf(a), kWhite) << "a pinch leaves no paint";
    EXPECT_TRUE(b.undoLog().empty()) << "and nothing to undo";
    EXPECT_FALSE(probeLeft());
    // The first finger moving on while the second is down colours nothing.
    for (const std::string& other : colourable()) {
        touch(TouchPhase::Moved, *geometry->pointInside(other));
        frame();
    }
    touch(TouchPhase::Ended, *geometry->pointInside(a));
    touch(TouchPhase::Ended, b.pictureBox().centre(), 1);
    frame();
    for (const std::string& other : colourable()) EXPECT_EQ(fillOf(other), kWhite) << other;
    // All fingers up: one finger fills again, where the region now shows (the two
    // fingers moved apart, so the picture is zoomed).
    tap(screenOf(*geometry->pointInside(a)));
    EXPECT_NE(fillOf(a), kWhite);
}

TEST_F(ZoomBoardTest, AFillMadeBeforeTheStrokeStaysWhenASecondFingerLands) {
    ColoringBook& b = open(2);
    const std::string a = colourable()[0], c = colourable()[1];
    // This tap logs the only entry. The next touch on the same region changes nothing and logs
    // nothing, so the entry is older than the running stroke and must outlive it.
    tap(*geometry->pointInside(a));
    touch(TouchPhase::Began, *geometry->pointInside(a));  // the colour it has: nothing logged
    frame();
    touch(TouchPhase::Began, *geometry->pointInside(c), 1);
    frame();
    EXPECT_NE(fillOf(a), kWhite) << "only the running stroke's own fill is taken back";
    EXPECT_EQ(b.undoLog().size(), 1u);
}

// The number of Moved events sent after the finger lands; 0 leaves just the dot.
struct StrokeLength {
    const char* name;
    int moves;
};

// The parameter interface is added separately because ZoomBoardTest already derives from
// ::testing::Test, and TestWithParam would bring in that base a second time.
class SecondFingerOnADrawing : public ZoomBoardTest, public ::testing::WithParamInterface<StrokeLength> {};

// A long stroke bakes its older pieces while it runs: those must go too.
TEST_P(SecondFingerOnADrawing, RemovesTheRunningStrokeAndLogsNothing) {
    ColoringBook& b = open(2);
    b.pressModeSwitch();
    Vec2 at = b.pictureBox().centre() - Vec2{80, 60};
    touch(TouchPhase::Began, at);
    frame();
    for (int i = 1; i <= GetParam().moves; ++i) {
        // Wraps into rows of 160 so that a long stroke stays near its start: move 200 lands at
        // offset (40, 1) and move 400 at (80, 2).
        touch(TouchPhase::Moved, at + Vec2{static_cast<float>(i % 160), static_cast<float>(i / 160)});
        // Up to 50 moves arrive in one frame, as with a fast finger. A stroke of 20 moves never
        // reaches this, so the frame after the loop is what delivers it.
        if (i % 50 == 0) frame();
    }
    frame();
    const std::size_t drawn = b.drawing().getDrawGroupInfo().size();
    ASSERT_GT(drawn, 0u);
    touch(TouchPhase::Began, b.pictureBox().centre(), 1);
    frame();
    EXPECT_EQ(b.drawing().getDrawGroupInfo().size(), drawn) << "a resting finger leaves the stroke alone";
    touch(TouchPhase::Moved, b.pictureBox().centre() + Vec2{0, 3 * ColoringBook::kGestureSlop}, 1);
    frame();
    EXPECT_TRUE(b.drawing().getDrawGroupInfo().empty());
    EXPECT_FALSE(b.drawing().stroking());
    // Finger 0 is still down after its stroke was removed. Its further moves must not start a new
    // stroke until it has lifted and landed again.
    touch(TouchPhase::Moved, at + Vec2{30, 30});
    touch(TouchPhase::Ended, at + Vec2{30, 30});
    touch(TouchPhase::Ended, b.pictureBox().centre(), 1);
    frame();
    EXPECT_TRUE(b.drawing().getDrawGroupInfo().empty()) << "the first finger's later moves draw nothing";
    EXPECT_TRUE(b.undoLog().empty());
}

// A child draws with the heel of the hand on the glass: the stroke goes on, is one
// step to undo, and a new stroke after lifting only the drawing finger draws too.
TEST_F(ZoomBoardTest, APalmRestingWhileDrawingLeavesEveryStroke) {
    ColoringBook& b = open(2);
    b.pressModeSwitch();
    const Vec2 palm = b.pictureBox().centre() + Vec2{60, 40}, at = b.pictureBox().centre() - Vec2{80, 60};
    touch(TouchPhase::Began, at);
    frame();
    touch(TouchPhase::Began, palm, 1);
    frame();
    // The palm sends no move at all during these 40 frames, so it never counts as half of a pinch.
    for (int i = 1; i <= 40; ++i) {
        touch(TouchPhase::Moved, at + Vec2{static_cast<float>(i), static_cast<float>(i) / 2});
        frame();
    }
    touch(TouchPhase::Ended, at + Vec2{40, 20});
    frame();
    const std::size_t first = b.drawing().getDrawGroupInfo().size();
    // One dot plus two records for each of the 40 moves gives 81. The short stroke below adds a
    // dot, a segment and a dot, which makes 84.
    EXPECT_EQ(first, 1u + 2 * 40) << "a dot, then a segment and a dot per move";
    EXPECT_EQ(b.undoLog().size(), 1u);
    touch(TouchPhase::Began, at + Vec2{0, 30});
    frame();
    touch(TouchPhase::Moved, at + Vec2{20, 30});
    frame();
    touch(TouchPhase::Ended, at + Vec2{20, 30});
    touch(TouchPhase::Ended, palm, 1);
    frame();
    EXPECT_EQ(b.drawing().getDrawGroupInfo().size(), first + 3) << "the palm still rests: the finger draws";
    EXPECT_EQ(b.undoLog().size(), 2u);
    EXPECT_EQ(b.zoom().scale(), 1.0f);
}

// The three lengths cover a bare dot, a stroke delivered in one frame, and one long enough for its
// older pieces to be baked before the second finger moves.
INSTANTIATE_TEST_SUITE_P(Strokes, SecondFingerOnADrawing,
                         ::testing::Values(StrokeLength{"aDot", 0}, StrokeLength{"aShortStroke", 20},
                                           StrokeLength{"aStrokeLongEnoughToBake", 400}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ZoomBoardTest, AfterAPinchATapFillsTheRegionShownUnderTheFinger) {
    ColoringBook& b = open(2);
    pinch(b.pictureBox().centre(), 40, 120);
    ASSERT_NEAR(b.zoom().scale(), 3, 1e-3);
    for (const std::string& name : colourable()) EXPECT_EQ(fillOf(name), kWhite) << "pinching paints nothing";
    // A region whose zoomed place shows another region at 1×.
    for (const std::string& name : colourable()) {
        Vec2 shown = screenOf(*geometry->pointInside(name));
        // regionAt() answers for the unzoomed picture, so a different answer means that reading
        // the touch without the zoom would fill the wrong region. Only such a place can tell the
        // two apart, and places outside the box are passed over.
        if (!b.pictureBox().contains(shown) || geometry->regionAt(shown) == name) continue;
        tap(shown);
        EXPECT_NE(fillOf(name), kWhite) << name;
        if (auto under = geometry->regionAt(shown)) {
            EXPECT_EQ(fillOf(*under), kWhite) << *under;
        }
        return;
    }
    // Reached only when no region qualified, so the test cannot pass without having tapped
    // anything.
    FAIL() << "no region moved under another by the zoom";
}

struct DrawnPicture {
    const char* name;
    int id;
};

class StrokeAtTwiceTheSize : public ZoomBoardTest, public ::testing::WithParamInterface<DrawnPicture> {};

// A blank canvas zooms too: its picture is the whole box.
TEST_P(StrokeAtTwiceTheSize, IsRecordedInThePicturesOwnPlaces) {
    ColoringBook& b = open(GetParam().id);
    // Spreading from 50 to 100 gives a scale of 2. The pinch is made off the centre of the box, so
    // the result does not depend on a symmetrical zoom.
    pinch(b.pictureBox().centre() + Vec2{30, 20}, 50, 100);
    ASSERT_NEAR(b.zoom().scale(), 2, 1e-3);
    // A blank canvas is in Draw mode from the start, so only the picture with regions needs the
    // switch.
    if (b.mode() == ColoringBook::Mode::Fill) b.pressModeSwitch();
    const Vec2 from = b.pictureBox().centre() - Vec2{60, 40}, to = from + Vec2{50, 30};
    touch(TouchPhase::Began, from);
    frame();
    touch(TouchPhase::Moved, to);
    frame();
    touch(TouchPhase::Ended, to);
    frame();
    std::vector<DrawingRecord> records = b.drawing().getDrawGroupInfo();
    // The dot at the start, the segment and the dot at its end. records[0] therefore holds the
    // start and records[1] the end point.
    ASSERT_EQ(records.size(), 3u);
    Vec2 start = b.zoom().toPicture(from), end = b.zoom().toPicture(to);
    EXPECT_NEAR(records[0].x, start.x, 1e-3);
    EXPECT_NEAR(records[0].y, start.y, 1e-3);
    EXPECT_NEAR(records[1].endX, end.x, 1e-3);
    EXPECT_NEAR(records[1].endY, end.y, 1e-3);
    // Without this the checks above could also pass if the zoom changed nothing, because screen
    // and picture points would then be the same.
    EXPECT_GT(std::abs(records[0].x - from.x), 5) << "not the screen point";
    EXPECT_EQ(records[1].strokeWidth, FreeDraw::kStartBrushSize) << "sizes stay the brush's";
}

INSTANTIATE_TEST_SUITE_P(Pictures, StrokeAtTwiceTheSize,
                         ::testing::Values(DrawnPicture{"aPictureWithRegions", 2}, DrawnPicture{"aBlankCanvas", 6}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ZoomBoardTest, ASecondFingerPressingTheToolbarMidStrokeLeavesNoProbeBehind) {
    ColoringBook& b = open(2);
    const std::string a = colourable()[0], c = colourable()[1];
    touch(TouchPhase::Began, *geometry->pointInside(a));
    frame();
    // The middle of the first toolbar button: its left edge is 48 * 6 from the right side, since
    // this fixture sets no inset, and half of 48 is 24.
    const Vec2 modeButton{host.engine().content().width - 48 * 6 + 24, 24};
    touch(TouchPhase::Began, modeButton, 1);
    touch(TouchPhase::Ended, modeButton, 1);
    frame();
    ASSERT_EQ(b.mode(), ColoringBook::Mode::Draw);
    // The stroke began in Fill mode and ends after the board has changed to Draw. Its clean-up has
    // to follow the mode it started in, or the probe would stay behind.
    touch(TouchPhase::Ended, *geometry->pointInside(a));
    frame();
    EXPECT_FALSE(probeLeft()) << "the fill stroke ends as a fill stroke";
    b.pressModeSwitch();
    tap(*geometry->pointInside(c));
    EXPECT_NE(fillOf(c), kWhite) << "no target lock left over from the earlier stroke";
}

TEST_F(ZoomBoardTest, TheWheelZoomsOverThePictureButNotOverThePalette) {
    ColoringBook& b = open(2);
    const Vec2 over = b.pictureBox().centre();
    host.engine().injectWheel(over, 2);
    // Two wheel steps multiply the scale twice, hence the square. No frame is run in between, so
    // the wheel must take effect at once.
    EXPECT_NEAR(b.zoom().scale(), BoardZoom::kWheelStep * BoardZoom::kWheelStep, 1e-4);
    const float before = b.zoom().scale();
    ASSERT_NE(b.palette().tile(0), nullptr);
    const Vec2 tile = b.palette().tile(0)->contentBounds().centre();
    host.engine().injectWheel(tile, 2);
    EXPECT_EQ(b.zoom().scale(), before);
    // Ten steps out are more than the two steps in, so the zoom has to stop at its resting state
    // and not shrink the picture further.
    host.engine().injectWheel(over, -10);
    EXPECT_TRUE(b.zoom().atRest());
}

TEST_F(ZoomBoardTest, TheDumpShowsTheZoom) {
    ColoringBook& b = open(2);
    pinch(b.pictureBox().centre(), 40, 80);
    nlohmann::json dump = host.engine().stateDump();
    // A lambda declared with auto cannot call itself, so the recursive search goes through
    // std::function. It returns a pointer into the dump, which must stay alive and unchanged while
    // the result is used.
    std::function<const nlohmann::json*(const nlohmann::json&)> findBoard = [&](const nlohmann::json& n) -> const nlohmann::json* {
        // value() throws on anything but an object, so the type test has to come first. Arrays are
        // searched directly and objects through their children.
        if (n.is_object() && n.value("name", "") == "coloringBook") return &n;
        const nlohmann::json* kids = n.is_array() ? &n : (n.is_object() && n.contains("children") ? &n["children"] : nullptr);
        if (kids) {
            for (const auto& k : *kids) {
                if (auto* hit = findBoard(k)) return hit;
            }
        }
        return nullptr;
    };
    const nlohmann::json* shown = findBoard(dump["display"]);
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR((*shown)["zoom"]["scale"].get<double>(), 2, 1e-3);
    EXPECT_EQ((*shown)["zoom"]["pan"].size(), 2u);
}

}  // namespace
}  // namespace app
