// A fuzz target as an ordinary executable: it runs the target once on every file
// given (folders are walked), so the test build checks each reader on its seeds
// without libFuzzer. A broken invariant aborts, after the line naming the input.
// Exit code 0 when every input ran, 1 when there was none or a path is missing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runOne(const std::filesystem::path& file) {
    std::printf("input %s\n", file.c_str());
    std::fflush(stdout);
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    bool missing = false;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                if (!entry.is_regular_file()) continue;
                runOne(entry.path());
                ++inputs;
            }
        } else if (std::filesystem::is_regular_file(root)) {
            runOne(root);
            ++inputs;
        } else {
            std::printf("no such seed: %s\n", root.c_str());
            missing = true;
        }
    }
    std::printf("%d inputs\n", inputs);
    return inputs > 0 && !missing ? 0 : 1;
}
