#pragma once
// One ordered writer of whole files, off the frame thread. The app hands it a file and
// the way to make its bytes; a thread of the writer's own makes them, writes them to a
// temporary file, flushes it to disk and renames it over the old one (replaceWholeFile),
// one job after another in the order they came. What became of each job comes back to
// the frame thread at its next frame. Where the platform has no threads
// (engine/platform/threads.h) the job runs at once where it is handed over, behind the
// same interface.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

/// What became of one job.
enum class WriteOutcome {
    Written,   ///< the file holds the new bytes
    Failed,    ///< the file is as it was (the reason has been logged)
    Dropped,   ///< not tried, as the job it follows was not written (logged)
    Replaced,  ///< not tried: a newer job for the same file took its place before it began
};

/// "written", "failed", "dropped", "replaced".
std::string_view name(WriteOutcome outcome);

struct QueuedWrite;

/// A job handed to the writer, for a later job to follow. Empty: none.
class WriteTicket {
public:
    WriteTicket() = default;
    explicit operator bool() const { return job_ != nullptr; }

private:
    friend class FileWriter;
    explicit WriteTicket(std::shared_ptr<QueuedWrite> job) : job_(std::move(job)) {}
    std::shared_ptr<QueuedWrite> job_;
};

struct WriteJob {
    std::filesystem::path file;  ///< replaced whole and atomically; missing folders are made
    /// Makes the bytes, on the writer's thread: it may only read what it owns (a copy, a
    /// snapshot). A failure leaves the file as it was and its message is logged.
    std::function<Result<std::string>()> content;
    /// When set, this job is written only if that one was written; otherwise it is dropped.
    WriteTicket after;
    /// Told on the frame thread, at a later frame or flush(), never inside write().
    std::function<void(WriteOutcome)> done;
};

class FileWriter {
public:
    enum class Mode {
        Background,  ///< one thread of its own does the jobs
        Here,        ///< write() does the job before it returns
    };
    /// Background where the platform has threads; Here elsewhere, and when no thread can start.
    static Mode platformMode();

    explicit FileWriter(Mode mode = platformMode());
    /// Finishes every job still queued (nothing the app handed over is lost), then stops;
    /// `done` is not called any more.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    /// Queues `job` behind every earlier one. A job for the same file that has not begun
    /// and that no other job follows is taken out (its outcome Replaced).
    WriteTicket write(WriteJob job);
    /// Bytes made already, for WriteJob::content.
    static std::function<Result<std::string>()> bytes(std::string content);

    /// On the frame thread: logs what went wrong and calls `done` of the jobs that have
    /// finished, in their order. The engine calls it every frame. What a `done` throws
    /// passes through; the jobs after it are told at the next call.
    void deliver();
    /// Waits until every job handed over so far has finished, then deliver(). Whoever
    /// reads a file back, or may be ended at any moment (suspend, exit), calls it first.
    void flush();
    /// Jobs handed over whose `done` has not run yet.
    std::size_t unfinished() const;
    Mode mode() const;

private:
    struct Queue;
    std::unique_ptr<Queue> queue_;
};

}  // namespace engine

// Why one writer, in order, and not a thread per save: two saves of data.json in a row
// must leave the second on disk, and a thumbnail must never reach the disk before the
// data file that holds its work. One queue keeps both by construction; a newer save of
// the same file may take an older one's place while it waits, so a burst of saves costs
// one write. The frame thread only hands over bytes (or a snapshot to make them from),
// so a long drawing's write and fsync never make a frame late; a failure is still told
// to the frame thread and logged there, once.
//
//     engine::WriteTicket data = writer.write({.file = documents / "data.json",
//                                              .content = engine::FileWriter::bytes(text)});
//     writer.write({.file = documents / "level_2.png",
//                   .content = [pixels] { return encode(*pixels); },
//                   .after = data});           // only once data.json is written
//     ...
//     writer.flush();                          // suspend: both are on disk now
