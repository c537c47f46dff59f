#include "app/coloring/coloring_book.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>

#include "app/coloring/drawing_box.h"
#include "app/persistence/user_data.h"
#include "app/shell/app.h"
#include "app/shell/logger.h"
#include "engine/anim/easing.h"
#include "engine/audio/audio.h"
#include "engine/display/capture.h"
#include "engine/display/container.h"
#include "engine/display/png.h"
#include "engine/display/shapes.h"
#include "engine/display/sheet_description.h"
#include "engine/display/stage.h"
#include "engine/physics/outline_description.h"
#include "engine/sys/device.h"
#include "engine/sys/file_writer.h"
#include "engine/sys/memory.h"
#include "engine/ui/button.h"

namespace app {

using namespace engine;

namespace {

constexpr float kBoxWidth = 0.75f, kBoxHeight = 0.8f, kBoxCentreY = 0.575f;
constexpr float kToolbarButton = 0.6f;  // of buttonHeight
constexpr std::array<float, 4> kToolbarPlaces{6, 4.75f, 3.5f, 2.25f};
constexpr double kPaletteLaunchMs = 300;
constexpr double kRandomStepMs = 50;
constexpr std::size_t kFirstRandomColor = 2, kLastRandomColor = 15;  // palette colours 3 to 16
constexpr float kBlankCaptureWidth = 380, kBlankCaptureHeight = 300;
constexpr float kThumbnailSide = 200;
// The strip shows thumbnails about 12 mm high, where the board's lines shrink to a
// hair; the shipped thumbnails draw them about 7 px wide at 256 px. A coloured one
// thickens them as much: the line art drawn again round a circle of this radius, as a
// share of the picture's long side.
constexpr float kThumbnailLineGrow = 0.012f;
constexpr int kThumbnailLineCopies = 8;
// A save due while a finger is down waits this many times kAutosaveDelayMs at most.
constexpr int kMostAutosavesPutOff = 5;

std::string frameName(int id, std::size_t frame) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02zu", frame);
    return std::to_string(id) + "_" + digits;
}

bool validFill(const engine::Color& c) {
    auto valid = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; };
    return valid(c.r) && valid(c.g) && valid(c.b);
}

}  // namespace

bool isBlankLevel(int levelId, const std::vector<int>& blankLevels) {
    return std::find(blankLevels.begin(), blankLevels.end(), levelId) != blankLevels.end();
}

