// The colouring-book binary as a user starts it: what it refuses at launch (exit 2
// and a message saying why), what --help tells, and how a headless run ends on a
// signal, saving what the next launch counts on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sys/temp_folder.h"
#include "tests/test_names.h"

// POSIX leaves it to the program to declare environ. It is handed to posix_spawn, so the binary
// runs with the test's own environment.
extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;  ///< -1 when the process did not exit by itself
    std::string out;
    std::string err;
};

// Runs made through the same object share its folders, so a second launch finds what the first one
// saved. The two output files are shared as well and emptied by start(), so a run has to be
// finished before the next is started.
class Binary {
public:
    Binary() {
        dir_.write("scripts/.keep", "");
    }

    /// Every run gets its own documents, cache and temp folders in the test folder.
    std::vector<std::string> withFolders(std::vector<std::string> arguments) const {
        for (const char* option : {"--documents", "--cache", "--temp"}) {
            arguments.push_back(option);
            arguments.push_back((dir_ / (std::string(option + 2))).string());
        }
        return arguments;
    }

    /// Starts the binary; its output goes to files, read by finish().
    pid_t start(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{APP_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // The pointers lead into the strings of all, so nothing may be added to that vector from
        // here on. posix_spawn wants writable char pointers and a null pointer after the last one.
        std::vector<char*> argv;
        for (auto& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Files rather than pipes: a full pipe would stop the binary while nobody reads, as
        // finish() looks at the output only after the run has ended.
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Relative paths inside a script, such as second.json, then land in the test folder.
        posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
        pid_t pid = -1;
        int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself, so that value and not errno has to be put
        // into words.
        if (error != 0) ADD_FAILURE() << "cannot start " << APP_BINARY << ": " << std::strerror(error);
        return pid;
    }

    /// Waits for the run to end; one that has not ended after a generous while is
    /// killed and counts as not exited, so that a hang fails instead of stalling.
    Outcome finish(pid_t pid) {
        Outcome outcome;
        int status = 0;
        pid_t ended = 0;
        // 6000 rounds of 10 ms make about a minute. With WNOHANG, waitpid gives 0 while the run
        // goes on, its pid once it has ended, and -1 on an error, which also ends the loop. The
        // check on pid matters because waitpid(-1) would wait for any child.
        for (int i = 0; pid > 0 && i < 6000 && ended == 0; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid > 0 && ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end and was killed";
        } else if (ended == pid && WIFEXITED(status)) {
            // A run ended by a signal is not WIFEXITED, so its exit code stays at -1 and cannot
            // pass for a clean 0.
            outcome.exitCode = WEXITSTATUS(status);
        }
        outcome.out = dir_.contentOf("out.txt");
        outcome.err = dir_.contentOf("err.txt");
        return outcome;
    }

    Outcome run(const std::vector<std::string>& arguments) { return finish(start(arguments)); }

    fs::path script(const std::string& name, const std::string& text) {
        dir_.write("scripts/" + name, text);
        return dir_ / ("scripts/" + name);
    }

    engine::testing::TempFolder dir_;
};

// --- Refused at launch -------------------------------------------------------------

struct Refusal {
    std::string name;
    std::vector<std::string> arguments;  ///< "SCRIPT" stands for the case's script file
    std::string script;                  ///< its text; empty: no script written
    std::string said;                    ///< stderr must hold this ("SCRIPT" as above)
};

class RefusedLaunch : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedLaunch, ExitsWithTwoSayingWhy) {
    Binary binary;
    fs::path script = binary.dir_ / "scripts" / "run.script";
    // The path is named even when no script is written, which is how the missing-script case gets
    // a file that does not exist.
    if (!GetParam().script.empty()) script = binary.script("run.script", GetParam().script);
    fs::create_directories(binary.dir_ / "empty");
    auto fill = [&](std::string text) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"SCRIPT", script.string()},
                                {"EMPTY", (binary.dir_ / "empty").string()}}) {
            // The search goes on behind the inserted path, not at its start, so a path that itself
            // holds the word SCRIPT cannot keep the loop going for ever.
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
                text.replace(at, from.size(), to);
            }
        }
        return text;
    };
    std::vector<std::string> arguments{"--headless"};
    for (const auto& argument : GetParam().arguments) arguments.push_back(fill(argument));
    Outcome run = binary.run(binary.withFolders(arguments));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(fill(GetParam().said)), std::string::npos) << run.err;
    // Start-up writes data.json, so its absence shows that the refusal came first.
    EXPECT_FALSE(fs::exists(binary.dir_ / "documents" / "data.json")) << "the app must not have started";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLaunch,
    ::testing::Values(
        Refusal{"portraitScreen", {"--screen", "640x1136"}, "", "landscape only"},
        Refusal{"missingResources", {"--resources", "/nonexistent/resources"}, "", "does not exist"},
        Refusal{"emptyResources", {"--resources", "EMPTY"}, "", "holds no resources"},
        Refusal{"nowBeyondTheClock", {"--now", "1e300"}, "", "beyond the clock's range"},
        Refusal{"missingScript", {"--script", "SCRIPT"}, "", "SCRIPT: cannot read the script: " + std::string(std::strerror(ENOENT))},
        Refusal{"unknownKey", {"--script", "SCRIPT"}, "wait 10\nkey NoSuchKey\n", "SCRIPT:2: unknown key 'NoSuchKey'"},
        Refusal{"touchBeyondFloats", {"--script", "SCRIPT"}, "down 1e39 0\n", "SCRIPT:1: '1e39' is out of range"},
        Refusal{"waitBeyondFloats", {"--script", "SCRIPT"}, "# long\nwait 11e39\n", "SCRIPT:2: '11e39' is out of range"}),
    [](const auto& testCase) { return testCase.param.name; });

