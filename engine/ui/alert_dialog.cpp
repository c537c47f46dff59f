#include "engine/ui/alert_dialog.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/ui/widget_kit.h"

namespace engine {

namespace {

constexpr float kLargestWidth = 360;  ///< content units; narrower on a small content area
constexpr float kScreenMargin = 20;
constexpr float kInnerMargin = 16;
constexpr double kFadeInMs = 150;

}  // namespace

AlertDialogs::AlertDialogs(Stage& stage, FontLibrary& fonts, Transitions& transitions, UnhandledErrors& errors,
                           Listeners<KeyEvent>& keys)
    : stage_(stage), fonts_(fonts), transitions_(transitions), errors_(errors), keys_(keys) {}

AlertDialogs::~AlertDialogs() = default;

void AlertDialogs::show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                        Answer answered) {
    if (buttons.empty()) throw ProgrammingError("AlertDialogs::show: an alert needs a button");
    if (!kit_) {
        // Added last to the root, so above the scenes and the app's own layer.
        Group& layer = stage_.root().add<Group>();
        layer.name = "alerts";
        kit_ = std::make_unique<WidgetKit>(stage_, layer, fonts_, transitions_, errors_);
    }
    const std::string name = "ALERT_" + std::to_string(++shown_);
    const float width = std::min(kLargestWidth, stage_.contentWidth() - 2 * kScreenMargin);
    kit_->createWindow(name, {.width = width,
                              .caption = title,
                              .fadeInMs = kFadeInMs,
                              .modal = true,
                              .margin = kInnerMargin,
                              .toFrontOnTap = false});
    if (!message.empty()) {
        kit_->addLabel(name, {.name = "message", .place = {.width = 100}, .text = message, .align = TextAlign::Center});
    }
    // Equal buttons in one row: as wide as the row allows, at most 40 % of the window each.
    const float count = static_cast<float>(buttons.size());
    // A unit to spare, so that rounding never breaks the row.
    const float room = (width - 2 * kInnerMargin - (count - 1) * kit_->theme().spacing) / count - 1;
    const float share = std::clamp(room / width * 100, 1.0f, 40.0f);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        kit_->addButton(name, {.name = "BUT_" + std::to_string(number),
                               .place = {.width = share, .newLine = i == 0},
                               .caption = buttons[i],
                               .onRelease = [this, name, number] { finish(name, number); }});
    }
    kit_->layout(name);
    open_.push_back({name, static_cast<int>(buttons.size()), std::move(answered)});
    // Heads the key listeners from now on (the newest is asked first).
    keySubscription_ = Subscription(keys_, [this](const KeyEvent& event) { return onKey(event); });
}

void AlertDialogs::finish(const std::string& window, int button) {
    auto it = std::find_if(open_.begin(), open_.end(), [&](const OpenAlert& a) { return a.window == window; });
    if (it == open_.end()) return;
    Answer answered = std::move(it->answered);
    open_.erase(it);
    kit_->destroyWindow(window);
    if (open_.empty() && heldKey_.empty()) keySubscription_.reset();
    // The window is gone before the answer runs, which may show the next alert.
    if (answered) answered(button);
}

bool AlertDialogs::onKey(const KeyEvent& event) {
    if (event.phase == KeyPhase::Up && event.name == heldKey_) {
        // The lifting of the key that answered an alert is the alert's too.
        heldKey_.clear();
        if (open_.empty()) keySubscription_.reset();
        return true;
    }
    if (open_.empty()) return false;
    if ((event.name == "back" || event.name == "deleteBack") && event.phase == KeyPhase::Down) {
        heldKey_ = event.name;
        finish(open_.back().window, open_.back().lastButton);
    }
    // No other key reaches what lies beneath an alert.
    return true;
}

std::size_t AlertDialogs::openCount() { return open_.size(); }

}  // namespace engine
