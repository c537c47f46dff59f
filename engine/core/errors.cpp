#include "engine/core/errors.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr int kMaxFrames = 64;

struct ThrowTrace {
    std::array<void*, kMaxFrames> frames{};
    int count = 0;
};

thread_local ThrowTrace lastThrow;

std::string demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]"; dladdr gives the same
// facts in fields, which lets us demangle the function name.
std::string symbolise(void* const* frames, int count, int skip) {
    std::string out;
    for (int i = skip; i < count; ++i) {
        Dl_info info{};
        out += "#" + std::to_string(i - skip) + " ";
        if (dladdr(frames[i], &info) && info.dli_sname) {
            out += demangle(info.dli_sname);
        } else if (info.dli_fname) {
            out += info.dli_fname;
        } else {
            out += "???";
        }
        char address[32];
        std::snprintf(address, sizeof address, " [%p]", frames[i]);
        out += address;
        out += "\n";
    }
    return out;
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

void recordThrowSite() noexcept { lastThrow.count = backtrace(lastThrow.frames.data(), kMaxFrames); }

ProgrammingError::ProgrammingError(std::string_view text, std::source_location where)
    : std::logic_error(std::string(where.file_name()) + ":" + std::to_string(where.line()) + ": " + std::string(text)) {}

UnhandledErrors::ListenerId UnhandledErrors::addListener(Listener listener) {
    ListenerId id = ids_.next();
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void UnhandledErrors::removeListener(ListenerId id) {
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
    try {
        current = listeners_;
    } catch (...) {
    }
    for (auto& entry : current) {
        try {
            handled = entry.listener(details) || handled;
        } catch (...) {
            log::error("errors", "an unhandled-error listener threw; ignored");
        }
    }
    if (!handled) {
        log::error("errors", "unhandled error in " + details.where + ": " + details.message + "\n" + details.stackTrace);
    }
}

std::string lastThrowStackTrace() {
    // Skip recordThrowSite and the hook.
    return symbolise(lastThrow.frames.data(), lastThrow.count, 2);
}

std::string currentStackTrace(int skipFrames) {
    std::array<void*, kMaxFrames> frames{};
    int count = backtrace(frames.data(), kMaxFrames);
    return symbolise(frames.data(), count, skipFrames);
}

}  // namespace engine

// Every C++ throw passes through __cxa_throw. Interposing it lets us record the
// stack where the exception was raised, which is gone by the time it is caught.
namespace __cxxabiv1 {
extern "C" {
using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    static CxaThrow original = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    engine::recordThrowSite();
    original(object, type, destructor);
    __builtin_unreachable();
}
}
}  // namespace __cxxabiv1
