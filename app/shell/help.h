#pragma once
// What --help says beyond the engine's options and script commands: the exit codes,
// the folders the colouring book uses when none is given, and how the content area
// follows from --screen.

#include <filesystem>
#include <string>

namespace app {

/// The app's part of the --help text; `defaultResources` is the build's resource folder.
std::string helpText(const std::filesystem::path& defaultResources);

}  // namespace app
