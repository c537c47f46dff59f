#pragma once
// What differs between the operating systems the engine runs on, behind one small
// interface: stack traces, the per-user folders and their storage, the system's
// message box. Each
// platform has its own source file here; the build picks the ones for its target,
// and nothing outside this folder includes an OS header for these jobs.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace engine::platform {

/// The host system as uname reports it; fields it cannot tell stay as given here.
struct HostSystem {
    std::string name = "Desktop";  ///< "Linux"
    std::string release;           ///< the kernel release
    std::string machine;           ///< "x86_64"
};
HostSystem hostSystem();

/// True where stacks can be traced. Elsewhere the two trace functions answer
/// empty text, and errors are reported without a trace.
bool hasStackTraces();

/// The stack where the most recent exception on this thread was thrown, one frame
/// a line ("#0 function [address]"); empty when it is not known.
std::string lastThrowStackTrace();

/// The current stack, less the innermost `skipFrames` frames (this function is one).
std::string currentStackTrace(int skipFrames);

/// The per-user folder `sub` ("documents", "cache", "temp") of the app named
/// `appFolderName`; a folder under the system's temporary folder, with a warning,
/// when the platform gives none.
std::filesystem::path perUserFolder(std::string_view appFolderName, std::string_view sub);

/// Makes a write past the process's file-size limit (`ulimit -f`) fail with EFBIG, as
/// a full disk fails with ENOSPC, instead of raising SIGXFSZ, which ends the process.
/// Called once at start-up.
void ignoreFileSizeLimitSignal();

/// `file` was just replaced whole, on disk. A platform whose folders live in a store
/// of their own (a browser's IndexedDB) writes the change through to it from here;
/// where the disk is the store (the desktop) there is nothing more to do.
void fileReplaced(const std::filesystem::path& file);

/// `from` was just renamed to `to`, on disk; written through as fileReplaced is.
void fileRenamed(const std::filesystem::path& from, const std::filesystem::path& to);

/// `file` was just removed, on disk; written through as fileReplaced is.
void fileRemoved(const std::filesystem::path& file);

/// Shows the system's message box over `parent` (may be null) and waits for it;
/// the 1-based button pressed (closing the box counts as the last button), or 0
/// when no box could be shown. `buttons` must not be empty.
int showMessageBox(SDL_Window* parent, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons);

}  // namespace engine::platform

// Why free functions in one header: the engine needs a handful of OS services, each
// a call or two, and a port to a new system is then a new file in this folder, not
// a hunt for #ifdefs. Files built here: desktop.cpp (host facts, folders and message
// box) and trace_glibc.cpp (Linux); trace_none.cpp stands in where there is no trace
// facility.
//
//     std::string trace = engine::platform::lastThrowStackTrace();
//     if (trace.empty()) trace = "(no stack trace on this platform)";
