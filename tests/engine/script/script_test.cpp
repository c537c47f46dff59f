// Automation scripts: which lines parse and what they mean, how bad lines are
// named, and how the runner spreads commands over frames.

#include "engine/script/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/script/runner.h"
#include "tests/test_names.h"

namespace engine::script {
namespace {

// Turns a command back into script text, so that a test row can give its meaning as a plain
// string. Blanks and comments of the source line are not kept, which makes differently spaced
// lines compare equal.
std::string describe(const Command& command) {
    // A stream prints six significant digits by default and drops trailing zeros: 250 comes out as
    // "250" and 20.25 as "20.25". A row with a longer number would come back rounded.
    std::ostringstream out;
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Wait>) {
                out << "wait " << c.ms;
            } else if constexpr (std::is_same_v<T, Touch>) {
                // The phase is used as the index, so this order must follow that of TouchPhase.
                const char* names[] = {"down", "move", "up", "cancel"};
                // Finger 1 is the one scripts write with a 2, so "down2 10 20" gets its suffix
                // back; finger 0 has none.
                out << names[static_cast<int>(c.phase)] << (c.finger == 1 ? "2" : "") << " " << c.at.x << " " << c.at.y;
            } else if constexpr (std::is_same_v<T, Tap>) {
                out << "tap " << c.at.x << " " << c.at.y;
            } else if constexpr (std::is_same_v<T, Drag>) {
                out << "drag " << c.from.x << " " << c.from.y << " " << c.to.x << " " << c.to.y << " " << c.ms;
            } else if constexpr (std::is_same_v<T, Pinch>) {
                out << "pinch " << c.centre.x << " " << c.centre.y << " " << c.from << " " << c.to << " " << c.ms;
            } else if constexpr (std::is_same_v<T, Wheel>) {
                out << "wheel " << c.at.x << " " << c.at.y << " " << c.steps;
            } else if constexpr (std::is_same_v<T, KeyPress>) {
                out << "key " << c.name;
            } else if constexpr (std::is_same_v<T, Key>) {
                out << (c.phase == KeyPhase::Down ? "keydown " : "keyup ") << c.name;
            } else if constexpr (std::is_same_v<T, System>) {
                switch (c.event) {
                    case SystemEvent::Suspend: out << "suspend"; break;
                    case SystemEvent::Resume: out << "resume"; break;
                    case SystemEvent::Exit: out << "exit"; break;
                    case SystemEvent::Start: out << "start"; break;
                }
            } else if constexpr (std::is_same_v<T, Screenshot>) {
                out << "screenshot " << c.file.string();
            } else if constexpr (std::is_same_v<T, State>) {
                out << "state " << c.file.string();
            } else {
                // Every type without a branch above lands here, so a new command needs its own
                // branch or it will read as "quit".
                out << "quit";
            }
        },
        command);
    return out.str();
}

struct ValidCase {
    const char* line;
    // The text describe() gives for the command, with single blanks and no comment.
    const char* meaning;
};

// GoogleTest finds this by its name and argument type, and shows the script line when a case
// fails.
void PrintTo(const ValidCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class ValidLine : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidLine, ParsesToItsCommand) {
    ParseResult result = parse(GetParam().line, "t.script");
    // The two ASSERTs stop the test before lines[0] is read from an empty result.
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].number, 1);
    EXPECT_EQ(describe(result.lines[0].command), GetParam().meaning);
}

