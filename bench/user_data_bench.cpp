// Saving and loading data.json holding 18 pictures with 5,000 drawing records each,
// beside a raw write (with fsync) and a raw read of the same bytes. Prints medians of
// several runs and the peak memory a load adds above what the process held before.
// KEEP_BENCH_FILE=1 leaves the written data.json in place (for profiling a reader).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/persistence/document_reader.h"
#include "app/persistence/user_data.h"
#include "app/shell/config.h"
#include "engine/sys/files.h"

namespace {

constexpr int kPictures = 18;
// Each picture gets 1 + 4,999 × 2 = 9,999 records from this, so the 18 pictures hold 179,982
// together.
constexpr int kPointsPerPicture = 5000;  // a dot, then a segment and a dot per further point
// Odd, so that the sorted times have a true middle: index 7 / 2 = 3, with three runs on either
// side.
constexpr int kRuns = 7;

// Times each run separately and takes the middle value, so one slow outlier doesn't shift the
// result. Whatever `run` allocates and frees inside itself is part of the time.
double medianMs(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// "VmRSS" or "VmHWM" of this process, in kB.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The prefix test picks the line that starts with the field's name. Everything after the
        // colon goes to std::stol, which skips the leading blanks and stops before the unit.
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// On Linux, writing 5 here sets the process's peak resident size (VmHWM) back to its current size.
// Without it the peak would still include the generating and saving done earlier.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

/// A long scribble per picture: a dot, then a segment and a dot per point, at
/// fractional content coordinates as touches give them.
std::map<int, std::vector<app::DrawingRecord>> drawings() {
    // The seed is fixed, so repeated runs of one build measure the same drawings.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-3, 3);
    const auto palette = app::paletteColours();
    std::map<int, std::vector<app::DrawingRecord>> all;
    for (int id = 1; id <= kPictures; ++id) {
        auto& records = all[id];
        double x = 240.0 / 1.7, y = 160.0 / 1.3;
        // The modulo wraps round when there are more pictures than palette colours.
        engine::Color colour = palette[static_cast<std::size_t>(id) % palette.size()];
        records.push_back({.type = app::DrawingRecord::Type::Circle, .x = x, .y = y, .radius = 5, .fill = colour});
        for (int point = 1; point < kPointsPerPicture; ++point) {
            // A random walk: each point lies up to 3 units from the last on either axis, and
            // nothing clamps it to the screen.
            double nx = x + step(random), ny = y + step(random);
            records.push_back({.type = app::DrawingRecord::Type::Line, .startX = x, .startY = y, .endX = nx, .endY = ny,
                               .strokeWidth = 10, .fill = colour});
            records.push_back({.type = app::DrawingRecord::Type::Circle, .x = nx, .y = ny, .radius = 5, .fill = colour});
            x = nx;
            y = ny;
        }
    }
    return all;
}

// The baseline for saving: the same bytes with no formatting. ::write may take fewer bytes than
// asked, so the loop moves on by what was written until nothing is left or a call makes no
// progress.
void rawWrite(const std::filesystem::path& file, const std::string& bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int main() {
    // The process id in the name keeps runs at the same time out of each other's folders.
    const auto root = std::filesystem::temp_directory_path() / ("user_data_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "res");
    engine::Files files(engine::FolderPaths{.resource = root / "res",
                                            .documents = root / "docs",
                                            .temporary = root / "tmp",
                                            .cache = root / "cache",
                                            .settingsFile = root / "res" / "settings.json"});
    engine::Clock clock(engine::ClockMode::Virtual, 1'700'000'000);
    app::GlobalState state;
    app::UserData store(state, files, clock, app::pictureCatalogue(), [](const std::string& line) {
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    });
    store.init();
    // Set after init() and before the first save, so that the saved file holds the generated
    // drawings.
    state.drawData = drawings();

    double save = medianMs([&] { store.save(); });
    double makeText = medianMs([&] { auto text = store.text(); });
    // The file left by the last timed save. These bytes feed the raw write, the decoding runs and
    // the size figures, so the save has to come first.
    const std::string bytes = engine::readWholeFile(root / "docs" / "data.json").value_or("");
    double write = medianMs([&] { rawWrite(root / "docs" / "raw.json", bytes); });
    double read = medianMs([&] { auto text = engine::readWholeFile(root / "docs" / "raw.json"); });

    // Emptied before the baseline is read, so the load has to build all its records anew.
    state.drawData.clear();
    long before = statusKb("VmRSS");
    resetPeakMemory();
    // One load on its own between the peak reset and the peak reading; the timed loads come later
    // and can't affect the memory figure.
    store.load();
    long peak = statusKb("VmHWM");
    std::size_t loadedRecords = 0;
    for (const auto& [id, records] : state.drawData) loadedRecords += records.size();
    double load = medianMs([&] { store.load(); });
    // Decodes from the string already in memory, which leaves file access out of the time.
    double decode = medianMs([&] { auto file = app::readDocument(bytes); });
    double decodeGeneral = medianMs([&] {
        auto file = app::readDocument(bytes, engine::kJsonDepthLimit, app::DrawingDecoding::GeneralOnly);
    });

    std::printf("data.json: %d pictures x %d drawing points, %.1f MB\n", kPictures, kPointsPerPicture,
                static_cast<double>(bytes.size()) / 1e6);
    std::printf("save  %8.2f ms   raw write+fsync %8.2f ms   ratio %.2f\n", save, write, save / write);
    std::printf("      of which the text %8.2f ms\n", makeText);
    std::printf("load  %8.2f ms   raw read        %8.2f ms   ratio %.2f\n", load, read, load / read);
    std::printf("      decoding alone %8.2f ms (the general reader alone: %.2f ms; %u cores)\n", decode, decodeGeneral,
                std::thread::hardware_concurrency());
    // Both readings are in kB: dividing by 1024 gives MB, multiplying gives bytes to compare with
    // the file. A rise of 30,000 kB over a 20,000,000-byte file prints 29.3 MB and 1.54 x.
    std::printf("load peak memory above the process before it: %.1f MB (%.2f x the file; %zu records loaded)\n",
                static_cast<double>(peak - before) / 1024.0,
                static_cast<double>(peak - before) * 1024.0 / static_cast<double>(bytes.size()), loadedRecords);
    // Only the variable's presence counts, so even KEEP_BENCH_FILE=0 keeps the folder.
    if (!std::getenv("KEEP_BENCH_FILE")) std::filesystem::remove_all(root); else std::printf("kept %s\n", root.c_str());
    return 0;
}
