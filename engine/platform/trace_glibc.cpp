// Stack traces on Linux with glibc: execinfo's backtrace, dladdr for the names,
// and a hook on __cxa_throw that records the stack where each exception is raised.

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/platform/platform.h"

namespace engine::platform {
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

}  // namespace

// Never inlined: lastThrowStackTrace skips exactly this frame and the hook's, which an
// optimised build would otherwise fold into one, dropping the thrower's frame as well.
[[gnu::noinline]] void recordThrowSite() noexcept {
    lastThrow.count = backtrace(lastThrow.frames.data(), kMaxFrames);
}

bool hasStackTraces() { return true; }

std::string lastThrowStackTrace() {
    // Skip recordThrowSite and the hook.
    return symbolise(lastThrow.frames.data(), lastThrow.count, 2);
}

std::string currentStackTrace(int skipFrames) {
    std::array<void*, kMaxFrames> frames{};
    int count = backtrace(frames.data(), kMaxFrames);
    return symbolise(frames.data(), count, skipFrames);
}

}  // namespace engine::platform

// Every C++ throw passes through __cxa_throw. Interposing it lets us record the
// stack where the exception was raised, which is gone by the time it is caught.
namespace __cxxabiv1 {
extern "C" {
using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    static CxaThrow original = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    engine::platform::recordThrowSite();
    original(object, type, destructor);
    __builtin_unreachable();
}
}
}  // namespace __cxxabiv1