// The last three rows are about what surrounds a command: extra blanks and tabs, a trailing
// comment, and the carriage return of a Windows line end. GoogleTest needs unique names, and some
// of these rows differ only in blanks, so the row's index is passed on as well.
INSTANTIATE_TEST_SUITE_P(Lines, ValidLine,
                         ::testing::Values(ValidCase{"wait 250", "wait 250"}, ValidCase{"wait 0", "wait 0"},
                                           ValidCase{"wait 12.5", "wait 12.5"},
                                           ValidCase{"down 10 20", "down 10 20"},
                                           ValidCase{"move -5 20.25", "move -5 20.25"},
                                           ValidCase{"up 1 2", "up 1 2"}, ValidCase{"cancel 3 4", "cancel 3 4"},
                                           ValidCase{"tap 100 200", "tap 100 200"},
                                           ValidCase{"drag 0 0 100 50 300", "drag 0 0 100 50 300"},
                                           ValidCase{"down2 10 20", "down2 10 20"},
                                           ValidCase{"move2 -5 20.25", "move2 -5 20.25"},
                                           ValidCase{"up2 1 2", "up2 1 2"}, ValidCase{"cancel2 3 4", "cancel2 3 4"},
                                           ValidCase{"pinch 200 150 40 120 500", "pinch 200 150 40 120 500"},
                                           ValidCase{"pinch 200 150 120 40 0", "pinch 200 150 120 40 0"},
                                           ValidCase{"wheel 10 20 -1.5", "wheel 10 20 -1.5"},
                                           ValidCase{"key back", "key back"},
                                           ValidCase{"keydown deleteBack", "keydown deleteBack"},
                                           ValidCase{"keyup a", "keyup a"},
                                           ValidCase{"key Return", "key Return"},
                                           ValidCase{"keydown left", "keydown left"},
                                           ValidCase{"suspend", "suspend"},
                                           ValidCase{"resume", "resume"}, ValidCase{"exit", "exit"},
                                           ValidCase{"screenshot out/a.png", "screenshot out/a.png"},
                                           ValidCase{"state s.json", "state s.json"}, ValidCase{"quit", "quit"},
                                           ValidCase{"  \ttap   1   2  ", "tap 1 2"},
                                           ValidCase{"tap 1 2 # the play button", "tap 1 2"},
                                           ValidCase{"tap 1 2\r", "tap 1 2"}),
                         [](const auto& testCase) { return test_names::numbered(testCase.index, testCase.param.line); });

struct InvalidCase {
    const char* line;
    // The part after "file:line: "; the test puts that prefix in front.
    const char* message;
};

void PrintTo(const InvalidCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class InvalidLine : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidLine, IsRefusedNamingFileAndLine) {
    // The bad line is the fourth; comments and blank lines count.
    std::string text = "# a script\n\nwait 10\n" + std::string(GetParam().line) + "\ntap 1 1\n";
    // The bad line has a good one before it (wait) and one after it (tap), so the test also shows
    // that neither is kept.
    ParseResult result = parse(text, "dir/run.script");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.lines.empty()) << "nothing of a bad script may run";
    EXPECT_EQ(result.error, std::string("dir/run.script:4: ") + GetParam().message);
}

