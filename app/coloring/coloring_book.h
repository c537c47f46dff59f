#pragma once
// coloringBook: the colouring board. It shows one picture split into regions, one
// image per frame of the picture's sheet, and colours the region a finger reaches
// first with the palette's colour. Regions are static physics bodies with the
// picture's outlines; the finger drags a tiny sensor (the probe), and the first
// region the probe meets during a stroke is the one that takes the colour. The
// board also hosts the palette, the free drawing and the undo log, restores the
// picture's saved fills and drawing (mapped from the picture box they were drawn in
// onto today's), and stores them two seconds after the last change and on closing:
// data.json first, then the picture's thumbnail, which is written only once the file
// holds the work and only when the picture changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/coloring/action_handler.h"
#include "app/coloring/board_zoom.h"
#include "app/coloring/color_palette.h"
#include "app/coloring/free_draw.h"
#include "app/shell/global_state.h"
#include "engine/anim/scoped.h"
#include "engine/core/subscription.h"
#include "engine/display/image.h"
#include "engine/display/render_target.h"
#include "engine/physics/physics.h"
#include "engine/physics/scoped.h"

namespace engine {
class ImageButton;
class WriteTicket;
}

namespace app {

class App;

/// A frame of the picture: its frame name and its fill, kept with the tint.
class FrameImage : public engine::Image {
public:
    FrameImage(std::shared_ptr<const engine::ImageSheet> sheet, std::size_t index) : Image(std::move(sheet), index) {}
    std::string myID;
    engine::Color myFill{1, 1, 1};
};

/// A picture's work: every frame's fill in frame order and the drawing's records.
struct PictureWork {
    std::vector<engine::Color> fills;
    std::vector<DrawingRecord> drawing;
};

struct BoardParams {
    int levelId = 0;                ///< the picture to colour, from 1
    engine::Group* view = nullptr;  ///< the group the board is built in; borrowed, outlives the board
    bool restart = false;  ///< open the picture clean: saved fills and drawing are not restored
    std::optional<CatalogueEntry> configParams;  ///< the catalogue entry; not used by the board
    /// With `restart`: what the first undo brings back (the board before's
    /// restorableWork()); absent: the saved fills and drawing of the picture.
    std::optional<PictureWork> restore;
};

class ColoringBook {
public:
    enum class Mode { Fill, Draw };

    /// Builds the board for `params.levelId` inside `params.view`. Throws
    /// ProgrammingError when either is unset; a missing or broken picture model opens
    /// as a blank canvas in draw mode, with a warning.
    ColoringBook(App& app, BoardParams params);
    /// Takes the board down without saving when destroy() has not run (the app is
    /// going away; its exit event stores the work).
    ~ColoringBook();
    ColoringBook(const ColoringBook&) = delete;
    ColoringBook& operator=(const ColoringBook&) = delete;

    /// Stores the fills and the drawing, writes the user data file and, once that is
    /// written, the thumbnail when the picture changed, and waits for both; then removes
    /// everything of the board. Later calls do nothing.
    void destroy();
    /// Stores the fills and the drawing in the globals and hands the file and the
    /// thumbnail to the engine's writer, as closing does, but leaves the board open and
    /// does not wait (the app going to the background flushes the writer).
    void keepWork();
    /// A change (fill, stroke, undo, the end of a random colouring run) is saved this
    /// long after the last one, once no finger is on the picture (a finger held down
    /// for five times as long no longer holds it back).
    static constexpr double kAutosaveDelayMs = 2000;
    /// True while a change has not reached the file.
    bool unsavedWork() const { return unsavedWork_; }
    /// What a restart of this board should be able to bring back: the picture as it
    /// is, or, when it is an untouched restart itself, what that restart cleared (so a
    /// second tap on restart does not lose the picture for good).
    PictureWork restorableWork() const;
    /// A second finger starts a pinch or pan only once it has moved this far from where
    /// it landed (content units, about 3 mm on a phone); until then it is a resting
    /// finger or palm and changes nothing.
    static constexpr float kGestureSlop = 10;
    /// The picture as coloured, with its drawing, over white at the canvas's own pixel
    /// size (a blank picture: its box, kBlankCanvasHeight pixels high), however far the
    /// entrance animation has got; null, with a warning, when it cannot be rendered.
    engine::Pixels exportPicture() const;
    /// Pixel height of an exported blank picture, that of the shipped canvases.
    static constexpr int kBlankCanvasHeight = 1060;

    bool isBlankLevel() const;
    /// True when the picture has a model that loaded (false for blank pictures).
    bool hasModel() const { return !frames_.empty(); }
    Mode mode() const { return mode_; }
    bool randomColoring() const { return !randomTimers_.empty(); }
    const engine::Color& selectedColor() const { return selected_; }
    std::size_t frameCount() const { return frames_.size(); }
    FrameImage* frame(std::size_t index) const;  ///< from 1; null when out of range
    engine::Rect pictureBox() const { return box_; }
    /// How the picture and its drawing are shown just now (1× when the board opens).
    const BoardZoom& zoom() const;
    const ActionHandler& undoLog() const { return undoLog_; }
    FreeDraw& drawing() { return *drawing_; }
    ColorPalette& palette() { return *palette_; }

    /// The toolbar places 1, 2 and 4 (tests and the game scene).
    void pressModeSwitch();
    void pressRandomColoring();
    void pressUndo();

private:
    struct Region {
        engine::ObjectRef image;
        engine::BodyId body;
    };