ColoringBook::ColoringBook(App& app, BoardParams params)
    : app_(app),
      engine_(app.engine()),
      state_(app.state()),
      params_(std::move(params)),
      undoLog_({.refill = [this](DisplayObject& region, const engine::Color& fill) { setFill(region, fill); },
                .erase = [this](const std::vector<ObjectRef>& pieces) { drawing_->erase(pieces); },
                .redraw = [this](const std::vector<DrawingRecord>& records) { drawing_->loadDrawing(records); },
                .changed = [this] { noteChange(); }}) {
    if (params_.levelId < 1) throw ProgrammingError("the board needs levelId");
    Group* view = params_.view;
    if (!view) throw ProgrammingError("the board needs a view to draw into");
    levelId_ = params_.levelId;
    for (const CatalogueEntry& entry : state_.levels) {
        if (entry.id == levelId_) nocolor_ = entry.nocolor;
    }
    const ContentSize area = engine_.content();

    board_ = &view->add<ZoomingGroup>();
    board_->name = "coloringBook";
    click_ = engine_.loadSound(Folder::Resource, "Resource/Sounds/navigation.mp3");

    auto& box = board_->add<RectShape>(kBoxWidth * area.width, kBoxHeight * area.height);
    box.setPosition({area.width / 2, kBoxCentreY * area.height});
    box.visible = false;
    box.name = "pictureBox";
    box_ = box.contentBounds();
    if (isBlankLevel()) {
        // A blank picture is a sheet of paper the size of the box.
        box.visible = true;
        box.setFillColor(engine::Color::white());
    }

    if (!isBlankLevel() && !loadModel(levelId_)) {
        modelBroken_ = true;
        problems_.push_back("no usable model, so it opens as a blank canvas");
    }
    // The picture is its canvas fitted into the box, centred; a blank one is the box.
    engine::Rect picture = box_;
    if (hasModel()) {
        const Vec2 c = box_.centre(), half = canvas_ * (scale_ / 2);
        picture = {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y};
    }
    board_->zoom() = BoardZoom(box_, picture);
    board_->zoomWith(box);
    for (FrameImage* image : frames_) board_->zoomWith(*image);
    board_->composeWhileZoomed(engine_.textures(), {frames_.begin(), frames_.end()});

    auto& catcher = board_->add<RectShape>(area.width, area.height);
    catcher.setAnchor(0, 0);
    catcher.visible = false;
    catcher.hitTestable = true;
    catcher.name = "touchCatcher";
    catcher.setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
    catcher_ = &catcher;

    drawing_ = std::make_unique<FreeDraw>(engine_, undoLog_, FreeDrawParams{.view = board_, .click = click_});
    board_->zoomWith(drawing_->getDrawGroup());
    wheelListener_ = Subscription(engine_.wheel(), [this](const WheelEvent& e) { return onWheel(e); });
    if (!params_.restart) restoreDrawing(levelId_);

    palette_ = std::make_unique<ColorPalette>(
        engine_, app_.gameConfig().colors,
        PaletteParams{.group = board_, .bgWidth = box_.width(), .bgHeight = box_.height(),
                      .onColorChange = [this](const engine::Color& c) {
                          selected_ = c;
                          drawing_->setColor(c);
                      }});
    selected_ = palette_->getColor();
    launchTimer_ = scopedAfter(engine_.timers(), kPaletteLaunchMs, [this] {
        (void)launchTimer_.release();
        palette_->launch();
    });

    buildToolbar();
    const float buttonHeight = static_cast<float>(state_.buttonHeight);
    drawing_->positionPickers(buttons_[0]->x - 0.3f * buttonHeight, 0.3f * buttonHeight);
    drawing_->setColor(selected_);
    fillIcon_->toFront();
    fillIcon_->visible = false;
    mode_ = Mode::Fill;

    board_->toBack();

    if (!hasModel()) {
        // Draw mode for good: no fill button that would do nothing.
        mode_ = Mode::Draw;
        buttons_[0]->alpha = 0;
        drawing_->showPickers();
    }
    if (params_.restart) logRestart(levelId_);

    // Whatever was wrong with the model or the saved work: one line for the whole load.
    if (!problems_.empty()) {
        std::string line = "picture " + std::to_string(levelId_) + ":";
        for (std::size_t i = 0; i < problems_.size(); ++i) line += (i ? "; " : " ") + problems_[i];
        app_.logger().warning("App", line);
        problems_.clear();
    }
}

ColoringBook::~ColoringBook() {
    // Without destroy() the app is going away: take the board down without saving
    // (the exit event has stored the work) and without touching the app.
    if (!destroyed_) destroyWithoutSaving();
}

bool ColoringBook::isBlankLevel() const { return app::isBlankLevel(levelId_, app_.gameConfig().blankLevels); }

const BoardZoom& ColoringBook::zoom() const {
    // A closed board shows nothing, and nothing of it is zoomed.
    static const BoardZoom closed;
    return board_ ? board_->zoom() : closed;
}

FrameImage* ColoringBook::frame(std::size_t index) const {
    return index >= 1 && index <= frames_.size() ? frames_[index - 1] : nullptr;
}

