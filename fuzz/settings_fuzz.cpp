// settings.json: both readers (the app's deployment settings, the engine's app
// identity) take any bytes with a warning and the sample values.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/shell/settings.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path root = fuzz::scratch();
    static engine::Files files(engine::FolderPaths{.resource = root / "res",
                                                   .documents = root / "docs",
                                                   .temporary = root / "tmp",
                                                   .cache = root / "cache",
                                                   .settingsFile = root / "settings.json"});
    fuzz::writeFile(root / "settings.json", std::string_view(reinterpret_cast<const char*>(data), size));
    app::readSettings(root / "settings.json", [](const std::string&) {});
    engine::readDeviceInfo(engine::LaunchOptions{}, files);
    return 0;
}
