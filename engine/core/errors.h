#pragma once
// Unhandled errors: an exception that escapes a handler (touch, frame, timer,
// transition, network, scene, system event) is caught where the engine dispatched
// it and handed to the registered listeners with its message and the stack trace of
// the throw. The app keeps running.

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/id.h"
#include "engine/core/source_place.h"

namespace engine {

/// Misuse of an internal interface. The message starts with the throwing source
/// file and line ("/src/app/x.cpp:12: text"), as crash reports expect.
class ProgrammingError : public std::logic_error {
public:
    explicit ProgrammingError(std::string_view text, SourcePlace where = SourcePlace::here());
};

struct UnhandledError {
    std::string message;     ///< what() of the exception ("unknown exception" for non-std ones)
    std::string stackTrace;  ///< frames of the throw, one per line, symbolised where possible
    std::string where;       ///< the dispatch point that caught it ("timer", "touch", ...)
};

class UnhandledErrors {
public:
    /// Returns true when it handled the error; the engine then logs nothing further.
    using Listener = std::function<bool(const UnhandledError&)>;
    using ListenerId = engine::ListenerId;

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    /// Runs `handler`; whatever escapes it is reported. Returns false when it threw.
    template <class F>
    bool guard(std::string_view where, F&& handler) noexcept {
        try {
            std::forward<F>(handler)();
            return true;
        } catch (...) {
            report(std::current_exception(), where);
            return false;
        }
    }

    /// Like guard, for handlers that answer a value; `fallback` when it threw.
    template <class R, class F>
    R guardValue(std::string_view where, R fallback, F&& handler) noexcept {
        try {
            return std::forward<F>(handler)();
        } catch (...) {
            report(std::current_exception(), where);
            return fallback;
        }
    }

    void report(std::exception_ptr error, std::string_view where) noexcept;

    /// How many errors were reported so far (for tests and the state dump).
    std::size_t reportedCount() const { return reported_; }

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    IdCounter<ListenerId> ids_;
    std::size_t reported_ = 0;
};

/// The stack trace recorded at the most recent throw on this thread, symbolised;
/// empty on a platform without stack traces.
std::string lastThrowStackTrace();

/// The current stack, symbolised (for errors that are not exceptions); empty on a
/// platform without stack traces.
std::string currentStackTrace(int skipFrames = 1);

}  // namespace engine