bool ColoringBook::loadModel(int id) {
    const std::string folder = "Resource/Images/Coloring_Models/" + std::to_string(id) + "/";
    auto sheetText = engine_.readText(Folder::Resource, folder + "model");
    auto outlineText = engine_.readText(Folder::Resource, folder + "modelPhysics");
    if (!sheetText || !outlineText) {
        problems_.push_back("the sheet or outline description is missing");
        return false;
    }
    auto description = parseSheetDescription(*sheetText);
    if (!description) {
        problems_.push_back(description.error());
        return false;
    }
    auto outlines = parseOutlineDescription(*outlineText);
    if (!outlines) {
        problems_.push_back(outlines.error());
        return false;
    }
    const SheetDescription& sheet = description.value();
    // The build states each sheet's size; its file may be a @2x or @4x copy of it.
    constexpr float kLargestFileScale = 4;
    const ImageLimit sheetLimit = ImageLimit{}.atLeast(sheet.sheet.sheetContentWidth * kLargestFileScale,
                                                       sheet.sheet.sheetContentHeight * kLargestFileScale);
    auto texture = engine_.loadTexture(Folder::Resource, folder + "model.png", sheetLimit);
    if (!texture) {
        problems_.push_back("the image sheet cannot be read");
        return false;
    }
    const std::size_t count = sheet.sheet.frames.size();
    if (count < 2) {
        problems_.push_back("a model needs regions and a line-art frame");
        return false;
    }

    const Vec2 canvas = sheet.canvasSize(1);
    canvas_ = canvas;
    scale_ = std::min(box_.width() / canvas.x, box_.height() / canvas.y);
    OutlineDescription scaled = outlines.value().physicsData(scale_);
    sheet_ = std::make_shared<ImageSheet>(texture, sheet.sheet);
    Physics& physics = engine_.physics();
    physics.start();
    const Vec2 centre = box_.centre();
    std::size_t missingOutlines = 0, badOutlines = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        std::string name = frameName(id, i);
        std::size_t index = sheet.frameNumber(name).value_or(i);
        auto image = std::make_unique<FrameImage>(sheet_, index);
        image->myID = name;
        image->name = name;
        image->setPosition(centre);
        image->setScale(scale_);
        FrameImage& placed = board_->insert(std::move(image));
        frames_.push_back(&placed);
        lineArtIndex_ = index;
        if (i == count) break;  // the line art has no body
        auto fixtures = scaled.get(name);
        if (fixtures.empty()) {
            ++missingOutlines;
            continue;
        }
        Result<BodyId> body = physics.addBody(placed, {.type = BodyType::Static, .fixtures = std::move(fixtures)});
        if (!body) {
            ++badOutlines;
            continue;
        }
        physics.setCollisionListener(body.value(), [this, ref = placed.ref()](const Collision& c) { onContact(ref, c); });
        bodies_.push_back(body.value());
    }
    if (missingOutlines + badOutlines > 0) {
        problems_.push_back(std::to_string(missingOutlines) + " regions without outlines and " +
                            std::to_string(badOutlines) + " with broken ones cannot be filled by touch");
    }
    if (!params_.restart) restoreFills(id);
    startEntrance();
    return true;
}

void ColoringBook::restoreFills(int id) {
    auto saved = state_.fillData.find(id);
    if (saved == state_.fillData.end()) return;
    const std::vector<engine::Color>& fills = saved->second;
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (i >= frames_.size() || !validFill(fills[i])) {
            ++skipped;
            continue;
        }
        setFill(*frames_[i], fills[i]);
    }
    if (skipped > 0) {
        problems_.push_back("skipped " + std::to_string(skipped) + " saved fills that are not colours of its frames");
    }
}

std::vector<DrawingRecord> ColoringBook::savedDrawing(int id) const {
    auto saved = state_.drawData.find(id);
    if (saved == state_.drawData.end()) return {};
    // Drawn in another box (another screen shape): placed on the picture as it is today.
    engine::Rect drawnIn = box_;
    if (auto b = state_.drawBox.find(id); b != state_.drawBox.end() && usableBox(b->second)) drawnIn = b->second;
    std::optional<Vec2> canvas;
    if (hasModel()) canvas = canvas_;
    return mapDrawing(saved->second, drawnIn, box_, canvas);
}

void ColoringBook::restoreDrawing(int id) {
    std::size_t skipped = drawing_->loadDrawing(savedDrawing(id));
    if (skipped > 0) problems_.push_back("skipped " + std::to_string(skipped) + " drawing records with impossible values");
}

void ColoringBook::logRestart(int id) {
    // The picture before the restart, as the board before handed it over or as the
    // saved data still hold it (they keep it until this board closes): one undo brings
    // all of it back.
    PictureWork before;
    if (params_.restore) {
        before = *params_.restore;
    } else {
        if (auto saved = state_.fillData.find(id); saved != state_.fillData.end()) before.fills = saved->second;
        before.drawing = savedDrawing(id);
    }
    Action entry{.action = Action::Kind::Restart, .drawing = before.drawing};
    bool anything = !before.drawing.empty();
    for (std::size_t i = 0; i < before.fills.size() && i < frames_.size() && !modelBroken_; ++i) {
        const engine::Color& fill = before.fills[i];
        if (!validFill(fill)) continue;
        entry.fills.push_back({frames_[i]->ref(), fill});
        anything = anything || fill != frames_[i]->myFill;
    }
    if (!anything) return;
    cleared_ = std::move(before);
    undoLog_.log(std::move(entry));
    // The cleared picture is no change worth saving on its own: until the child does
    // something on it, a crash or a kill finds the picture as it was.
    unsavedWork_ = false;
    autosave_.reset();
}

