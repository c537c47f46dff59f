/*
 * Tests free drawing from the touch to the pixels. Touches are injected into a running headless
 * app, reach an invisible full-screen catcher and are passed by its handler to the drawing, which
 * adds dots and lines and logs each finished stroke for undo. Most tests then read the records
 * back, while the later ones take screenshots and compare colours or whole pictures. Animations
 * advance only as frames run, so the brush pickers need a run of frames before they can be touched
 * or are out of the picture. A last group checks which saved records are refused on loading.
 */
#include "app/coloring/free_draw.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/coloring/action_handler.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

using engine::TouchPhase;
using engine::Vec2;
using Type = DrawingRecord::Type;

class FreeDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen size has to be set before start(). The catcher below has the same size, and
        // the pixel tests use drawing coordinates directly as pixel coordinates.
        host.options.screen = {480, 320};
        host.start();
        board = &host.engine().sceneLayer().add<engine::Group>();
        catcher = &board->add<engine::RectShape>(480, 320);
        catcher->setAnchor(0, 0);
        // Lets the catcher take touches although it is invisible; with its anchor at 0, 0 it
        // covers the screen from the top left corner.
        catcher->hitTestable = true;
        catcher->visible = false;
        drawing = std::make_unique<FreeDraw>(host.engine(), undoLog, FreeDrawParams{.view = board});
        catcher->setTouchHandler([this](const engine::TouchEvent& e) { return drawing->draw(e, *catcher); });
    }
    void touch(TouchPhase phase, Vec2 at) {
        host.engine().injectTouch(phase, at);
        // A frame follows each touch, so its effects are in place before the next one is sent.
        host.engine().frame();
    }
    // Chooses a brush as a user would, by tapping its picker. The pickers stay shown afterwards,
    // so a test that looks at pixels must hide them and let that animation run out first.
    void pickSize(std::size_t picker) {
        drawing->positionPickers(400, 100);
        drawing->showPickers();
        // Pickers start at a scale of 0.01; the frames let them grow to full size, so that the
        // bounds read below are the final ones.
        for (int i = 0; i < 60; ++i) host.engine().frame();
        auto& group = drawing->pickerGroup();
        engine::Vec2 at = group.child(2 * picker).contentBounds().centre();
        touch(TouchPhase::Began, at);
        touch(TouchPhase::Ended, at);
    }

    test::HeadlessApp host;
    engine::Group* board = nullptr;
    engine::RectShape* catcher = nullptr;
    ActionHandler undoLog{{.erase = [this](const std::vector<engine::ObjectRef>& p) { drawing->erase(p); }}};
    // Declared last, so it is destroyed first, while the undo log and the engine it was built with
    // still exist.
    std::unique_ptr<FreeDraw> drawing;
};

TEST_F(FreeDrawTest, ATapLeavesOneDotOfTheStartingBrush) {
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    auto records = drawing->getDrawGroupInfo();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, Type::Circle);
    // The radius is half the brush size: 5 / 2.
    EXPECT_EQ(records[0].radius, 2.5);
    EXPECT_EQ(records[0].x, 100);
    EXPECT_EQ(undoLog.size(), 1u);
    // Odd children are the dots of the pickers, so child 3 belongs to the second one, and a stroke
    // width of 2 is its mark.
    EXPECT_EQ(drawing->pickerGroup().child(3).strokeWidth(), 2) << "picker 2 is marked although the brush is 5";
}

TEST_F(FreeDrawTest, EveryNewPointAddsASegmentThenAJointDot) {
    pickSize(2);
    EXPECT_EQ(drawing->brushSize(), 16);
    drawing->setColor({1, 0, 0});
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {120, 100});
    touch(TouchPhase::Moved, {120, 100});  // the same point adds nothing
    touch(TouchPhase::Moved, {100, 130});
    touch(TouchPhase::Ended, {100, 130});
    auto r = drawing->getDrawGroupInfo();
    // Three distinct points give a dot and two pairs of line and dot. Neither the repeated move
    // nor the lift at the last point adds anything.
    ASSERT_EQ(r.size(), 5u);
    const std::vector<Type> order{Type::Circle, Type::Line, Type::Circle, Type::Line, Type::Circle};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].type, order[i]) << i;
        EXPECT_EQ(r[i].fill, (engine::Color{1, 0, 0}));
    }
    EXPECT_EQ(r[1].strokeWidth, 16);
    EXPECT_EQ(r[2].radius, 8);
    EXPECT_EQ(r[3].startX, 120);
    EXPECT_EQ(r[3].endY, 130);
    // This also shows that tapping the picker in pickSize was not taken for a stroke.
    EXPECT_EQ(undoLog.size(), 1u) << "one stroke, one entry";
}

