#pragma once
// freeDraw: drawing over the picture by hand. It owns the drawing group (every
// piece of the drawing, bottom to top), the three brush-size pickers and the
// running stroke. A stroke is a dot on the first touch point, then for every
// further point a segment from the previous point and a dot on the new one, so
// joints are round at any angle. Each piece carries its drawing record; the
// records of the group's pieces, in order, are the saved drawing.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/global_state.h"
#include "engine/anim/scoped.h"
#include "engine/core/subscription.h"
#include "engine/runtime/engine.h"

namespace engine {
class RenderTarget;
class TextureCache;
}  // namespace engine
namespace engine::audio {
class Sound;
}

namespace app {

class ActionHandler;

struct FreeDrawParams {
    engine::Group* view = nullptr;                 ///< the board group; must outlive the drawing
    std::shared_ptr<engine::audio::Sound> click;  ///< played when a picker is touched
};

/// A display piece of the drawing with the record it was made from.
struct DrawingPiece {
    virtual ~DrawingPiece() = default;
    DrawingRecord info;
};

/// The drawing group. Its children are the pieces, bottom to top, as always; the
/// first baked() of them are drawn once into a render target and shown from there,
/// the rest (the running stroke) are drawn live above it. A piece does not change
/// once it is made, so its baked pixels stay right until it leaves.
/// A restored drawing too big for one frame is baked a slice a frame: its pieces not
/// yet baked are not shown, and pieces finished above it are shown live until the
/// slices reach them, so the screen is always the drawing's lower part, exactly.
class DrawingLayer : public engine::Group {
public:
    /// Pieces one slice bakes: about 5 ms of soft-edged pieces on the software renderer.
    static constexpr std::size_t kBakeSlice = 2000;

    /// Bakes an area of `width` × `height` content units from its origin (and a margin);
    /// `textures` must outlive it.
    DrawingLayer(engine::TextureCache& textures, float width, float height);
    ~DrawingLayer() override;

    /// Children [0, count) are finished: drawn into the target from now on (while a
    /// restored drawing is baked in slices, from when the slices reach them).
    void bakeUpTo(std::size_t count);
    /// Children [0, count) are a restored drawing: baked now when one slice holds what
    /// is not baked yet, otherwise by bakeSlice(), and not shown until then.
    void bakeInSlices(std::size_t count);
    /// Bakes the next slice of a restored drawing; false once nothing waits.
    bool bakeSlice();
    /// Bakes whatever waits, now: before the drawing is captured or pieces leave.
    void finishBake();
    bool baking() const { return due_ > baked_; }
    /// Redraws the target from every child, after pieces have left.
    void rebake();
    /// Takes `pieces` (children) out and redraws the target only where they lay.
    void removePieces(const std::vector<engine::DisplayObject*>& pieces);
    std::size_t baked() const { return baked_; }

    void draw(engine::RenderContext& context, const engine::Affine& world, float parentAlpha) const override;
    void advanceAnimation(double nowMs) override;

private:
    bool ensureTarget();
    void bakeRange(std::size_t count);

    engine::TextureCache& textures_;
    float width_, height_;
    std::unique_ptr<engine::RenderTarget> target_;  ///< made at the first bake
    std::size_t baked_ = 0;
    std::size_t due_ = 0;        ///< children [0, due_) go into the target; past baked_ they wait for slices
    std::size_t hiddenEnd_ = 0;  ///< children [baked_, hiddenEnd_) are restored pieces not shown until baked
    engine::ObjectRef lastBaked_;  ///< child baked_ - 1, to notice pieces that left unannounced
};

class FreeDraw {
public:
    static constexpr float kStartBrushSize = 5;
    static constexpr std::array<float, 3> kPickerRadius{4, 10, 16};

    FreeDraw(engine::Engine& engine, ActionHandler& undoLog, FreeDrawParams params);
    FreeDraw(const FreeDraw&) = delete;
    FreeDraw& operator=(const FreeDraw&) = delete;

    /// Puts the pickers' right edge, vertical middle, at (x, y) in content units.
    void positionPickers(float x, float y);
    void showPickers();
    void hidePickers();
    /// The drawing colour; the picker circles take it too.
    void setColor(const engine::Color& color);
    /// One touch event of the board's catcher in draw mode; `catcher` takes the focus
    /// for the stroke. Always consumes the touch.
    bool draw(const engine::TouchEvent& event, engine::DisplayObject& catcher);

