// What reaches the world outside the app, and what the world's limits do to it,
// through the real binary: a store link tapped on the more-games screen and on the
// strip's promo tile reaches the store (the desktop's stand-in logs it), and a save
// past the process's file-size limit fails like a save on a full disk, keeping the
// file it would have replaced. Runs are headless on a test device of the maker, so
// the parental gate always asks 1 + 1.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/coloring/color_palette.h"
#include "app/shell/content_area.h"
#include "scenario_support.h"
#include "seen_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using scenario::readFile;
class OutsideScenario : public seen::Scenario {};
using seen::centre;
using seen::kGateAnswer;

// A store link and a refusal, as the console shows them.
bool reachedTheStore(const std::string& console, const std::string& link) {
    return console.find("store link '" + link + "'") != std::string::npos;
}
bool refusedALink(const std::string& console) { return console.find("refused to open") != std::string::npos; }

constexpr const char* kOwn = "com.example.dinocolouring";

TEST_F(OutsideScenario, AnAppTappedOnTheMoreGamesScreenOpensItsStorePageAfterTheGate) {
    // The menu's promo icon leads to the screen (the shipped document switches it on).
    const std::string open = "wait 2600\ntap 518 247\nwait 1200\nstate more.json\n";
    run(open + "quit\n");
    const json more = state("more.json");
    const json* icon = scenario::find(more["display"], "appIcon");
    ASSERT_NE(icon, nullptr) << "the screen lists no app";

    const std::string console =
        run(open + "tap " + centre(*icon) + "\nwait 700\nstate gate.json\ntap " + kGateAnswer + "\nwait 500\nquit\n");
    EXPECT_NE(scenario::find(state("gate.json")["display"], "WIN_PARENT_LOCK"), nullptr) << "the gate comes first";
    EXPECT_TRUE(reachedTheStore(console, std::string("market://details?id=com.example.oceancolouring&referrer="
                                                     "utm_source%3DLunnick%26utm_medium%3DMoreGames%26utm_campaign%3D") +
                                             kOwn))
        << console;
    EXPECT_FALSE(refusedALink(console)) << console;
}

TEST_F(OutsideScenario, ThePromoTileOnTheStripOpensItsStorePageAfterTheGate) {
    // The strip, pulled 200 units left and held still, shows the tile at 410..590.
    const std::string pull =
        "wait 500\ndown 500 160\nmove 450 160\nmove 400 160\nmove 350 160\nmove 300 160\nwait 300\nup 300 160\n"
        "wait 1500\nstate strip.json\n";
    run(pull + "quit\n", {"--start-scene", "LevelScene"});
    const json strip = state("strip.json");
    const json* tile = scenario::find(strip["display"], "promoTile");
    ASSERT_NE(tile, nullptr) << "the strip has no promo tile";
    ASSERT_LT((*tile)["bounds"][0].get<double>(), 500) << "the tile is not on screen";

    const std::string console = run(pull + "tap 480 160\nwait 700\nstate gate.json\ntap " + kGateAnswer +
                                        "\nwait 500\nquit\n",
                                    {"--start-scene", "LevelScene"});
    EXPECT_NE(scenario::find(state("gate.json")["display"], "WIN_PARENT_LOCK"), nullptr) << "the gate comes first";
    EXPECT_TRUE(reachedTheStore(
        console,
        std::string("market://details?id=com.example.dinopuzzle&referrer=utm_source%3DLunnickInline%26utm_campaign%3D") +
            kOwn))
        << console;
    EXPECT_FALSE(refusedALink(console)) << console;
}

/// The binary run in `work` with the file-size limit at `limitBytes` (setrlimit in the
/// forked child, as `ulimit -f` does); its console comes through a pipe, which the
/// limit does not reach. The wait status.
int runWithFileSizeLimit(const fs::path& work, std::vector<std::string> arguments, rlim_t limitBytes,
                         std::string& console) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        rlimit limit{limitBytes, limitBytes};
        if (::chdir(work.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        // The default action, as a shell gives it to a program it starts.
        std::signal(SIGXFSZ, SIG_DFL);
        std::vector<char*> argv;
        std::string binary = APP_BINARY;
        argv.push_back(binary.data());
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) console.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

/// A palette tile's centre on this screen, as a script's "X Y".
std::string paletteTile(std::size_t index) {
    const engine::ContentSize area = app::contentAreaFor(1136, 640);
    const engine::Vec2 at = app::paletteLayout(area, 0.75f * area.width, 0.8f * area.height, {}).centres.at(index);
    return scenario::text(at);
}

TEST_F(OutsideScenario, ASavePastTheFileSizeLimitFailsAndKeepsThePreviousFiles) {
    // A first visit colours a region of picture 2 red and goes home: data.json and the
    // thumbnail exist.
    const std::string colorAndLeave = "wait 1500\ntap @TILE@\ntap 280 200\nwait 300\ntap 24 24\nwait 1000\nquit\n";
    std::string first = colorAndLeave;
    first.replace(first.find("@TILE@"), 6, paletteTile(10));
    run(first, {"--picture", "2"});
    const std::string savedData = readFile(work / "documents" / "data.json");
    const std::string savedThumbnail = readFile(work / "documents" / "level_2.png");
    ASSERT_GT(savedData.size(), 1024u);
    ASSERT_GT(savedThumbnail.size(), 1024u);

    // The second visit colours it blue under a 1 KB limit: the save on the way home
    // cannot be written, and the app goes on.
    std::string second = colorAndLeave;
    second.replace(second.find("@TILE@"), 6, paletteTile(14));
    std::ofstream(work / "run.script") << second;
    std::vector<std::string> arguments = seen::kCommonArguments;
    arguments.insert(arguments.end(), {"--script", "run.script", "--picture", "2"});
    std::string console;
    const int status = runWithFileSizeLimit(work, arguments, 1024, console);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << console;
    EXPECT_EQ(WEXITSTATUS(status), 0) << console;

    EXPECT_EQ(readFile(work / "documents" / "data.json"), savedData) << "the previous data.json stays";
    EXPECT_EQ(readFile(work / "documents" / "level_2.png"), savedThumbnail) << "the previous thumbnail stays";
    EXPECT_NE(console.find("data.json': writing failed: File too large (no room for it; the previous file stays)"),
              std::string::npos)
        << console;
    for (const auto& entry : fs::directory_iterator(work / "documents")) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "a temporary file was left: " << entry.path();
    }
}

}  // namespace