// Numbers must fit a float, whose largest value is about 3.4e38, so 1e39 and -3.5e38 are refused,
// even as a wait. Times and pinch distances may not be negative, while coordinates may. In "pinch
// 3e38 0 3e38 10 0" each number fits, but a finger stands half the distance from the centre: 3e38
// + 1.5e38 = 4.5e38 does not. The row after it overflows the other way, at the end distance. Names
// are matched by case: "back" is a key, "Back" is not.
INSTANTIATE_TEST_SUITE_P(
    Lines, InvalidLine,
    ::testing::Values(InvalidCase{"jump 1 2", "unknown command 'jump'"},
                      InvalidCase{"TAP 1 2", "unknown command 'TAP'"},
                      InvalidCase{"wait", "'wait' takes 1 argument, got 0"},
                      InvalidCase{"wait 1 2", "'wait' takes 1 argument, got 2"},
                      InvalidCase{"wait -5", "'-5' must not be negative"},
                      InvalidCase{"wait soon", "'soon' is not a number"},
                      InvalidCase{"wait 10ms", "'10ms' is not a number"},
                      InvalidCase{"wait nan", "'nan' is not a number"},
                      InvalidCase{"wait inf", "'inf' is not a number"},
                      InvalidCase{"tap 1", "'tap' takes 2 arguments, got 1"},
                      InvalidCase{"tap 1 x", "'x' is not a number"},
                      InvalidCase{"tap NaN 5", "'NaN' is not a number"},
                      InvalidCase{"down 1e39 0", "'1e39' is out of range"},
                      InvalidCase{"move 0 -3.5e38", "'-3.5e38' is out of range"},
                      InvalidCase{"wait 11e39", "'11e39' is out of range"},
                      InvalidCase{"wait 1e400", "'1e400' is out of range"},
                      InvalidCase{"drag 0 0 1 1 1e39", "'1e39' is out of range"},
                      InvalidCase{"down 1 2 3", "'down' takes 2 arguments, got 3"},
                      InvalidCase{"drag 0 0 10 10", "'drag' takes 5 arguments, got 4"},
                      InvalidCase{"drag 0 0 10 10 -1", "'-1' must not be negative"},
                      InvalidCase{"down3 1 2", "unknown command 'down3'"},
                      InvalidCase{"tap2 1 2", "unknown command 'tap2'"},
                      InvalidCase{"up2 1", "'up2' takes 2 arguments, got 1"},
                      InvalidCase{"pinch 1 2 3 4", "'pinch' takes 5 arguments, got 4"},
                      InvalidCase{"pinch 1 2 -3 4 100", "'-3' must not be negative"},
                      InvalidCase{"pinch 1 2 3 4 -250", "'-250' must not be negative"},
                      InvalidCase{"wheel 1 2", "'wheel' takes 3 arguments, got 2"},
                      InvalidCase{"pinch 3e38 0 3e38 10 0", "the fingers of 'pinch' go out of range"},
                      InvalidCase{"pinch -3e38 0 10 3e38 0", "the fingers of 'pinch' go out of range"},
                      InvalidCase{"wheel 1 2 inf", "'inf' is not a number"},
                      InvalidCase{"key", "'key' takes 1 argument, got 0"},
                      InvalidCase{"key NoSuchKey", "unknown key 'NoSuchKey'"},
                      InvalidCase{"keydown Back", "unknown key 'Back'"},
                      InvalidCase{"keyup enterr", "unknown key 'enterr'"},
                      InvalidCase{"suspend now", "'suspend' takes 0 arguments, got 1"},
                      InvalidCase{"screenshot", "'screenshot' takes 1 argument, got 0"},
                      InvalidCase{"screenshot a b", "'screenshot' takes 1 argument, got 2"},
                      InvalidCase{"quit 3", "'quit' takes 0 arguments, got 1"},
                      InvalidCase{"tap 0 -1e39", "'-1e39' is out of range"},
                      InvalidCase{"drag 0 0 10 10 1e300", "'1e300' is out of range"}),
                         [](const auto& testCase) { return test_names::readable(testCase.param.line); });

TEST(ScriptFile, MissingFileIsAnErrorNamingIt) {
    ParseResult result = parseFile("/nonexistent/run.script");
    EXPECT_FALSE(result.ok());
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the path.
    EXPECT_EQ(result.error.rfind("/nonexistent/run.script:", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(std::strerror(ENOENT)), std::string::npos) << "the system's reason: " << result.error;
}

TEST(ScriptFile, AFolderIsAnErrorGivingTheSystemsReason) {
    // On Linux a folder can be opened for reading and only the read fails, with EISDIR, so
    // checking the open alone would not catch this.
    ParseResult result = parseFile(std::filesystem::temp_directory_path());
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(std::strerror(EISDIR)), std::string::npos) << result.error;
}

TEST(ScriptFile, FileIsParsedWithItsLineNumbers) {
    // The process id keeps test runs going on at the same time from sharing the file.
    auto file = std::filesystem::temp_directory_path() / ("script-test-" + std::to_string(::getpid()) + ".script");
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before it is parsed.
    std::ofstream(file) << "wait 10\r\n\r\n# comment\r\ntap 5 6\r\n";
    ParseResult result = parseFile(file);
    // Removed before the first ASSERT, so a failure leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[1].number, 4);
    EXPECT_EQ(describe(result.lines[1].command), "tap 5 6");
}

/// Records what the runner does, frame by frame.
class RecordingHost : public Host {
public:
    // This must be the clock the test advances: the runner reads its time through nowMs(), and the
    // log takes its frame numbers from it.
    explicit RecordingHost(Clock& clock) : clock_(clock) {}

