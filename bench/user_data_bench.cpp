// Saving and loading data.json of 18 pictures with long drawings, at four sizes (1, 4,
// 16 and 64 times a 1.25 MB file), beside a raw write (with fsync) and a raw read of
// the same bytes. Prints medians of several runs in wall and CPU time (the reader may
// use several cores), the ratio to the raw operation, and the peak memory a load adds
// above what the process held before, against the file's size.
// KEEP_BENCH_FILE=1 leaves the largest data.json in place (for profiling a reader).

#include <fcntl.h>
#include <sys/resource.h>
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

#include "app/persistence/user_data.h"
#include "app/shell/config.h"
#include "engine/sys/files.h"

namespace {

constexpr int kPictures = 18;
// Drawing points per picture that make a data.json of about 1.25 MB.
constexpr int kPointsPerUnitFile = 247;
constexpr int kSizes[] = {1, 4, 16, 64};

struct Timing {
    double wallMs = 0, cpuMs = 0;
};

double cpuMsNow() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

/// Medians of `runs` runs, wall and CPU time apart.
Timing median(int runs, const std::function<void()>& run) {
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = cpuMsNow();
        auto start = std::chrono::steady_clock::now();
        run();
        walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpus.push_back(cpuMsNow() - cpu0);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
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
std::map<int, std::vector<app::DrawingRecord>> drawings(int pointsPerPicture) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-3, 3);
    const auto palette = app::paletteColors();
    std::map<int, std::vector<app::DrawingRecord>> all;
    for (int id = 1; id <= kPictures; ++id) {
        auto& records = all[id];
        double x = 240.0 / 1.7, y = 160.0 / 1.3;
        engine::Color colour = palette[static_cast<std::size_t>(id) % palette.size()];
        records.push_back({.type = app::DrawingRecord::Type::Circle, .x = x, .y = y, .radius = 5, .fill = colour});
        for (int point = 1; point < pointsPerPicture; ++point) {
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
    const auto root = std::filesystem::temp_directory_path() / ("user_data_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "res");
    engine::Files files(engine::FolderPaths{.resource = root / "res",
                                            .documents = root / "docs",
                                            .temporary = root / "tmp",
                                            .cache = root / "cache",
                                            .settingsFile = root / "res" / "settings.json"});
    engine::Clock clock(engine::ClockMode::Virtual, 1'700'000'000);
    app::GlobalState state;
    engine::FileWriter writer;  // save() waits for it, so a save is timed whole
    app::UserData store(state, files, writer, clock, app::pictureCatalogue(), [](const std::string& line) {
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    });
    store.init();

    std::printf("data.json of %d pictures; medians, wall / CPU ms; ratios of wall times (%u cores)\n", kPictures,
                std::thread::hardware_concurrency());
    std::printf("%8s %18s %18s %7s %18s %18s %7s %11s %8s\n", "MB", "save", "raw write+fsync", "ratio", "load",
                "raw read", "ratio", "load peak", "x file");
    for (int size : kSizes) {
        const int runs = size >= 16 ? 3 : 7;
        state.drawData = drawings(kPointsPerUnitFile * size);
        const Timing save = median(runs, [&] { store.save(); });
        const std::string bytes = engine::readWholeFile(root / "docs" / "data.json").value_or("");
        const Timing write = median(runs, [&] { rawWrite(root / "docs" / "raw.json", bytes); });
        const Timing read = median(runs, [&] { auto text = engine::readWholeFile(root / "docs" / "raw.json"); });

        state.drawData.clear();
        const long before = statusKb("VmRSS");
        resetPeakMemory();
        store.load();
        const long peak = statusKb("VmHWM");
        const Timing load = median(runs, [&] { store.load(); });
        const double mb = static_cast<double>(bytes.size()) / 1e6;
        const double peakMb = static_cast<double>(peak - before) / 1024.0;
        std::printf("%8.1f %8.1f / %7.1f %8.1f / %7.1f %7.2f %8.1f / %7.1f %8.1f / %7.1f %7.2f %8.1f MB %8.2f\n", mb,
                    save.wallMs, save.cpuMs, write.wallMs, write.cpuMs, save.wallMs / write.wallMs, load.wallMs,
                    load.cpuMs, read.wallMs, read.cpuMs, load.wallMs / read.wallMs, peakMb,
                    peakMb * 1024 * 1024 / static_cast<double>(bytes.size()));
        std::fflush(stdout);
    }
    if (!std::getenv("KEEP_BENCH_FILE")) {
        std::filesystem::remove_all(root);
    } else {
        std::printf("kept %s\n", root.c_str());
    }
    return 0;
}