void ColoringBook::startEntrance() {
    const Vec2 centre = box_.centre();
    const float riseTo = centre.y - 0.1f * box_.height();
    for (FrameImage* image : frames_) {
        image->setScale(0.75f * scale_);
        image->setPosition(centre);
        ObjectRef ref = image->ref();
        entrance_.push_back(scopedTo(
            engine_.transitions(), *image,
            {.to = {{"xScale", 1.1f * scale_}, {"yScale", 1.1f * scale_}, {"y", riseTo}},
             .timeMs = 300,
             .easing = easing::inQuad,
             .onComplete = [this, ref, centre] {
                 if (DisplayObject* o = ref.get()) {
                     entrance_.push_back(scopedTo(engine_.transitions(), *o,
                                                  {.to = {{"xScale", scale_}, {"yScale", scale_}, {"y", centre.y}},
                                                   .timeMs = 500,
                                                   .easing = easing::outElastic}));
                 }
             }}));
    }
}

void ColoringBook::buildToolbar() {
    const ContentSize area = engine_.content();
    const float size = kToolbarButton * static_cast<float>(state_.buttonHeight);
    const float right = engine_.device().safeArea.right;
    auto place = [&](std::size_t k) { return area.width - right - size * kToolbarPlaces[k]; };
    struct ToolbarButton {
        std::size_t place;
        const char* image;
        const char* name;
        void (ColoringBook::*action)();
    };
    const std::array<ToolbarButton, 3> toolbar{
        {{0, "Resource/Images/Buttons/freehand.png", "freehand", &ColoringBook::pressModeSwitch},
         {1, "Resource/Images/Buttons/auto-color.png", "autoColor", &ColoringBook::pressRandomColoring},
         {3, "Resource/Images/Buttons/undo.png", "undo", &ColoringBook::pressUndo}}};
    for (const ToolbarButton& entry : toolbar) {
        auto& button = board_->add<ImageButton>(ButtonDef{
            .defaultImage = engine_.loadTexture(Folder::Resource, entry.image),
            .width = size,
            .height = size,
            .onRelease = [this, action = entry.action] { clickAnd(action); }});
        button.setAnchor(0, 0);
        button.setPosition({place(entry.place), 0});
        button.name = entry.name;
        buttons_.push_back(&button);
    }
    if (!hasModel()) buttons_[1]->alpha = 0;  // hidden: transparent objects take no touches
    auto& icon = board_->add<Image>(engine_.loadTexture(Folder::Resource, "Resource/Images/Buttons/fill.png"), size, size);
    icon.setAnchor(0, 0);
    icon.setPosition({buttons_[0]->x, 0});
    icon.name = "fillIcon";
    fillIcon_ = &icon;
}

void ColoringBook::clickAnd(void (ColoringBook::*action)()) {
    engine_.audio().play(click_, {.firstFreeFrom = 2});
    (this->*action)();
}

void ColoringBook::pressModeSwitch() {
    if (!hasModel()) return;
    if (mode_ == Mode::Fill) {
        mode_ = Mode::Draw;
        buttons_[0]->alpha = 0.01f;
        fillIcon_->visible = true;
        drawing_->showPickers();
    } else {
        mode_ = Mode::Fill;
        buttons_[0]->alpha = 1;
        fillIcon_->visible = false;
        drawing_->hidePickers();
    }
}

void ColoringBook::pressRandomColoring() {
    if (!randomTimers_.empty() || !hasModel()) return;
    // The whole run is one step back: every region it may change, with its colour now.
    Action entry{.action = Action::Kind::Fills};
    for (FrameImage* image : frames_) {
        if (image->myID != nocolor_) entry.fills.push_back({image->ref(), image->myFill});
    }
    undoLog_.log(std::move(entry));
    const auto& colors = app_.gameConfig().colors;
    std::uniform_int_distribution<std::size_t> pick(kFirstRandomColor, std::min(kLastRandomColor, colors.size() - 1));
    const std::size_t count = frames_.size();
    for (std::size_t i = 1; i <= count; ++i) {
        engine::Color colour = colors[pick(app_.random())];
        ObjectRef ref = frames_[i - 1]->ref();
        const double due = kRandomStepMs * static_cast<double>(i);
        randomTimers_.push_back(scopedAfter(engine_.timers(), due, [this, ref, colour, i, count] {
            auto* image = ref.as<FrameImage>();
            if (image && image->myID != nocolor_) setFill(*image, colour);
            if (i == count) {
                randomTimers_.clear();  // every one has fired: this only ends the run
                noteChange();
            }
        }));
    }
}

