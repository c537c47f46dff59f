/*
 * Turns a caught exception into a message, stack trace and place, and offers these to the
 * registered listeners. When none of them returns true, the error goes to the log instead.
 */
#include "engine/core/errors.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Copied into the returned string while the exception is still alive, since what() points
        // into it.
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

ProgrammingError::ProgrammingError(std::string_view text, SourcePlace where)
    : std::logic_error(std::string(where.fileName()) + ":" + std::to_string(where.line()) + ": " + std::string(text)) {}

UnhandledErrors::ListenerId UnhandledErrors::addListener(Listener listener) {
    ListenerId id = ids_.next();
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void UnhandledErrors::removeListener(ListenerId id) {
    // An unknown id removes nothing. A listener removed during a report is still called in that
    // report, which walks its own copy.
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void UnhandledErrors::report(std::exception_ptr error, std::string_view where) noexcept {
    ++reported_;
    UnhandledError details;
    try {
        details.message = describe(error);
        details.stackTrace = lastThrowStackTrace();
        details.where = std::string(where);
    } catch (...) {
        // Out of memory while describing the error: report what we have.
    }
    bool handled = false;
    // A listener may add or remove listeners; walk a copy.
    std::vector<Entry> current;
    // If the copy fails, the list stays empty, no listener runs and the error is logged as
    // unhandled.
    try {
        current = listeners_;
    } catch (...) {
    }
    for (auto& entry : current) {
        try {
            // The call stands left of ||, so later listeners still run after one has returned
            // true.
            handled = entry.listener(details) || handled;
        } catch (...) {
            log::error("errors", "an unhandled-error listener threw; ignored");
        }
    }
    if (!handled) {
        log::error("errors", "unhandled error in " + details.where + ": " + details.message + "\n" + details.stackTrace);
    }
}

std::string lastThrowStackTrace() { return platform::lastThrowStackTrace(); }

// The extra frame accounts for this wrapper: 0 is passed on as 1.
std::string currentStackTrace(int skipFrames) { return platform::currentStackTrace(skipFrames + 1); }

}  // namespace engine
