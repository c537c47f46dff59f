// The native services in the browser: an alert is a dialog the page lays over the
// canvas (SDL has no message box there, and the browser's own blocks the page), links
// open in a new tab, a store page is the store's web page in a new tab, and what a
// page cannot do (the review prompt, the status bar, immersive mode) is logged and
// recorded, as the desktop records what it stands in for.

#include <emscripten.h>

#include <map>
#include <memory>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/platform/services.h"

namespace engine {

namespace {

class WebNativeServices;
WebNativeServices* liveServices = nullptr;

// The dialog: title, message and one button per entry of `buttons` (one per line),
// centred on the canvas and above everything; a press tells the app the 1-based button.
EM_JS(void, showPageDialog, (int id, const char* title, const char* message, const char* buttons), {
    var dialog = document.createElement("div");
    dialog.className = "app-dialog";
    dialog.setAttribute("role", "alertdialog");
    var box = document.createElement("div");
    box.className = "app-dialog-box";
    var heading = document.createElement("h2");
    heading.textContent = UTF8ToString(title);
    var text = document.createElement("p");
    text.textContent = UTF8ToString(message);
    var row = document.createElement("div");
    row.className = "app-dialog-buttons";
    UTF8ToString(buttons).split("\n").forEach(function(label, index) {
        var button = document.createElement("button");
        button.type = "button";
        button.textContent = label;
        button.addEventListener("click", function(event) {
            event.stopPropagation();
            dialog.remove();
            _colouringBookDialogAnswered(id, index + 1);
        });
        row.appendChild(button);
    });
    box.appendChild(heading);
    box.appendChild(text);
    box.appendChild(row);
    dialog.appendChild(box);
    document.body.appendChild(dialog);
    var first = row.querySelector("button");
    if (first) first.focus();
});

EM_JS(int, openInNewTab, (const char* url), {
    var opened = window.open(UTF8ToString(url), "_blank");
    if (!opened) return 0;
    opened.opener = null;
    return 1;
});

// The store's own web page for an app, or empty text where a store has none.
std::string storeWebPage(std::string_view appId, Market store) {
    std::string id;
    for (unsigned char c : appId) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (plain) {
            id += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            id += '%';
            id += hex[c >> 4];
            id += hex[c & 15];
        }
    }
    switch (store) {
        case Market::Google: return "https://play.google.com/store/apps/details?id=" + id;
        case Market::Amazon: return "https://www.amazon.com/gp/mas/dl/android?p=" + id;
        case Market::Samsung: return "https://galaxystore.samsung.com/detail/" + id;
        case Market::Apple: return "https://apps.apple.com/app/id" + id;
        case Market::None: return {};
    }
    return {};
}

class WebNativeServices final : public NativeServices {
public:
    explicit WebNativeServices(UnhandledErrors& errors) : errors_(errors) { liveServices = this; }
    ~WebNativeServices() override {
        if (liveServices == this) liveServices = nullptr;
    }

    void showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                   AlertCompletion completion) override {
        if (buttons.empty()) buttons.emplace_back("OK");
        std::vector<std::string> arguments{title, message};
        arguments.insert(arguments.end(), buttons.begin(), buttons.end());
        std::string labels;
        for (auto& label : buttons) {
            for (char& c : label) c = c == '\n' ? ' ' : c;
            labels += (labels.empty() ? "" : "\n") + label;
        }
        const int id = nextDialog_++;
        open_[id] = std::move(completion);
        log::info("sys", "alert '" + title + "' shown over the canvas");
        record(NativeCall::Alert, std::move(arguments), NativeOutcome::Done);
        showPageDialog(id, title.c_str(), message.c_str(), labels.c_str());
    }

    bool openUrl(std::string_view url) override {
        std::string text(url);
        if (!isOpenableUrl(url)) {
            log::warning("sys", "refused to open '" + text + "': only http, https and mailto are opened");
            record(NativeCall::OpenUrl, {text}, NativeOutcome::Refused);
            return false;
        }
        if (!openInNewTab(text.c_str())) {
            log::warning("sys", "the browser did not open a tab for '" + text + "'");
            record(NativeCall::OpenUrl, {text}, NativeOutcome::Failed);
            return false;
        }
        log::info("sys", "opened URL '" + text + "' in a new tab");
        record(NativeCall::OpenUrl, {text}, NativeOutcome::Done);
        return true;
    }

    void showStorePage(std::string_view appId, Market store) override {
        std::vector<std::string> arguments{std::string(appId), std::string(name(store))};
        const std::string page = storeWebPage(appId, store);
        if (page.empty()) {
            log::info("sys", "store page of '" + std::string(appId) + "': no store on this build");
            record(NativeCall::StorePage, std::move(arguments), NativeOutcome::Recorded);
            return;
        }
        const bool opened = openInNewTab(page.c_str()) != 0;
        log::info("sys", "store page '" + page + (opened ? "' opened in a new tab" : "' not opened by the browser"));
        record(NativeCall::StorePage, std::move(arguments), opened ? NativeOutcome::Done : NativeOutcome::Failed);
    }

    void requestReview() override {
        log::info("sys", "review prompt requested (a page has none)");
        record(NativeCall::ReviewPrompt, {}, NativeOutcome::Recorded);
    }

    void setStatusBar(StatusBar state) override {
        record(NativeCall::StatusBar, {state == StatusBar::Hidden ? "hidden" : "visible"}, NativeOutcome::Recorded);
    }

    void setImmersiveMode(ImmersiveMode mode) override {
        // The installed page runs full screen by its manifest.
        record(NativeCall::Immersive, {mode == ImmersiveMode::Sticky ? "sticky" : "off"}, NativeOutcome::Recorded);
    }

    void poll() override {
        // A completion may show the next alert; that one waits for the following poll.
        std::vector<std::pair<AlertCompletion, int>> due;
        due.swap(due_);
        for (auto& entry : due) {
            if (entry.first) errors_.guard("native", [&] { entry.first(entry.second); });
        }
    }

    const std::vector<Recorded>& recorded() const override { return recorded_; }

    void answered(int id, int button) {
        auto it = open_.find(id);
        if (it == open_.end()) return;
        due_.emplace_back(std::move(it->second), button);
        open_.erase(it);
    }

private:
    void record(NativeCall call, std::vector<std::string> arguments, NativeOutcome outcome) {
        recorded_.push_back({call, std::move(arguments), outcome});
    }

    UnhandledErrors& errors_;
    int nextDialog_ = 1;
    std::map<int, AlertCompletion> open_;  ///< dialogs on the page, by number
    std::vector<std::pair<AlertCompletion, int>> due_;
    std::vector<Recorded> recorded_;
};

}  // namespace

std::unique_ptr<NativeServices> platform::makeNativeServices(RunMode /*mode*/, UnhandledErrors& errors,
                                                              SDL_Window* /*window*/) {
    return std::make_unique<WebNativeServices>(errors);
}

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void colouringBookDialogAnswered(int id, int button) {
    if (engine::liveServices) engine::liveServices->answered(id, button);
}