    DrawingLayer& getDrawGroup() const { return *drawGroup_; }
    /// The records of every piece in the drawing group, bottom to top.
    std::vector<DrawingRecord> getDrawGroupInfo() const;
    /// Rebuilds a saved drawing on top of what is there; nothing is logged for undo.
    /// Records with values no drawing can have (non-finite or huge coordinates, sizes
    /// not above 0, colour parts outside 0..1) are skipped; returns how many. A long
    /// drawing is baked over the next frames (see DrawingLayer); a screenshot waits for it.
    std::size_t loadDrawing(const std::vector<DrawingRecord>& records);
    /// Bakes the whole drawing now, for a capture that reads it back (a thumbnail).
    void finishBake();
    /// Takes pieces off the drawing (undo of a stroke). The one way pieces leave it.
    void erase(const std::vector<engine::ObjectRef>& pieces);
    /// Ends the running stroke as if it had never been drawn: its pieces leave and
    /// nothing is logged (a second finger turned it into a pinch). The touch focus
    /// stays with whoever holds it.
    void abandonStroke();
    /// Stops baking in slices: the drawing is leaving the screen.
    void cleanUp();

    float brushSize() const { return brushSize_; }
    bool stroking() const { return stroking_; }
    engine::Group& pickerGroup() const { return *pickerGroup_; }

private:
    struct Picker {
        engine::ObjectRef background;
        engine::ObjectRef circle;
        int myID = 0;
        float mySize = 0;
    };

    engine::DisplayObject& addPiece(const DrawingRecord& record);
    void finishStroke(engine::DisplayObject& catcher, int touchId);
    bool pick(std::size_t index, const engine::TouchEvent& event);
    void animatePickers(bool show);
    /// The chosen brush's circle is drawn larger; it eases over when the choice moves.
    void liftPicker(std::size_t from, std::size_t to);

    engine::Engine& engine_;
    ActionHandler& undoLog_;
    FreeDrawParams params_;
    DrawingLayer* drawGroup_ = nullptr;
    engine::Group* pickerGroup_ = nullptr;
    std::vector<Picker> pickers_;
    std::vector<engine::ScopedTransition> pickerMoves_;
    std::size_t selectedPicker_ = 1;  ///< from 0; picker 2 carries the mark from the start
    bool pickersShown_ = false;
    float brushSize_ = kStartBrushSize;
    engine::Color selectedColor_{0, 0, 0};
    bool stroking_ = false;
    std::vector<engine::Vec2> linePoints_;
    std::vector<engine::ObjectRef> objectTable_;
    engine::Subscription bakeFrames_;      ///< while a restored drawing bakes: a slice a frame
    engine::Subscription bakeScreenshot_;  ///< while it bakes: all of it before a screenshot
};

/// True when `record` could have come from a drawing (see FreeDraw::loadDrawing).
bool plausibleRecord(const DrawingRecord& record);

}  // namespace app

// Why pieces stay display objects with their records: undo removes a stroke piece by
// piece and the saved drawing is read back from what is on screen, so a piece and its
// record can never disagree. Strokes end in finishStroke() and leave in erase(), one
// place each, where the baked layer of finished strokes is kept in step: a finished
// stroke is drawn into it once, an erase draws again only where the stroke lay, from
// the pieces that reach there.
// Drawing every piece every frame cost 29 ms at 20,000 pieces on the software
// renderer; the baked layer costs one texture.
// Baking a restored 80,000-piece drawing at once made the opening frame 259 ms on the
// software renderer (6.6 × an empty board's); a slice a frame keeps every frame of
// the entrance near 10 ms, and the opening frame at the empty board's.
//
//     app::FreeDraw drawing(engine, undoLog, {.view = &board, .click = click});
//     drawing.positionPickers(x, 14.4f);
//     drawing.setColor(palette.getColor());
//     catcher.setTouchHandler([&](const engine::TouchEvent& e) { return drawing.draw(e, catcher); });
//     state.drawData[id] = drawing.getDrawGroupInfo();
