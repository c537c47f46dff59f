// The native services in the browser: an alert is a dialog the engine draws on the
// canvas (SDL has no message box there, and the browser's own would stop the page),
// links open in a new tab, a store link or store page is the store's web page in a new
// tab, and what a page cannot do (the review prompt, the status bar, immersive mode) is
// logged and recorded, as the desktop records what it stands in for.

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/platform/services.h"
#include "engine/sys/store_service.h"
#include "engine/sys/store_web_page.h"
#include "engine/ui/alert_dialog.h"

namespace engine {

namespace {

class WebNativeServices;
WebNativeServices* liveServices = nullptr;

// A browser may throw instead of answering null (a sandboxed frame, a blocked popup
// in some browsers): that is a tab not opened, never an exception through the frame.
EM_JS(int, openInNewTab, (const char* url), {
    try {
        var opened = window.open(UTF8ToString(url), "_blank");
        if (!opened) return 0;
        opened.opener = null;
        return 1;
    } catch (error) {
        console.warn("[sys] window.open failed: " + error);
        return 0;
    }
});

EM_JS(void, tellPageAlertAnswered, (int token, int button), {
    if (Module.colouringBookAlertAnswered) Module.colouringBookAlertAnswered(token, button);
});

class WebNativeServices final : public NativeServices {
public:
    explicit WebNativeServices(const platform::NativeServicesContext& context)
        : errors_(context.errors), alerts_(context.stage, context.fonts, context.transitions, context.errors, context.keys) {
        liveServices = this;
    }
    ~WebNativeServices() override {
        if (liveServices == this) liveServices = nullptr;
    }

    void showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                   AlertCompletion completion) override {
        if (buttons.empty()) buttons.emplace_back("OK");
        std::vector<std::string> arguments{title, message};
        arguments.insert(arguments.end(), buttons.begin(), buttons.end());
        log::info("sys", "alert '" + title + "' shown on the canvas");
        record(NativeCall::Alert, std::move(arguments), NativeOutcome::Done);
        // The answer waits for the next poll, as a phone's comes from its event loop.
        alerts_.show(title, message, buttons, [this, completion = std::move(completion)](int button) {
            log::info("sys", "alert answered with button " + std::to_string(button));
            if (completion) due_.emplace_back(completion, button);
        });
    }

    bool openUrl(std::string_view url) override {
        std::string text(url);
        if (isStoreLink(url)) {
            // A page has no store app: the store's own web page stands in for it.
            const std::optional<std::string> page = storeLinkWebPage(url);
            NativeOutcome outcome = NativeOutcome::Refused;
            if (!page) {
                log::warning("sys", "refused the store link '" + text + "': the store has no web page for it");
            } else if (openInNewTab(page->c_str())) {
                log::info("sys", "store link '" + text + "' opened as '" + *page + "' in a new tab");
                outcome = NativeOutcome::Done;
            } else {
                log::warning("sys", "the browser did not open a tab for '" + *page + "'");
                outcome = NativeOutcome::Failed;
            }
            record(NativeCall::StoreLink, {text}, outcome);
            return outcome == NativeOutcome::Done;
        }
        if (!isOpenableUrl(url)) {
            log::warning("sys", "refused to open '" + text + "': only http, https, mailto and store links are opened");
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
        const std::optional<std::string> page = storePageAddress(appId, store);
        if (!page) {
            log::info("sys", "store page of '" + std::string(appId) + "': no store on this build");
            record(NativeCall::StorePage, std::move(arguments), NativeOutcome::Recorded);
            return;
        }
        const bool opened = openInNewTab(page->c_str()) != 0;
        log::info("sys", "store page '" + *page + (opened ? "' opened in a new tab" : "' not opened by the browser"));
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

private:
    void record(NativeCall call, std::vector<std::string> arguments, NativeOutcome outcome) {
        recorded_.push_back({call, std::move(arguments), outcome});
    }

    UnhandledErrors& errors_;
    AlertDialogs alerts_;
    std::vector<std::pair<AlertCompletion, int>> due_;
    std::vector<Recorded> recorded_;
};

}  // namespace

std::unique_ptr<NativeServices> platform::makeNativeServices(const NativeServicesContext& context) {
    return std::make_unique<WebNativeServices>(context);
}

}  // namespace engine

// An alert asked for by the page (Module.colouringBookAlert in web/pre.js): the same
// dialog and the same answer as the app's own, told back to the page with `token`.
// `buttons` holds one label a line. False while no app runs.
extern "C" EMSCRIPTEN_KEEPALIVE int colouringBookAlert(const char* title, const char* message, const char* buttons,
                                                       int token) {
    if (!engine::liveServices) return 0;
    std::vector<std::string> labels;
    std::string_view rest(buttons);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0) labels.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    engine::liveServices->showAlert(title, message, std::move(labels),
                                    [token](int button) { engine::tellPageAlertAnswered(token, button); });
    return 1;
}
