/*
 * Exercises a writer that takes jobs, each with a target file, a function that makes its content,
 * and optionally the ticket of an earlier job and a callback. It works on a background thread or
 * at once inside write(). Outcomes wait until the caller's thread runs flush(), which first waits
 * for the queue, or deliver(). In several tests a gate holds the writer inside one job's content
 * function while more jobs are queued behind it, so that the result does not depend on thread
 * timing.
 */
#include "engine/sys/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sys/temp_folder.h"
#include "tests/engine/sys/writer_gate.h"
#include "tests/unprivileged.h"

namespace engine {
namespace {

using engine::testing::FileSizeLimit;
using engine::testing::TempFolder;
using Gate = engine::testing::WriterGate;
using namespace std::chrono_literals;

// Each test builds its own writer as a local, so the writer is gone before `folder` and
// `outcomes`, which its jobs and callbacks use.
class FileWriterTest : public ::testing::Test {
protected:
    /// A job writing `bytes` into `name` of the folder, whose outcome lands in `outcomes`.
    WriteJob job(const std::string& name, std::string bytes, WriteTicket after = {}) {
        return {.file = folder / name,
                .content = FileWriter::bytes(std::move(bytes)),
                .after = std::move(after),
                .done = [this, name](WriteOutcome outcome) {
                    // A successful job for data.json adds "data.json written". The call is
                    // qualified because the parameter `name` hides the function of that name. The
                    // vector needs no lock, as callbacks run on the test's own thread.
                    outcomes.push_back(name + " " + std::string(engine::name(outcome)));
                }};
    }

    TempFolder folder;
    std::vector<std::string> outcomes;
};

TEST_F(FileWriterTest, TwoSavesInARowLeaveTheSecondOnDiskWhateverTheWriterIsDoing) {
    // The writer idle, then the writer busy: either way the later bytes win.
    FileWriter writer(FileWriter::Mode::Background);
    writer.write(job("data.json", "first"));
    // Whether the first job has already begun is up to the scheduler, so this half checks only the
    // final content and its outcomes are cleared further down.
    writer.write(job("data.json", "second"));
    writer.flush();
    EXPECT_EQ(folder.contentOf("data.json"), "second");

    Gate gate;
    writer.write({.file = folder / "other.json", .content = gate.content("other")});
    // Once this returns, the writer is held inside the gate's job, so the third and fourth saves
    // are both still waiting when they meet.
    gate.awaitEntry();
    outcomes.clear();
    writer.write(job("data.json", "third"));
    writer.write(job("data.json", "fourth"));
    gate.open();
    writer.flush();
    EXPECT_EQ(folder.contentOf("data.json"), "fourth");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"data.json replaced", "data.json written"}))
        << "the waiting save is taken over by the newer one: one write, not two";
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"data.json", "other.json"})) << "no temporary file left";
}

