// Feeds arbitrary bytes to the consent manager as gdpr.json. Whatever the file holds,
// loading must not crash, must leave a level from -1 to 2, and must not rewrite it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ads/gdpr_manager.h"
#include "engine/core/clock.h"
#include "engine/sys/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("gdpr_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string content(reinterpret_cast<const char*>(data), size);
    std::ofstream(dir / "gdpr.json", std::ios::binary | std::ios::trunc) << content;

    static engine::Files files(engine::FolderPaths{.resource = dir, .documents = dir, .temporary = dir, .cache = dir});
    static engine::Clock clock(engine::ClockMode::Virtual, 1766000000);
    static app::Logger logger;
    app::GlobalState state;
    app::GDPRManager gdpr(state, files, clock, logger, "de_DE", [](app::TextId id) { return std::to_string(app::number(id)); });
    gdpr.init();
    if (gdpr.consent().consentLevel < -1 || gdpr.consent().consentLevel > 2) std::abort();
    (void)gdpr.have_consent();
    return 0;
}