TEST_F(FreeDrawTest, ACancelledTouchEndsAndLogsTheStroke) {
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {110, 100});
    touch(TouchPhase::Cancelled, {110, 100});
    EXPECT_FALSE(drawing->stroking());
    // An ended stroke must give up the touch focus, or later touches would still go to the
    // catcher.
    EXPECT_EQ(host.engine().stage().focus(), nullptr);
    EXPECT_EQ(undoLog.size(), 1u);
    undoLog.undo();
    EXPECT_TRUE(drawing->getDrawGroupInfo().empty()) << "undo takes every piece of the stroke";
}

TEST_F(FreeDrawTest, ARestoredDrawingKeepsItsOrderAndCannotBeUndone) {
    std::vector<DrawingRecord> saved{
        {.type = Type::Circle, .x = 10, .y = 20, .radius = 5, .fill = {0, 0, 1}},
        {.type = Type::Line, .startX = 10, .startY = 20, .endX = 30, .endY = 20, .strokeWidth = 10, .fill = {0, 0, 1}},
        {.type = Type::Circle, .x = 30, .y = 20, .radius = 5, .fill = {0, 0, 1}}};
    // The return value is the number of records skipped, not the number loaded.
    EXPECT_EQ(drawing->loadDrawing(saved), 0u);
    EXPECT_EQ(drawing->getDrawGroupInfo(), saved);
    // Loading logs nothing, so the log is empty here and undo has nothing to take away.
    undoLog.undo();
    EXPECT_EQ(drawing->getDrawGroupInfo().size(), 3u);
    // The pieces remain as children after baking and can still be inspected. The cast throws if
    // the second piece is not a line, which fails the test.
    const auto& line = dynamic_cast<const engine::Line&>(drawing->getDrawGroup().child(1));
    EXPECT_EQ(line.strokeWidth(), 10);
    EXPECT_EQ(line.strokeColor(), (engine::Color{0, 0, 1, 1}));
}

TEST_F(FreeDrawTest, ChangingTheColorRecolorsThePickersButNotTheStrokes) {
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Ended, {100, 100});
    drawing->setColor({0, 1, 0});
    EXPECT_EQ(drawing->getDrawGroupInfo()[0].fill, (engine::Color{0, 0, 0}));
    EXPECT_EQ(drawing->getDrawGroup().child(0).fillColor(), engine::Color::black());
    // Only the odd children take the colour; the even ones are the backgrounds behind them.
    for (std::size_t i : {1u, 3u, 5u}) EXPECT_EQ(drawing->pickerGroup().child(i).fillColor(), (engine::Color{0, 1, 0, 1}));
}

TEST_F(FreeDrawTest, PickersAppearAndGoWithTheirAnimations) {
    auto& group = drawing->pickerGroup();
    EXPECT_FLOAT_EQ(group.child(0).xScale, 0.01f);
    drawing->positionPickers(400, 24);
    drawing->showPickers();
    for (int i = 0; i < 60; ++i) host.engine().frame();
    EXPECT_FLOAT_EQ(group.child(5).xScale, 1);
    // Right edge of the third background circle on x, the row on y.
    EXPECT_NEAR(group.child(4).contentBounds().x1, 400, 0.01);
    EXPECT_NEAR(group.child(4).contentBounds().centre().y, 24, 0.01);
    drawing->hidePickers();
    for (int i = 0; i < 60; ++i) host.engine().frame();
    EXPECT_FLOAT_EQ(group.child(4).xScale, 0.01f);
}