    bool loadModel(int id);
    void restoreFills(int id);
    /// The saved drawing of picture `id`, placed for today's picture box.
    std::vector<DrawingRecord> savedDrawing(int id) const;
    void restoreDrawing(int id);
    /// After a restart: one undo entry that brings the picture back as it was saved.
    void logRestart(int id);
    void startEntrance();
    void buildToolbar();
    bool onTouch(const engine::TouchEvent& event);
    /// One touch of a one-finger stroke, its points already in picture coordinates.
    bool stroke(const engine::TouchEvent& event);
    bool fillTouch(const engine::TouchEvent& event);
    /// Two fingers became a pinch or pan: the running stroke ends leaving no paint.
    void abandonStroke();
    /// The resting second finger has moved: the two fingers zoom and pan from now on.
    void beginGesture();
    void stopRandomColoring();
    /// Something the child sees changed: the thumbnail is stale and a save is due.
    void noteChange();
    void scheduleAutosave();
    void autosave();
    /// Writes the file and, once it is written, the thumbnail when it is stale.
    void saveWork();
    bool onWheel(const engine::WheelEvent& event);
    void onContact(const engine::ObjectRef& region, const engine::Collision& collision);
    void setFill(engine::DisplayObject& region, const engine::Color& fill);
    void storeWork();
    /// Reads the thumbnail's pixels back and hands them to the writer, to be encoded and
    /// written once `data` (the file holding change `change`) is.
    void saveThumbnail(const engine::WriteTicket& data, std::uint64_t change);
    std::string thumbnailName() const;
    /// Any fill or drawing on the picture.
    bool hasWork() const;
    void clickAnd(void (ColoringBook::*action)());
    void removeProbe();
    void destroyWithoutSaving();

    App& app_;
    engine::Engine& engine_;
    GlobalState& state_;
    BoardParams params_;
    int levelId_ = 0;
    std::string nocolor_;
    ZoomingGroup* board_ = nullptr;
    engine::Rect box_;
    std::shared_ptr<engine::ImageSheet> sheet_;
    std::vector<FrameImage*> frames_;
    std::size_t lineArtIndex_ = 0;  // the line art's frame in the sheet
    std::vector<engine::BodyId> bodies_;
    float scale_ = 1;
    engine::Vec2 canvas_;  // the picture's canvas, pixels of the sheet
    bool modelBroken_ = false;
    engine::DisplayObject* catcher_ = nullptr;
    engine::ScopedBody probe_;
    engine::ScopedJoint joint_;  // after probe_: goes first
    engine::ObjectRef probeView_;
    std::optional<std::string> target_;
    engine::ObjectRef strokeFill_;  // the region the running fill stroke coloured, if any
    // Touches that began on the picture, at their latest screen points. One finger
    // fills or draws; once two are down, they zoom and pan until all are lifted.
    std::map<int, engine::Vec2> fingers_;
    std::optional<int> strokeTouch_;
    // A finger that landed beside the stroke's and has not moved: a palm, until it moves
    // kGestureSlop away from restingFrom_. strokeFrom_ is the stroke finger's place then.
    std::optional<int> restingTouch_;
    engine::Vec2 restingFrom_, strokeFrom_;
    Mode strokeMode_ = Mode::Fill;  // a stroke ends as it began, whatever the mode is now
    bool multiTouch_ = false;
    std::array<int, 2> pinchTouches_{};
    engine::Subscription wheelListener_;
    Mode mode_ = Mode::Fill;
    std::vector<engine::ScopedTimer> randomTimers_;
    engine::Color selected_{1, 1, 1};
    std::vector<engine::ImageButton*> buttons_;  // places 1, 2, 4
    engine::DisplayObject* fillIcon_ = nullptr;
    std::shared_ptr<engine::audio::Sound> click_;
    std::vector<engine::ScopedTransition> entrance_;
    engine::ScopedTimer launchTimer_;
    ActionHandler undoLog_;
    std::unique_ptr<FreeDraw> drawing_;
    std::unique_ptr<ColorPalette> palette_;
    bool destroyed_ = false;
    std::uint64_t changes_ = 0;    // changes so far; a save's outcome counts for the change it holds
    bool unsavedWork_ = false;     // a change not yet in the file
    bool thumbnailStale_ = false;  // the picture differs from its thumbnail on disk
    engine::ScopedTimer autosave_;
    std::optional<PictureWork> cleared_;  // what this board's restart cleared, if anything
    int autosavesPutOff_ = 0;  // times the due save waited for fingers to lift
    int savesInFlight_ = 0;    // data.json writes handed to the writer and not yet told
    std::vector<std::string> problems_;  // found while loading; logged once
};

/// True when `levelId` is one of `blankLevels` (pictures without a model).
bool isBlankLevel(int levelId, const std::vector<int>& blankLevels);

}  // namespace app

// Why the board is one object with its pieces as members: its parts (regions,
// probe, toolbar, palette, drawing, undo log) live and die together with one
// picture, and the order of building and closing matters (the drawing lies above
// the catcher, the palette above the drawing; fills are stored before the file is
// written). A restart is destroy() followed by a new board with `restart` set; the new
// board's first undo entry brings the picture back as the saved data still hold it.
// The save after a change runs from a timer, never while a finger is on the picture,
// and the frame only copies what the file holds and reads the thumbnail back: the
// engine's writer makes and writes both on its own thread, the thumbnail only once the
// file is written.
// So it never delays a touch; a crash or a kill loses only what the child did in the
// last two seconds. A restart alone is not saved that way: a slip of a tap followed by
// a crash still finds the picture as it was.
//
//     auto board = std::make_unique<app::ColoringBook>(app, app::BoardParams{.levelId = 2, .view = &scene.view()});
//     ...
//     board->destroy();  // fillData, drawData, data.json, level_2.png