// --- What --help tells -------------------------------------------------------------

TEST(BinaryHelp, ListsScriptCommandsExitCodesFoldersAndContentUnits) {
    Binary binary;
    Outcome run = binary.run({"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* needle : {"--screen WxH", "Script commands", "drag X1 Y1 X2 Y2 MS", "screenshot FILE",
                               "state FILE", "keydown NAME", "Exit codes", "  2  ", "Default folders",
                               "colouring-book/documents", "Content units", "1136x640 gives 568x320"}) {
        EXPECT_NE(run.out.find(needle), std::string::npos) << "missing '" << needle << "' in:\n" << run.out;
    }
    EXPECT_FALSE(fs::exists(binary.dir_ / "documents")) << "--help creates nothing";
}

// --- Scripts -----------------------------------------------------------------------

TEST(BinaryScript, StateIntoAMissingFolderCreatesItAsScreenshotDoes) {
    Binary binary;
    fs::path script = binary.script("state.script", "state out/deeper/state.json\nscreenshot shots/a.png\n");
    Outcome run = binary.run(binary.withFolders({"--headless", "--script", script.string()}));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(binary.dir_ / "out/deeper/state.json"));
    EXPECT_TRUE(fs::exists(binary.dir_ / "shots/a.png"));
}

// --- Ended by a signal -------------------------------------------------------------

nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    // The last argument turns exceptions off, so missing or broken text gives a discarded value
    // here; a value() call on that then throws and fails the test.
    return nlohmann::json::parse(in, nullptr, false);
}

struct Ending {
    std::string name;
    int signal;
    bool script;  ///< with a script that waits for ever, else a bare --headless run
};

class SignalledRun : public ::testing::TestWithParam<Ending> {};

// Follows the launch count through two launches: start-up writes the default 0, the save on the
// signal writes 1, and the second launch reads that 1 and counts on to 2. Without the save the
// file would still hold 0.
TEST_P(SignalledRun, EndsCleanlyAndTheNextLaunchCountsOn) {
    Binary binary;
    std::vector<std::string> arguments{"--headless"};
    fs::path ready = binary.dir_ / "documents" / "data.json";  // written by the first launch's start-up
    if (GetParam().script) {
        arguments.push_back("--script");
        // 1e30 still fits a float, so the script is accepted, yet the wait outlasts the test.
        arguments.push_back(binary.script("forever.script", "wait 1e30\n").string());
    }
    pid_t pid = binary.start(binary.withFolders(arguments));
    // The test must stop here after a failed start: kill() with -1 would signal every process it
    // is allowed to reach.
    ASSERT_GT(pid, 0);
    // The run is up once start-up has written the first data file; a bounded wait for
    // that, not a measure of speed.
    for (int i = 0; i < 3000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(ready)) << "the run never started";
    ASSERT_EQ(readJson(ready).value("numberOfLaunches", -1), 0) << "the first launch writes the defaults";
    ::kill(pid, GetParam().signal);
    Outcome first = binary.finish(pid);
    // 0 means the signal was caught and led to a normal exit; a process killed by it would show -1
    // here.
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("closed by the system"), std::string::npos) << first.out;
    EXPECT_EQ(readJson(ready).value("numberOfLaunches", -1), 1) << "the signal must save like a suspend";

    fs::path script = binary.script("check.script", "state second.json\n");
    Outcome second = binary.run(binary.withFolders({"--headless", "--script", script.string()}));
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("Launches: 2"), std::string::npos) << second.out;
    EXPECT_EQ(readJson(binary.dir_ / "second.json")["globals"].value("numberOfLaunches", -1), 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledRun,
                         ::testing::Values(Ending{"sigtermDuringAScript", SIGTERM, true},
                                           Ending{"sigintWithoutAScript", SIGINT, false}),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace app