TEST_F(FreeDrawTest, ThickStrokesLeaveNoGapAtTheirJointsWhateverTheAngle) {
    pickSize(2);  // 16 units wide
    drawing->setColor({1, 0, 0});
    // Turns of 170, 135, 90 and 45 degrees.
    const std::vector<Vec2> path{{60, 160}, {160, 160}, {62, 177}, {130, 245}, {200, 175}, {320, 175}};
    touch(TouchPhase::Began, path[0]);
    for (std::size_t i = 1; i < path.size(); ++i) touch(TouchPhase::Moved, path[i]);
    touch(TouchPhase::Ended, path.back());
    // The pickers would otherwise still be on the screen when the pixels are read.
    drawing->hidePickers();
    for (int i = 0; i < 60; ++i) host.engine().frame();
    auto file = host.dir() / "stroke.png";
    ASSERT_TRUE(host.engine().saveScreenshot(file));
    SDL_Surface* shot = IMG_Load(file.c_str());
    ASSERT_NE(shot, nullptr);
    // Converted to a known format of 4 bytes a pixel, because redAt reads the pixels as 32-bit
    // values.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ABGR8888, 0);
    auto redAt = [&](Vec2 p) {
        int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));  // the pixel holding p
        // The pitch is in bytes and may include padding, so it is divided by 4 to step whole rows
        // of 32-bit pixels.
        Uint32 v = static_cast<Uint32*>(rgba->pixels)[y * rgba->pitch / 4 + x];
        Uint8 r, g, b, a;
        SDL_GetRGBA(v, rgba->format, &r, &g, &b, &a);
        // The limits are loose enough for slight blending, but background showing through a gap is
        // not taken for red.
        return r > 200 && g < 60 && b < 60;
    };
    // Leaves out both ends of the path, which are not joints: four joints with 32 directions each,
    // 11.25 degrees apart.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        for (int k = 0; k < 32; ++k) {
            float angle = static_cast<float>(k) * 3.14159265f / 16;
            // Within 2 units of the ideal round joint: a polygonal dot may shave a pixel off.
            Vec2 p = path[i] + Vec2{std::cos(angle), std::sin(angle)} * (8 - 2.0f);
            EXPECT_TRUE(redAt(p)) << "gap at the joint " << i << " towards " << k * 180 / 16 << " degrees";
        }
    }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
}

// The screen as ARGB pixels.
std::vector<std::uint32_t> screenPixels(test::HeadlessApp& host, const std::string& name) {
    auto file = host.dir() / (name + ".png");
    EXPECT_TRUE(host.engine().saveScreenshot(file));
    std::vector<std::uint32_t> out;
    SDL_Surface* shot = IMG_Load(file.c_str());
    // An unreadable file gives an empty result, and two empty pictures would compare as equal. The
    // tests therefore assert that there are pixels before trusting a small difference.
    if (!shot) return out;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < argb->h; ++y) {
        // Rows are found through the pitch, since a surface may pad them; only the w real pixels
        // of each are copied.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        out.insert(out.end(), row, row + argb->w);
    }
    SDL_FreeSurface(argb);
    SDL_FreeSurface(shot);
    return out;
}

int largestChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Pictures of different size count as 256, more than two 8-bit channels can differ, so a check
    // for a small difference fails.
    int largest = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Each channel is compared by itself: 0xff102030 against 0xff122030 gives 2, from the red
        // byte, where subtracting whole values would give a huge number.
        for (int shift : {0, 8, 16, 24}) {
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff)));
        }
    }
    return largest;
}

TEST_F(FreeDrawTest, UndoingAStrokeLeavesTheDrawingAsIfItHadNeverBeenDrawn) {
    // Soft strokes crossing one another in three sizes and colours, two of them across
    // every edge of the last one's bounds; the last one is undone, and only where it lay
    // is the baked drawing drawn again.
    const std::vector<std::vector<Vec2>> strokes{{{60, 100}, {200, 130}, {330, 90}},
                                                 {{100, 60}, {180, 160}, {250, 230}},
                                                 {{250, 20}, {251, 300}},
                                                 {{20, 180}, {460, 181}},
                                                 {{70, 200}, {190, 120}, {310, 150}, {400, 260}}};
    const engine::Color colours[] = {{1, 0, 0}, {0, 0.6f, 1}, {0.9f, 0.5f, 0}, {0.5f, 0, 0.7f}, {0.2f, 0.8f, 0.1f}};
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        // Brushes go 0, 1, 2, 0, 1, so the stroke that is undone has the middle size.
        pickSize(s % 3);
        drawing->setColor(colours[s]);
        touch(TouchPhase::Began, strokes[s][0]);
        for (std::size_t i = 1; i < strokes[s].size(); ++i) touch(TouchPhase::Moved, strokes[s][i]);
        touch(TouchPhase::Ended, strokes[s].back());
    }
    drawing->hidePickers();
    for (int i = 0; i < 60; ++i) host.engine().frame();
    const auto drawn = screenPixels(host, "drawn");
    undoLog.undo();
    host.engine().frame();
    // Must be taken before the rebake below, which would replace the very result that the undo
    // left behind.
    const auto undone = screenPixels(host, "undone");
    // The same pieces baked afresh into a clear target.
    drawing->getDrawGroup().rebake();
    host.engine().frame();
    const auto afresh = screenPixels(host, "afresh");
    ASSERT_FALSE(undone.empty());
    // Guards the comparison that follows: if the last stroke had never shown, or had not been
    // removed, undone and afresh could still agree.
    EXPECT_GT(largestChannelDifference(drawn, undone), 200) << "the undo changed nothing on the screen";
    // Baking is done in premultiplied 8 bits and shown straight, which may move a
    // soft rim's pixel by a step; a remnant of the stroke or a hole in another is far more.
    EXPECT_LE(largestChannelDifference(undone, afresh), 2);
}