    double nowMs() const override { return clock_.nowMs(); }
    void touch(TouchPhase phase, Vec2 at, int finger) override {
        const char* names[] = {"began", "moved", "ended", "cancelled"};
        std::ostringstream out;
        out << names[static_cast<int>(phase)] << " " << at.x << " " << at.y;
        // The first finger, 0, goes unnamed, so only scripts with a second finger show a number.
        if (finger != 0) out << " finger " << finger;
        record(out.str());
        // One position is kept per touch. As long as a script makes only touches before it quits,
        // positions[i] belongs to calls[i], and the drag and pinch tests rely on that.
        positions.push_back(at);
    }
    void wheel(Vec2 at, double steps) override {
        std::ostringstream out;
        out << "wheel " << at.x << " " << at.y << " " << steps;
        record(out.str());
    }
    void key(const std::string& name, KeyPhase phase) override {
        record((phase == KeyPhase::Down ? "keydown " : "keyup ") + name);
    }
    void system(SystemEvent event) override { record("system " + std::string(name(event))); }
    bool screenshot(const std::filesystem::path& file) override {
        record("screenshot " + file.string());
        return true;
    }
    bool writeState(const std::filesystem::path& file) override {
        record("state " + file.string());
        return false;  // a failed write is logged, the run goes on
    }
    // Counted as well as logged, so a test can tell that the end of the script adds no second
    // quit.
    void quit(int exitCode) override {
        record("quit " + std::to_string(exitCode));
        ++quits;
    }

    /// "frame N: what" for each call.
    std::vector<std::string> calls;
    std::vector<Vec2> positions;
    int quits = 0;

private:
    // The number is the clock's frame count at the moment of the call, so calls made in one frame
    // share it.
    void record(const std::string& what) { calls.push_back(std::to_string(clock_.frameCount()) + ": " + what); }
    Clock& clock_;
};

class RunnerTest : public ::testing::Test {
protected:
    // `frames` is an upper limit that keeps a stuck runner from hanging the test. 200 frames are a
    // little over three seconds of script time, so a longer script must pass more.
    void runScript(const std::string& text, int frames = 200) {
        ParseResult parsed = parse(text, "t.script");
        // A failing ASSERT leaves only this helper; the test that called it goes on with no calls
        // recorded.
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        Runner runner(std::move(parsed.lines), host);
        for (int i = 0; i < frames && !runner.finished(); ++i) {
            // The clock goes first, so the runner's first frame is number 1.
            clock.advanceFrame();
            runner.frame();
        }
        EXPECT_TRUE(runner.finished());
    }

    Clock clock{ClockMode::Virtual, 0};
    // Declared after the clock because it is built from it.
    RecordingHost host{clock};
};

TEST_F(RunnerTest, TapIsDownInOneFrameAndUpInTheNext) {
    runScript("tap 10 20\ntap 30 40\n");
    // A tap holds back what follows until its end: the second tap starts in frame 2, right after
    // the first has ended. The quit that closes every finished script comes in the frame of the
    // last command.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"1: began 10 20", "2: ended 10 20", "2: began 30 40",
                                                    "3: ended 30 40", "3: quit 0"}));
}

TEST_F(RunnerTest, DragMovesEveryFrameAlongTheLine) {
    runScript("drag 0 100 100 200 100\n");  // 100 ms: six frames
    // Guards the indexing below, which needs the start, the end and the quit, with at least one
    // move between them.
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(host.calls.front(), "1: began 0 100");
    // The last call is the quit, so the end of the drag is the one before it. It shares frame 7
    // with the last move.
    EXPECT_EQ(host.calls[host.calls.size() - 2], "7: ended 100 200");
    // One move in each of the frames 2 to 7, evenly along the line, the last at the end.
    std::vector<Vec2> moves(host.positions.begin() + 1, host.positions.end() - 1);
    ASSERT_EQ(moves.size(), 6u);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // calls[0] is the start of the touch, so move i is call i + 1, and it comes in frame i +
        // 2.
        EXPECT_EQ(host.calls[i + 1].rfind(std::to_string(i + 2) + ": moved ", 0), 0u) << host.calls[i + 1];
        // For i = 2, t is 3/6, so the finger should be halfway, at 50,150.
        float t = static_cast<float>(i + 1) / 6;
        EXPECT_NEAR(moves[i].x, 100 * t, 0.01f);
        EXPECT_NEAR(moves[i].y, 100 + 100 * t, 0.01f);
    }
}

