// settings.json: both readers (the app's deployment settings, the engine's app
// identity) take any bytes with a warning and the sample values. Both go through the
// shared depth-limited JSON parser, whose own promises are checked here too: what it
// accepts prints as text it accepts again, and a refusal points inside the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/settings.h"
#include "engine/core/json.h"
#include "engine/sys/device.h"
#include "engine/sys/files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    engine::JsonParse parsed = engine::parseJson(text);
    if (parsed) {
        std::string printed = parsed.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        (void)engine::depthLimitedCopy(parsed.value(), 8);
        if (!engine::parseJson(printed)) fuzz::fail("a parsed value prints as text that does not parse");
    } else if (parsed.failure().byte > size) {
        fuzz::fail("an error offset past the end of the text");
    }

    static const std::filesystem::path root = fuzz::scratch();
    static engine::Files files(engine::FolderPaths{.resource = root / "res",
                                                   .documents = root / "docs",
                                                   .temporary = root / "tmp",
                                                   .cache = root / "cache",
                                                   .settingsFile = root / "settings.json"});
    fuzz::writeFile(root / "settings.json", text);
    app::readSettings(root / "settings.json", [](const std::string&) {});
    engine::readDeviceInfo(engine::LaunchOptions{}, files);
    return 0;
}