TEST_F(FileWriterTest, JobsAreWrittenInTheOrderTheyCame) {
    FileWriter writer(FileWriter::Mode::Background);
    std::vector<std::string> order;
    // The names are not in alphabetical order, so a queue sorted by file would give a, b, c and
    // fail.
    for (const char* name : {"c", "a", "b"}) {
        writer.write({.file = folder / name, .content = [&order, name] {
                          order.push_back(name);  // on the writer's one thread, one job at a time
                          return Result<std::string>(std::string(name));
                      }});
    }
    // `order` is filled on the writer's thread and may be read only after this. It is also
    // declared after the writer and so destroyed before it: a job still queued at the end of the
    // test would push into a dead vector.
    writer.flush();
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(FileWriterTest, AJobThatFollowsAnotherWaitsForItAndKeepsItFromBeingReplaced) {
    FileWriter writer(FileWriter::Mode::Background);
    Gate gate;
    writer.write({.file = folder / "busy", .content = gate.content("busy")});
    gate.awaitEntry();
    WriteTicket data = writer.write(job("data.json", "work 1"));
    writer.write(job("level_2.png", "thumbnail of work 1", data));
    writer.write(job("data.json", "work 2"));  // the first is promised to its thumbnail
    gate.open();
    writer.flush();
    // Without the ticket, the first save would end as "replaced", as in the test of two saves in a
    // row. Because the thumbnail follows it, all three jobs are written, and data.json goes to
    // disk twice: first "work 1", then "work 2".
    EXPECT_EQ(outcomes, (std::vector<std::string>{"data.json written", "level_2.png written", "data.json written"}));
    EXPECT_EQ(folder.contentOf("data.json"), "work 2");
}

TEST_F(FileWriterTest, TheFileIsOnDiskBeforeTheJobThatFollowsItBegins) {
    FileWriter writer(FileWriter::Mode::Background);
    std::string dataWhenTheThumbnailWasMade;
    WriteTicket data = writer.write(job("data.json", "the work"));
    // The content function runs when the job's turn comes, not when it is handed over, so it reads
    // the disk as the job before it left it.
    writer.write({.file = folder / "level_2.png", .content = [&] {
                      dataWhenTheThumbnailWasMade = folder.contentOf("data.json");
                      return Result<std::string>(std::string("png"));
                  }, .after = data});
    writer.flush();
    EXPECT_EQ(dataWhenTheThumbnailWasMade, "the work");
}

// What follows a file that was not written is dropped, and the log says so; both files
// stay as they were.
struct FailedLeader {
    const char* name;
    // May be null when the folder needs no preparation; the test checks before calling it.
    std::function<void(const TempFolder&)> prepare;
    // A function rather than a ready job, because the target path depends on a temporary folder
    // that does not exist until the test runs.
    std::function<WriteJob(const TempFolder&)> leader;
    // Text that must occur somewhere in the captured log.
    const char* logged;
};

class FileWriterFailure : public FileWriterTest, public ::testing::WithParamInterface<FailedLeader> {};

TEST_P(FileWriterFailure, LeavesTheOldFilesAndDropsWhatFollows) {
    const FailedLeader& row = GetParam();
    folder.write("docs/data.json", "old work");
    folder.write("docs/level_2.png", "old thumbnail");
    if (row.prepare) row.prepare(folder);
    std::filesystem::path leaderFile;
    ::testing::internal::CaptureStdout();
    {
        // The writer lives in an inner scope, so it is destroyed before the capture is read and
        // anything it logs up to its end is included.
        FileWriter writer(FileWriter::Mode::Background);
        WriteJob leader = row.leader(folder);
        // Copied now, because the job is moved into the writer below and the expected log line
        // quotes this path.
        leaderFile = leader.file;
        leader.done = [this](WriteOutcome outcome) { outcomes.push_back(std::string(name(outcome))); };
        WriteTicket data = writer.write(std::move(leader));
        writer.write({.file = folder / "docs" / "level_2.png",
                      .content = FileWriter::bytes("new thumbnail"),
                      .after = data,
                      .done = [this](WriteOutcome outcome) { outcomes.push_back(std::string(name(outcome))); }});
        writer.flush();
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed", "dropped"}));
    // In the first two rows this is the leader's own target. In the third the leader aims at
    // blocker/data.json, and this file must merely stay untouched.
    EXPECT_EQ(folder.contentOf("docs/data.json"), "old work");
    EXPECT_EQ(folder.contentOf("docs/level_2.png"), "old thumbnail");
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
    EXPECT_NE(log.find("not writing '" + (folder / "docs" / "level_2.png").string() + "': it goes with '" +
                       leaderFile.string() + "', which was not written"),
              std::string::npos)
        << log;
    EXPECT_EQ(folder.entries("docs"), (std::vector<std::string>{"data.json", "level_2.png"}));
}

// Three ways to fail before there is anything to put in place: the content function returns a
// Failure, it throws, or the file's parent is itself a plain file, so no folder can be made there.
// The exception has to end as the outcome "failed" like the others, with its message in the log,
// and must not escape from the writer's thread.
INSTANTIATE_TEST_SUITE_P(
    Leaders, FileWriterFailure,
    ::testing::Values(
        FailedLeader{"ContentCannotBeMade", nullptr,
                     [](const TempFolder& f) {
                         return WriteJob{.file = f / "docs/data.json",
                                         .content = [] { return Result<std::string>(Failure{"no text today"}); }};
                     },
                     "no text today"},
        FailedLeader{"ContentThrows", nullptr,
                     [](const TempFolder& f) {
                         return WriteJob{.file = f / "docs/data.json", .content = []() -> Result<std::string> {
                                             throw std::runtime_error("the serialiser gave up");
                                         }};
                     },
                     "the serialiser gave up"},
        FailedLeader{"FolderCannotBeMade",
                     [](const TempFolder& f) { f.write("blocker", "a file where a folder should be"); },
                     [](const TempFolder& f) {
                         return WriteJob{.file = f / "blocker" / "data.json", .content = FileWriter::bytes("new")};
                     },
                     "cannot create its folder"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FileWriterTest, AFileSizeLimitFailsTheWriteAndTheFrameThreadLogsItOnce) {
    folder.write("data.json", "old work");
    ::testing::internal::CaptureStdout();
    std::string saidBeforeDelivery;
    {
        FileWriter writer(FileWriter::Mode::Background);
        // The 100,000 bytes of data.json cannot fit under this limit, while the nine bytes of the
        // thumbnail could. The missing thumbnail therefore shows that it was dropped, not that it
        // hit the limit as well.
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.active());
        WriteTicket data = writer.write(job("data.json", std::string(100'000, 'x')));
        writer.write(job("level_2.png", "thumbnail", data));
        Gate gate;  // begins once both are done with: the queue is in order
        writer.write({.file = folder / "later", .content = gate.content("later")});
        gate.awaitEntry();
        // Both jobs are over but nothing has been delivered yet, so any text captured so far would
        // come from the writer's thread. Reading the capture ends it, which is why a new one
        // starts for the delivery.
        saidBeforeDelivery = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        gate.open();
        writer.flush();
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(saidBeforeDelivery, "") << "logged from the writer's thread";
    EXPECT_EQ(outcomes, (std::vector<std::string>{"data.json failed", "level_2.png dropped"}));
    EXPECT_EQ(folder.contentOf("data.json"), "old work");
    EXPECT_FALSE(std::filesystem::exists(folder / "level_2.png"));
    const std::string line = "the previous file stays";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The second search starts one character past the first match, so it can find only a further
    // occurrence.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged more than once:\n" << log;
}

TEST_F(FileWriterTest, AReadOnlyFolderFailsTheWriteAndKeepsTheOldFile) {
    folder.write("docs/data.json", "old work");
    // Permission bits do not stop the superuser, so the body has to run as an ordinary user for
    // the write to fail. Mode 0555 takes away write permission on the folder, without which no
    // file can be created or renamed in it.
    test_privileges::asOrdinaryUser(folder.path(), [&] {
        ASSERT_EQ(::chmod((folder / "docs").c_str(), 0555), 0);
        // At once: a forked child has no writer's thread of its parent's.
        FileWriter writer(FileWriter::Mode::Here);
        WriteTicket data = writer.write(job("docs/data.json", "new work"));
        writer.write(job("docs/level_2.png", "thumbnail", data));
        writer.flush();
        EXPECT_EQ(outcomes, (std::vector<std::string>{"docs/data.json failed", "docs/level_2.png dropped"}));
        EXPECT_EQ(folder.contentOf("docs/data.json"), "old work");
        EXPECT_FALSE(std::filesystem::exists(folder / "docs" / "level_2.png"));
        ::chmod((folder / "docs").c_str(), 0755);
    });
}

TEST_F(FileWriterTest, OutcomesComeOnlyWhenTheFrameThreadAsksEvenWhenWrittenAtOnce) {
    for (FileWriter::Mode mode : {FileWriter::Mode::Here, FileWriter::Mode::Background}) {
        outcomes.clear();
        FileWriter writer(mode);
        writer.write(job("data.json", "work"));
        if (mode == FileWriter::Mode::Here) {
            EXPECT_EQ(folder.contentOf("data.json"), "work") << "written before write() returns";
        }
        EXPECT_TRUE(outcomes.empty()) << "told inside write()";
        // A job counts as unfinished until its outcome has been delivered, not until its file is
        // written: in Here mode the file is already on disk and the count is still 1.
        EXPECT_EQ(writer.unfinished(), 1u);
        writer.flush();
        EXPECT_EQ(outcomes, std::vector<std::string>{"data.json written"});
        EXPECT_EQ(writer.unfinished(), 0u);
    }
}

TEST_F(FileWriterTest, FlushWaitsForTheJobInProgress) {
    FileWriter writer(FileWriter::Mode::Background);
    Gate gate;
    writer.write({.file = folder / "data.json", .content = gate.content("work")});
    gate.awaitEntry();
    // The delay lets flush() begin while the job is still held. Opening the gate at this point
    // could let the job finish first, and the waiting would go untested.
    gate.openLater(100);
    writer.flush();
    EXPECT_EQ(folder.contentOf("data.json"), "work");
}

TEST_F(FileWriterTest, WhatIsStillQueuedWhenTheWriterGoesIsWrittenAndNobodyIsTold) {
    // Declared outside the writer's scope because the writer's destructor may still be finishing
    // the job that uses the gate.
    Gate gate;
    {
        FileWriter writer(FileWriter::Mode::Background);
        writer.write({.file = folder / "busy", .content = gate.content("busy")});
        gate.awaitEntry();
        writer.write(job("data.json", "the last work"));
        // Must come before the scope ends: the destructor writes what is queued and would be held
        // up by a closed gate. With neither flush() nor deliver() called, the callback of
        // data.json does not run.
        gate.open();
    }
    EXPECT_EQ(folder.contentOf("data.json"), "the last work");
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(FileWriterTest, ADoneThatThrowsLeavesTheOthersToTheNextDelivery) {
    FileWriter writer(FileWriter::Mode::Background);
    writer.write({.file = folder / "a", .content = FileWriter::bytes("a"), .done = [](WriteOutcome) {
                      throw std::runtime_error("a listener's fault");
                  }});
    writer.write(job("b", "b"));
    // The exception from the first callback passes through flush() to the caller. That job is then
    // done with, while "b" is written but not yet reported, which leaves a count of 1 until
    // deliver().
    EXPECT_THROW(writer.flush(), std::runtime_error);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(writer.unfinished(), 1u);
    writer.deliver();
    EXPECT_EQ(outcomes, std::vector<std::string>{"b written"});
    EXPECT_EQ(writer.unfinished(), 0u);
}

TEST_F(FileWriterTest, ADoneMayHandOverTheNextJob) {
    FileWriter writer(FileWriter::Mode::Background);
    writer.write({.file = folder / "data.json", .content = FileWriter::bytes("one"), .done = [&](WriteOutcome) {
                      // This runs while outcomes are being delivered, so the writer has to accept
                      // a new job in the middle of a delivery. The first job's callback records
                      // nothing, which is why `outcomes` ends with a single entry.
                      writer.write(job("data.json", "two"));
                  }});
    writer.flush();  // delivers the first, which hands over the second
    writer.flush();
    EXPECT_EQ(folder.contentOf("data.json"), "two");
    EXPECT_EQ(outcomes, std::vector<std::string>{"data.json written"});
}

}  // namespace
}  // namespace engine