TEST_F(RunnerTest, ASecondFingersPhasesCarryItsOwnTouchId) {
    // None of these commands takes time, so all six run in frame 1, in the order written.
    runScript("down 1 2\ndown2 3 4\nmove2 5 6\nup2 5 6\nup 1 2\nwheel 7 8 2\n");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"1: began 1 2", "1: began 3 4 finger 1", "1: moved 5 6 finger 1",
                                                    "1: ended 5 6 finger 1", "1: ended 1 2", "1: wheel 7 8 2",
                                                    "1: quit 0"}));
}

TEST_F(RunnerTest, PinchSpreadsTwoLevelFingersAboutTheCentreEveryFrame) {
    runScript("pinch 100 50 20 80 100\n");  // 100 ms: six frames of moves
    // Two starts, two moves in each of six frames, two ends and the quit make 17 calls.
    ASSERT_EQ(host.calls.size(), 2u + 2u * 6u + 2u + 1u);
    EXPECT_EQ(host.calls[0], "1: began 90 50");
    EXPECT_EQ(host.calls[1], "1: began 110 50 finger 1");
    for (std::size_t i = 0; i < 6; ++i) {
        // The distance grows evenly from 20 to 80: for i = 2 it is 20 + 60 * 3/6 = 50, which puts
        // the fingers at 75 and 125.
        float apart = 20 + 60 * static_cast<float>(i + 1) / 6;
        // Indexes 0 and 1 are the two starts. After them each frame adds a pair, the left finger
        // first and then the right.
        Vec2 left = host.positions[2 + 2 * i], right = host.positions[3 + 2 * i];
        EXPECT_EQ(host.calls[2 + 2 * i].rfind(std::to_string(i + 2) + ": moved ", 0), 0u) << host.calls[2 + 2 * i];
        EXPECT_NE(host.calls[3 + 2 * i].find("finger 1"), std::string::npos) << host.calls[3 + 2 * i];
        EXPECT_NEAR(right.x - left.x, apart, 0.01f);
        // The midpoint must stay on the centre, so both fingers move by the same amount in
        // opposite directions.
        EXPECT_NEAR((right.x + left.x) / 2, 100, 0.01f);
        EXPECT_EQ(left.y, 50);
        EXPECT_EQ(right.y, 50);
    }
    // Index 14 is 2 starts plus 12 moves. At 80 apart the fingers lift at 100 - 40 = 60 and 100 +
    // 40 = 140.
    EXPECT_EQ(host.calls[14], "7: ended 60 50");
    EXPECT_EQ(host.calls[15], "7: ended 140 50 finger 1");
}

TEST_F(RunnerTest, WaitCountsOnTheClockAndInstantCommandsShareAFrame) {
    // A "key" presses and lifts in the same frame. The host reports the state file as failed, yet
    // the second wait and the suspend still follow.
    runScript("wait 100\nkey back\nscreenshot a.png\nstate s.json\nwait 50\nsuspend\n");
    // 100 ms from frame 1 is frame 7; 50 ms more is frame 10.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"7: keydown back", "7: keyup back", "7: screenshot a.png",
                                                    "7: state s.json", "10: system applicationSuspend",
                                                    "10: quit 0"}));
}

TEST_F(RunnerTest, QuitEndsTheRunAtOnce) {
    runScript("down 1 1\nquit\ntap 5 5\n");
    // The finger still down gets neither an end nor a cancel, and the tap after the quit is never
    // started.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"1: began 1 1", "1: quit 0"}));
    EXPECT_EQ(host.quits, 1);
}

TEST_F(RunnerTest, EmptyScriptQuitsInTheFirstFrame) {
    runScript("# nothing to do\n");
    // With no commands at all the runner must still count as unfinished before its first frame;
    // otherwise the loop would not run and no quit would be recorded.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"1: quit 0"}));
}

}  // namespace
}  // namespace engine::script