TEST_F(FreeDrawTest, StrokesAddedToAShownDrawingLookAsIfBakedTogether) {
    // Each stroke lands on a drawing already on the screen, over soft rims of the ones
    // before; only the pixels it reaches are converted for it.
    const std::vector<std::vector<Vec2>> strokes{{{60, 100}, {200, 130}, {330, 90}},
                                                 {{100, 60}, {180, 160}, {250, 230}},
                                                 {{70, 200}, {190, 120}, {310, 150}, {400, 260}}};
    const engine::Color colours[] = {{1, 0, 0}, {0, 0.6f, 1}, {0.2f, 0.8f, 0.1f}};
    drawing->hidePickers();
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        drawing->setColor(colours[s]);
        touch(TouchPhase::Began, strokes[s][0]);
        for (std::size_t i = 1; i < strokes[s].size(); ++i) touch(TouchPhase::Moved, strokes[s][i]);
        touch(TouchPhase::Ended, strokes[s].back());
        // The pixels are not needed; taking the screenshot makes sure that the drawing has been
        // shown before the next stroke lands on it.
        screenPixels(host, "shown" + std::to_string(s));
    }
    // Lets the hiding of the pickers finish, so that the two pictures compared can differ only in
    // the drawing.
    for (int i = 0; i < 60; ++i) host.engine().frame();
    const auto added = screenPixels(host, "added");
    drawing->getDrawGroup().rebake();
    host.engine().frame();
    const auto together = screenPixels(host, "together");
    ASSERT_FALSE(added.empty());
    EXPECT_LE(largestChannelDifference(added, together), 2);
}

struct BadRecord {
    const char* name;
    DrawingRecord record;
};
// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const BadRecord& c, std::ostream* out) { *out << c.name; }


// Needs no app, as plausibleRecord judges a record on its own.
class ImplausibleRecordTest : public ::testing::TestWithParam<BadRecord> {};

TEST_P(ImplausibleRecordTest, IsSkipped) { EXPECT_FALSE(plausibleRecord(GetParam().record)); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each row sets a single bad value, so a failing row points to the check that is missing. The
// names become part of the test names and must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Drawing, ImplausibleRecordTest,
    ::testing::Values(BadRecord{"NotANumberCentre", {.type = Type::Circle, .x = kNaN, .y = 1, .radius = 2}},
                      BadRecord{"HugeCentre", {.type = Type::Circle, .x = 1e30, .y = 1, .radius = 2}},
                      BadRecord{"NoRadius", {.type = Type::Circle, .x = 1, .y = 1, .radius = 0}},
                      BadRecord{"HugeRadius", {.type = Type::Circle, .x = 1, .y = 1, .radius = 1e30}},
                      BadRecord{"NegativeWidth", {.type = Type::Line, .endX = 5, .strokeWidth = -5}},
                      BadRecord{"InfiniteEnd", {.type = Type::Line, .endX = INFINITY, .strokeWidth = 5}},
                      BadRecord{"ColorAboveOne", {.type = Type::Circle, .radius = 2, .fill = {2, 0, 0}}},
                      BadRecord{"NegativeColor", {.type = Type::Line, .strokeWidth = 2, .fill = {0, -1, 0}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FreeDrawTest, LoadingSkipsImplausibleRecordsOneByOne) {
    std::vector<DrawingRecord> saved{{.type = Type::Circle, .x = 1e30, .y = 1, .radius = 2},
                                     {.type = Type::Circle, .x = 5, .y = 5, .radius = 2},
                                     {.type = Type::Line, .endX = 5, .strokeWidth = -5}};
    // The first and the last record are refused and the good one between them is kept, so a bad
    // record neither stops the loading nor affects its neighbours.
    EXPECT_EQ(drawing->loadDrawing(saved), 2u);
    ASSERT_EQ(drawing->getDrawGroupInfo().size(), 1u);
    EXPECT_EQ(drawing->getDrawGroupInfo()[0].x, 5);
}

}  // namespace
}  // namespace app