void ColoringBook::pressUndo() {
    // Undo during a run takes the run back as far as it got, and the rest never comes.
    stopRandomColoring();
    undoLog_.undo();
}

void ColoringBook::stopRandomColoring() { randomTimers_.clear(); }

void ColoringBook::setFill(DisplayObject& region, const engine::Color& fill) {
    region.setFillColor((fill));
    if (auto* image = dynamic_cast<FrameImage*>(&region)) image->myFill = fill;
}

bool ColoringBook::onTouch(const TouchEvent& event) {
    BoardZoom& zoom = board_->zoom();
    switch (event.phase) {
        case TouchPhase::Began:
            // Every finger on the picture stays with the catcher, wherever it goes.
            if (Stage* stage = catcher_->stage()) stage->setFocus(*catcher_, event.id);
            fingers_[event.id] = event.position;
            if (multiTouch_) return true;
            if (!strokeTouch_) {
                strokeTouch_ = event.id;
                // A palm still resting from before may yet pair with this finger.
                if (restingTouch_) {
                    restingFrom_ = fingers_[*restingTouch_];
                    strokeFrom_ = event.position;
                }
                return stroke(event);
            }
            // A second finger rests, and changes nothing, until it moves (beginGesture).
            if (!restingTouch_) {
                restingTouch_ = event.id;
                restingFrom_ = event.position;
                strokeFrom_ = fingers_[*strokeTouch_];
            }
            return true;
        case TouchPhase::Moved: {
            if (auto finger = fingers_.find(event.id); finger != fingers_.end()) finger->second = event.position;
            if (strokeTouch_ == event.id) return stroke(event);
            if (restingTouch_ == event.id) {
                const Vec2 moved = event.position - restingFrom_;
                if (strokeTouch_ && std::hypot(moved.x, moved.y) > kGestureSlop) beginGesture();
                return true;
            }
            if (zoom.pinching() && (event.id == pinchTouches_[0] || event.id == pinchTouches_[1])) {
                zoom.movePinch(fingers_[pinchTouches_[0]], fingers_[pinchTouches_[1]]);
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            fingers_.erase(event.id);
            if (zoom.pinching() && (event.id == pinchTouches_[0] || event.id == pinchTouches_[1])) zoom.endPinch();
            if (fingers_.empty()) multiTouch_ = false;
            if (restingTouch_ == event.id) restingTouch_.reset();
            if (strokeTouch_ == event.id) {
                strokeTouch_.reset();
                return stroke(event);
            }
            // A touch that began elsewhere ends here: nothing of the board's to finish.
            if (Stage* stage = catcher_->stage()) stage->clearFocus(event.id);
            return true;
    }
    return true;
}

bool ColoringBook::stroke(const TouchEvent& event) {
    // Strokes live in the unzoomed picture: the probe meets the bodies there, and the
    // drawing's records keep their meaning at every zoom.
    TouchEvent inPicture = event;
    inPicture.position = board_->zoom().toPicture(event.position);
    inPicture.start = board_->zoom().toPicture(event.start);
    if (event.phase == TouchPhase::Began) strokeMode_ = mode_;
    if (strokeMode_ == Mode::Draw) return drawing_->draw(inPicture, *catcher_);
    return fillTouch(inPicture);
}

bool ColoringBook::fillTouch(const TouchEvent& event) {
    Physics& physics = engine_.physics();
    switch (event.phase) {
        case TouchPhase::Began: {
            if (probe_) break;
            strokeFill_ = ObjectRef();
            auto& probe = board_->add<Circle>(1.0f);
            probe.setPosition(event.position);
            probe.visible = false;
            probe.name = "probe";
            probeView_ = probe.ref();
            physics.start();
            probe_ = ScopedBody(physics, physics.addBody(probe, {.type = BodyType::Dynamic,
                                                                 .fixtures = {{.radius = 1.0f, .sensor = true}},
                                                                 .gravityScale = 0})
                                             .value());
            joint_ = ScopedJoint(physics, physics.addTouchJoint(probe_.id(), event.position));
            break;
        }
        case TouchPhase::Moved:
            if (joint_) physics.setJointTarget(joint_.id(), event.position);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (Stage* stage = catcher_->stage()) stage->clearFocus(event.id);
            removeProbe();
            target_.reset();
            strokeFill_ = ObjectRef();
            break;
    }
    return true;
}

void ColoringBook::beginGesture() {
    const int first = *strokeTouch_, second = *restingTouch_;
    abandonStroke();
    restingTouch_.reset();
    multiTouch_ = true;
    pinchTouches_ = {first, second};
    // From where the fingers were when the second one landed: the picture follows all
    // of their movement, the part within the slop included.
    BoardZoom& zoom = board_->zoom();
    zoom.beginPinch(strokeFrom_, restingFrom_);
    zoom.movePinch(fingers_[first], fingers_[second]);
}

void ColoringBook::abandonStroke() {
    if (!strokeTouch_) return;
    strokeTouch_.reset();
    // The fill this stroke made was the start of a pinch, not a choice: take it back,
    // with its undo entry, when nothing has been logged since.
    if (DisplayObject* region = strokeFill_.get();
        region && !undoLog_.empty() && undoLog_.newest().action == Action::Kind::Fill &&
        undoLog_.newest().object.get() == region) {
        undoLog_.undo();
    }
    strokeFill_ = ObjectRef();
    removeProbe();
    target_.reset();
    drawing_->abandonStroke();
}

bool ColoringBook::onWheel(const WheelEvent& event) {
    // Only where a touch would reach the picture: not over the palette, the toolbar,
    // the scene's buttons or anything laid over the board.
    Stage* stage = catcher_->stage();
    if (!stage) return false;
    std::vector<DisplayObject*> candidates = stage->touchCandidates(event.position);
    if (candidates.empty() || candidates.front() != catcher_) return false;
    board_->zoom().zoomAt(event.position, std::pow(BoardZoom::kWheelStep, event.steps));
    return true;
}

void ColoringBook::removeProbe() {
    joint_.reset();
    probe_.reset();
    if (DisplayObject* probe = probeView_.get()) probe->removeSelf();
    probeView_ = ObjectRef();
}

void ColoringBook::onContact(const ObjectRef& region, const Collision& collision) {
    if (!probe_ || collision.other != probe_.id()) return;
    auto* image = region.as<FrameImage>();
    if (!image) return;
    if (!target_) target_ = image->myID;
    std::printf("Touched body %s\n", image->myID.c_str());
    std::fflush(stdout);
    if (*target_ != image->myID || image->myID == nocolor_ || image->myFill == selected_) return;
    undoLog_.log({.action = Action::Kind::Fill, .object = image->ref(), .fill = image->myFill});
    setFill(*image, selected_);
    strokeFill_ = image->ref();
}

void ColoringBook::storeWork() {
    // A model that failed to load shows none of the saved fills; keep them as they are.
    if (!modelBroken_) {
        std::vector<engine::Color> fills;
        fills.reserve(frames_.size());
        for (FrameImage* image : frames_) fills.push_back(image->myFill);
        state_.fillData[levelId_] = std::move(fills);
    }
    state_.drawData[levelId_] = drawing_->getDrawGroupInfo();
    state_.drawBox[levelId_] = box_;
}

void ColoringBook::keepWork() {
    if (destroyed_) return;
    saveWork();
}

void ColoringBook::noteChange() {
    if (destroyed_) return;
    ++changes_;
    unsavedWork_ = true;
    thumbnailStale_ = true;
    scheduleAutosave();
}

void ColoringBook::scheduleAutosave() {
    autosave_ = scopedAfter(engine_.timers(), kAutosaveDelayMs, [this] {
        (void)autosave_.release();
        autosave();
    });
}

void ColoringBook::autosave() {
    if (destroyed_ || !unsavedWork_) return;
    // Not while a finger is on the picture: the child is in the middle of something, and
    // a frame spent writing files would show. A finger that seems never to lift (a lost
    // end of a touch) holds the work back no longer than a few tries.
    if (!fingers_.empty() && autosavesPutOff_ < kMostAutosavesPutOff) {
        ++autosavesPutOff_;
        scheduleAutosave();
        return;
    }
    autosavesPutOff_ = 0;
    // The last save is still on its way to a slow disk: this one waits its turn rather
    // than queue another copy of the file's text behind it.
    if (savesInFlight_ > 0) {
        scheduleAutosave();
        return;
    }
    saveWork();
}

void ColoringBook::saveWork() {
    storeWork();
    // Only a copy of what data.json holds and the thumbnail's pixels are made here; the
    // writer's thread makes and writes the files, in order, and the outcomes come back
    // in a later frame. A save counts once its file is written, and only when nothing
    // changed since it was made.
    const std::uint64_t change = changes_;
    WriteTicket data = app_.userData().saveInBackground([this, change](WriteOutcome outcome) {
        --savesInFlight_;
        if (outcome == WriteOutcome::Written && change == changes_) unsavedWork_ = false;
    });
    // The strip must never show work the file does not hold: without the file, the old
    // thumbnail stays too (the writer drops it when the file's write fails).
    if (!data) return;
    ++savesInFlight_;
    bool missing = false;
    if (auto file = engine_.files().path(Folder::Documents, thumbnailName()); file && !thumbnailStale_) {
        std::error_code ignored;
        missing = !std::filesystem::exists(*file, ignored) && hasWork();
    }
    if (thumbnailStale_ || missing) saveThumbnail(data, change);
}

PictureWork ColoringBook::restorableWork() const {
    if (cleared_ && !hasWork()) return *cleared_;
    PictureWork now;
    for (const FrameImage* image : frames_) now.fills.push_back(image->myFill);
    now.drawing = drawing_->getDrawGroupInfo();
    return now;
}

std::string ColoringBook::thumbnailName() const { return "level_" + std::to_string(levelId_) + ".png"; }

bool ColoringBook::hasWork() const {
    for (const FrameImage* image : frames_) {
        if (image->myFill != engine::Color::white()) return true;
    }
    return drawing_->getDrawGroup().numChildren() > 0;
}

void ColoringBook::saveThumbnail(const WriteTicket& data, std::uint64_t change) {
    // The thumbnail shows the whole drawing, also while it is still being baked in slices.
    drawing_->finishBake();
    const ContentSize area = engine_.content();
    const Vec2 centre = box_.centre();
    // The frames and the drawing move into the capture and back, keeping their places.
    std::vector<std::size_t> frameSlots;
    for (FrameImage* image : frames_) frameSlots.push_back(board_->indexOf(*image));
    Group& drawGroup = drawing_->getDrawGroup();
    const std::size_t drawSlot = board_->indexOf(drawGroup);
    const Vec2 drawAt{drawGroup.x, drawGroup.y};

    auto picture = std::make_unique<Group>();
    picture->anchorChildren = true;
    for (FrameImage* image : frames_) picture->insert(board_->detach(*image));
    Rect shown = picture->localBounds();
    float w = shown.width() > 0 ? shown.width() : kBlankCaptureWidth;
    float h = shown.width() > 0 ? shown.height() : kBlankCaptureHeight;

    if (!frames_.empty()) {
        const FrameImage& lineArt = *frames_.back();
        const float grow = kThumbnailLineGrow * std::max(w, h);
        for (int k = 0; k < kThumbnailLineCopies; ++k) {
            const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / kThumbnailLineCopies;
            auto& copy = picture->add<Image>(sheet_, lineArtIndex_);
            copy.setPosition({lineArt.x + grow * std::cos(angle), lineArt.y + grow * std::sin(angle)});
            copy.xScale = lineArt.xScale;
            copy.yScale = lineArt.yScale;
            copy.rotation = lineArt.rotation;
        }
    }

    auto& container = board_->add<Container>(w, h);
    container.setPosition({area.width / 2, area.height / 2});
    Group& placedPicture = container.insert(std::move(picture));
    placedPicture.setPosition({0, 0});
    container.insert(board_->detach(drawGroup));
    drawGroup.setPosition(drawAt - centre);
    const float pixelWidth = static_cast<float>(engine_.stage().pixelWidth());
    container.setScale(std::min(kThumbnailSide / box_.width(), kThumbnailSide / box_.height()) * area.width / pixelWidth);

    auto file = engine_.files().path(Folder::Documents, thumbnailName());
    Pixels pixels = file ? capturePixels(engine_.stage(), engine_.textures(), container, file->string()) : Pixels();

    // Lowest slot first, so that every object lands where it was.
    for (std::size_t i = 0; i < frames_.size(); ++i) board_->insertAt(frameSlots[i], placedPicture.detach(*frames_[i]));
    drawGroup.setPosition(drawAt);
    board_->insertAt(drawSlot, container.detach(drawGroup));
    board_->removeChild(container);
    if (!pixels) return;
    engine_.writer().write({.file = *file,
                            .content = pngContent(std::move(pixels)),
                            .after = data,
                            .done = [this, change](WriteOutcome outcome) {
                                if (outcome == WriteOutcome::Written && change == changes_) thumbnailStale_ = false;
                            }});
}

engine::Pixels ColoringBook::exportPicture() const {
    // Board coordinates to canvas pixels as the picture stands once settled: frames
    // at the box centre at the fit scale. Frames are drawn from their own coordinates
    // and pieces from theirs (the drawing layer's, which are the board's), so the
    // entrance animation's scale and anything moving the layer on screen play no part.
    Rect canvas = frames_.empty() ? Rect{} : frames_.front()->localBounds();
    float pixelsPerUnit = 1 / scale_;
    if (frames_.empty()) {
        pixelsPerUnit = kBlankCanvasHeight / box_.height();
        canvas = Rect{0, 0, box_.width() * pixelsPerUnit, static_cast<float>(kBlankCanvasHeight)};
    }
    const int width = static_cast<int>(std::lround(canvas.width()));
    const int height = static_cast<int>(std::lround(canvas.height()));
    if (width <= 0 || height <= 0 || width > RenderTarget::kMaxPixels || height > RenderTarget::kMaxPixels) {
        app_.logger().warning("App", "picture " + std::to_string(levelId_) + " has no canvas to export");
        return {};
    }
    RenderTarget target(engine_.textures(), {.width = width / pixelsPerUnit, .height = height / pixelsPerUnit,
                                             .pixelWidth = width, .pixelHeight = height});
    if (!target.loaded()) return {};
    target.clear(engine::Color::white());
    const Vec2 centre = box_.centre();
    const Affine boardToPixels = Affine::translation(canvas.width() / 2, canvas.height() / 2) *
                                 Affine::scaling(pixelsPerUnit, pixelsPerUnit) * Affine::translation(-centre.x, -centre.y);
    const Affine frameToPixels = Affine::translation(-canvas.x0, -canvas.y0);
    for (const FrameImage* image : frames_) target.drawInPixels(*image, frameToPixels);
    const DrawingLayer& layer = drawing_->getDrawGroup();
    for (std::size_t i = 0; i < layer.numChildren(); ++i) {
        const DisplayObject& piece = layer.child(i);
        target.drawInPixels(piece, boardToPixels * piece.localTransform());
    }
    return target.readPixels();
}

void ColoringBook::destroy() {
    if (destroyed_) return;
    stopRandomColoring();
    board_->zoom().reset();
    saveWork();
    // The strip that comes next reads the thumbnail back.
    destroyWithoutSaving();
    // The board's images and drawing go at the end of this frame; what the allocator
    // keeps of them is given back in the next one.
    engine_.timers().after(0, [] { engine::returnFreedMemory(); });
}

void ColoringBook::destroyWithoutSaving() {
    // Whatever this board handed the writer is on disk, and its outcomes told, before
    // the board goes: no outcome ever reaches a board that is gone.
    engine_.writer().flush();
    destroyed_ = true;
    // Nothing scheduled may reach a closed board (destroy() leaves the object behind).
    randomTimers_.clear();
    entrance_.clear();
    launchTimer_.reset();
    autosave_.reset();
    wheelListener_.reset();
    engine_.audio().release(click_);
    catcher_->setTouchHandler({});
    if (Stage* stage = catcher_->stage(); stage && stage->focus() == catcher_) stage->clearFocus();
    drawing_->cleanUp();
    undoLog_.cleanUp();
    Physics& physics = engine_.physics();
    for (BodyId body : bodies_) physics.removeBody(body);
    bodies_.clear();
    removeProbe();
    palette_->destroy();
    frames_.clear();
    board_->removeSelf();
    board_ = nullptr;
}

}  // namespace app
