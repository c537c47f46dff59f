// ".device-id" in the documents folder, the per-user identifier the engine keeps: any
// bytes there give an identifier of hexadecimal digits, and the one given is kept, so
// the next start reads the same one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/sys/device.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Files& files = fuzz::files();
    std::filesystem::create_directories(fuzz::scratch() / "docs");
    fuzz::writeFile(fuzz::scratch() / "docs" / ".device-id", fuzz::text(data, size));
    const std::string id = engine::readDeviceInfo(engine::LaunchOptions{}, files).deviceId;
    if (id.empty() || id.size() > 64 || id.find_first_not_of("0123456789abcdef") != std::string::npos) {
        fuzz::fail("an identifier that is not hexadecimal digits");
    }
    if (engine::readDeviceInfo(engine::LaunchOptions{}, files).deviceId != id) {
        fuzz::fail("the identifier changed between two starts");
    }
    return 0;
}
