// The modelc command line, run as the build runs it. Skipped when the tool is not built.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/modelc/fixtures.h"

namespace modelc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The status is the tool's exit code, or -1 when no shell could be started or the command did not
// exit normally; the output mixes stdout and stderr.
struct Outcome {
    int status;
    std::string output;
};

class Cli : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here, so an absent tool leaves dir_ empty and the test body does not
    // run.
    void SetUp() override {
        tool_ = fs::path(TEST_RESOURCE_DIR).parent_path() / "tools" / "modelc" / "modelc";
        if (!fs::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
        dir_ = testing::scratchDir() / "cli";
        fs::create_directories(dir_);
    }

    // The shell splits the arguments, so callers must quote paths themselves, as picture() does.
    Outcome run(const std::string& arguments) const {
        const std::string command = "'" + tool_.string() + "' " + arguments + " 2>&1";
        Outcome result{-1, ""};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        // A line over 511 characters arrives in several pieces, which the appending joins again.
        // Reading to the end before pclose lets the tool finish writing.
        std::array<char, 512> buffer{};
        while (fgets(buffer.data(), int(buffer.size()), pipe)) result.output += buffer.data();
        const int status = pclose(pipe);
        // WEXITSTATUS has a meaning only after a normal exit, hence the test before it.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    // Writes the drawing and its sidecar and returns the options that name them. --id is left to
    // the caller, so a test can pair good files with a bad id. Both streams are temporaries,
    // closed before the tool can read the files.
    std::string picture(const std::string& name, const std::string& elements, const std::string& sidecar) const {
        std::ofstream(dir_ / (name + ".svg"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='160'><g fill='none' stroke='#000' "
               "stroke-width='4'>"
            << elements << "</g></svg>";
        std::ofstream(dir_ / (name + ".json")) << sidecar;
        return "--input '" + (dir_ / (name + ".svg")).string() + "' --sidecar '" + (dir_ / (name + ".json")).string() +
               "' --out '" + (dir_ / "out").string() + "'";
    }

    fs::path tool_, dir_;
};

const std::string kBox = "<rect x='20' y='20' width='160' height='120'/>";

// The divider runs the full height of the box, from y = 20 to 140, giving two regions; the third
// frame is the line art.
TEST_F(Cli, CompilesAPictureWithOneProgressLine) {
    const std::string args = picture("9", kBox + "<line x1='100' y1='20' x2='100' y2='140'/>",
                                     R"({"canvas": [200, 160], "sheet": [600, 320], "frames": 3})");
    const Outcome r = run("--brief --id 9 " + args + " --report '" + (dir_ / "9.report.json").string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("modelc: picture 9: 2 regions"));
    // Since stderr is captured too, a stray warning would raise this count above one.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1);
    for (const char* file : {"model.png", "model", "modelPhysics"}) {
        EXPECT_TRUE(fs::exists(dir_ / "out" / "Resource" / "Images" / "Coloring_Models" / "9" / file)) << file;
    }
    EXPECT_TRUE(fs::exists(dir_ / "out" / "Resource" / "Levels" / "level_9.png"));
    EXPECT_TRUE(fs::exists(dir_ / "9.report.json"));
}

// Status 1 stands for a picture that cannot be compiled, 2 for a command line that is not
// accepted.
TEST_F(Cli, FailuresExitNonZeroWithTheReason) {
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // The divider ends at y = 120, 20 px above the box's bottom line, so both points lie in one
    // connected area.
    const std::string openLine =
        picture("5", kBox + "<line x1='100' y1='20' x2='100' y2='120'/>",
                R"({"canvas": [200, 160], "sheet": [600, 320], "frames": 3, "points": {"1": [50, 80], "2": [150, 80]}})");
    // Four frames mean three regions and the line art, but the bare box has one region.
    const std::string tooFew =
        picture("6", kBox, R"({"canvas": [200, 160], "sheet": [600, 320], "frames": 4})");
    // The 200 px wide line art leaves only a 10 px strip of this sheet for the box's region.
    const std::string tinySheet =
        picture("7", kBox, R"({"canvas": [200, 160], "sheet": [210, 160], "frames": 2})");
    const std::string empty = picture("8", "", R"({"canvas": [200, 160], "sheet": [600, 320], "frames": 2})");
    const Case cases[] = {
        {"--id 5 " + openLine, 1, "picture 5: sidecar points of frames 1 (50, 80) and 2 (150, 80) fall in the same region"},
        {"--id 6 " + tooFew, 1, "has 1 region but the sidecar asks for 3"},
        {"--id 7 " + tinySheet, 1, "do not fit into the 210x160 sheet"},
        {"--id 8 " + empty, 1, "no regions"},
        {"--id 5 --input /nonexistent.svg --sidecar /nonexistent.json --out /tmp", 1, "cannot read sidecar"},
        {"--id ../5 " + openLine, 2, "--id takes"},
        {"--id 5", 2, "are all needed"},
        {"--bogus", 2, "unknown argument"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message)) << c.arguments;
    }
}

// A detail ring on the page looks like an area to colour, but none of the model's regions
// holds it: the build fails on it, and a picture still being redrawn may pass --lenient.
TEST_F(Cli, DeadPaperFailsThePictureUnlessLenient) {
    // The ring reaches y = 0 and 160 while the box spans 20 to 140, so it closes off a cap of page
    // above the box and another below.
    const std::string args = picture("4", kBox + "<circle class='detail' cx='100' cy='80' r='80'/>",
                                     R"({"canvas": [200, 160], "sheet": [600, 320], "frames": 2})");
    const Outcome strict = run("--brief --id 4 " + args);
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_THAT(strict.output, HasSubstr("modelc: error: picture 4: "));
    EXPECT_THAT(strict.output, HasSubstr("under no region"));
    const Outcome lenient = run("--brief --lenient --id 4 " + args);
    EXPECT_EQ(lenient.status, 0) << lenient.output;
    EXPECT_THAT(lenient.output, HasSubstr("modelc: warning: picture 4: a closed area at"));
    EXPECT_THAT(lenient.output, HasSubstr("faults"));
}

// Only the test's own folder exists beforehand, so the tool has to create "levels" itself.
TEST_F(Cli, HelpAndBlankThumbnail) {
    const Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output, HasSubstr("--blank-thumb"));
    const fs::path thumb = dir_ / "levels" / "level_6.png";
    EXPECT_EQ(run("--blank-thumb '" + thumb.string() + "'").status, 0);
    EXPECT_TRUE(fs::exists(thumb));
}

} // namespace
} // namespace modelc
