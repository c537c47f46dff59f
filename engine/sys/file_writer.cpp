#include "engine/sys/file_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/threads.h"
#include "engine/sys/files.h"

namespace engine {

struct QueuedWrite {
    explicit QueuedWrite(WriteJob handed) : job(std::move(handed)) {}
    WriteJob job;
    // Set once, by whoever finished the job, under the queue's lock.
    bool finished = false;
    WriteOutcome outcome = WriteOutcome::Failed;
    std::string warning;     ///< logged on the frame thread; empty when there is nothing to say
    bool announced = false;  ///< platform::fileReplaced has been told
};

struct FileWriter::Queue {
    Mode mode = Mode::Here;
    std::mutex mutex;
    std::condition_variable wake;     // a job was queued, or the writer stops
    std::condition_variable settled;  // a job finished
    std::deque<std::shared_ptr<QueuedWrite>> waiting;
    std::shared_ptr<QueuedWrite> running;
    std::vector<std::shared_ptr<QueuedWrite>> finished;  // not yet delivered
    std::size_t unfinished = 0;                          // handed over, `done` not yet run
    bool stopping = false;
    std::thread thread;

    void work();
    void perform(QueuedWrite& queued);
    /// Tells the platform about a replaced file and logs what went wrong, once.
    static void report(QueuedWrite& queued);
};

namespace {

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

}  // namespace

std::string_view name(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::Written: return "written";
        case WriteOutcome::Failed: return "failed";
        case WriteOutcome::Dropped: return "dropped";
        case WriteOutcome::Replaced: return "replaced";
    }
    return "?";
}

FileWriter::Mode FileWriter::platformMode() { return platform::kBackgroundThreads ? Mode::Background : Mode::Here; }

FileWriter::FileWriter(Mode mode) : queue_(std::make_unique<Queue>()) {
    queue_->mode = mode;
    if (mode != Mode::Background) return;
    try {
        queue_->thread = std::thread([queue = queue_.get()] { queue->work(); });
    } catch (const std::system_error& error) {
        log::warning("sys",
                     std::string("no thread for writing files (") + error.what() + "); files are written at once");
        queue_->mode = Mode::Here;
    }
}

FileWriter::~FileWriter() {
    Queue& q = *queue_;
    if (q.thread.joinable()) {
        {
            std::lock_guard lock(q.mutex);
            q.stopping = true;
        }
        q.wake.notify_all();
        q.thread.join();  // after the last job: the thread drains the queue before it ends
    }
    // Whoever was to be told is gone; what went wrong still reaches the log.
    for (auto& queued : q.finished) Queue::report(*queued);
}

FileWriter::Mode FileWriter::mode() const { return queue_->mode; }

std::function<Result<std::string>()> FileWriter::bytes(std::string content) {
    return [content = std::move(content)]() mutable -> Result<std::string> { return std::move(content); };
}

WriteTicket FileWriter::write(WriteJob job) {
    Queue& q = *queue_;
    auto queued = std::make_shared<QueuedWrite>(std::move(job));
    if (q.mode == Mode::Here) {
        q.perform(*queued);
        // The file is replaced on this thread, the frame thread: the platform hears of it now.
        if (queued->outcome == WriteOutcome::Written) platform::fileReplaced(queued->job.file);
        queued->announced = true;
        std::lock_guard lock(q.mutex);
        q.finished.push_back(queued);
        ++q.unfinished;
        return WriteTicket(queued);
    }
    std::lock_guard lock(q.mutex);
    // A burst of saves of one file costs one write: the newest waiting one stands for
    // the rest. Not when a job follows the older one: it was promised that one's bytes.
    auto followed = [&](const std::shared_ptr<QueuedWrite>& candidate) {
        if (queued->job.after.job_ == candidate) return true;
        return std::any_of(q.waiting.begin(), q.waiting.end(),
                           [&](const auto& other) { return other->job.after.job_ == candidate; });
    };
    auto older = std::find_if(q.waiting.begin(), q.waiting.end(), [&](const auto& candidate) {
        return candidate->job.file == queued->job.file && !followed(candidate);
    });
    if (older != q.waiting.end()) {
        std::shared_ptr<QueuedWrite> replaced = *older;
        q.waiting.erase(older);
        replaced->finished = true;
        replaced->outcome = WriteOutcome::Replaced;
        replaced->announced = true;
        replaced->job.content = nullptr;  // what it would have written goes now
        replaced->job.after = {};
        q.finished.push_back(std::move(replaced));
    }
    q.waiting.push_back(queued);
    ++q.unfinished;
    q.wake.notify_one();
    return WriteTicket(queued);
}

void FileWriter::Queue::work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !waiting.empty(); });
        if (waiting.empty()) return;
        running = std::move(waiting.front());
        waiting.pop_front();
        std::shared_ptr<QueuedWrite> job = running;
        lock.unlock();
        perform(*job);
        lock.lock();
        finished.push_back(std::move(job));
        running.reset();
        settled.notify_all();
    }
}

void FileWriter::Queue::perform(QueuedWrite& queued) {
    WriteJob& job = queued.job;
    auto finish = [&](WriteOutcome outcome, std::string warning) {
        job.content = nullptr;  // captured bytes and snapshots are freed as soon as they are written
        job.after = {};         // and what it followed, so that no chain of old jobs is kept
        std::lock_guard lock(mutex);
        queued.outcome = outcome;
        queued.warning = std::move(warning);
        queued.finished = true;
    };
    if (job.after) {
        const QueuedWrite& before = *job.after.job_;
        bool written = false;
        {
            // Finished already: the queue is in order and the writer does one job at a time.
            std::lock_guard lock(mutex);
            written = before.finished && before.outcome == WriteOutcome::Written;
        }
        if (!written) {
            return finish(WriteOutcome::Dropped, "not writing " + quoted(job.file) + ": it goes with " +
                                                     quoted(before.job.file) + ", which was not written");
        }
    }
    std::optional<Result<std::string>> bytes;
    try {
        bytes.emplace(job.content ? job.content() : Result<std::string>(Failure{"there is nothing to write"}));
    } catch (const std::exception& error) {
        bytes.emplace(Failure{error.what()});
    }
    if (!*bytes) return finish(WriteOutcome::Failed, "cannot write " + quoted(job.file) + ": " + bytes->error());
    std::error_code error;
    if (job.file.has_parent_path()) std::filesystem::create_directories(job.file.parent_path(), error);
    if (error) {
        return finish(WriteOutcome::Failed,
                      "cannot write " + quoted(job.file) + ": cannot create its folder: " + error.message());
    }
    Replacement replaced = replaceWholeFileQuietly(job.file, bytes->value());
    bytes.reset();
    finish(replaced.replaced ? WriteOutcome::Written : WriteOutcome::Failed, std::move(replaced.warning));
}

void FileWriter::Queue::report(QueuedWrite& queued) {
    if (!queued.announced && queued.outcome == WriteOutcome::Written) platform::fileReplaced(queued.job.file);
    queued.announced = true;
    if (!queued.warning.empty()) log::warning("sys", queued.warning);
    queued.warning.clear();
}

void FileWriter::deliver() {
    Queue& q = *queue_;
    std::vector<std::shared_ptr<QueuedWrite>> finished;
    {
        std::lock_guard lock(q.mutex);
        finished.swap(q.finished);
    }
    for (std::size_t i = 0; i < finished.size(); ++i) {
        QueuedWrite& queued = *finished[i];
        Queue::report(queued);
        // A `done` may hand over new jobs or flush; the lock is not held here.
        auto done = std::move(queued.job.done);
        {
            std::lock_guard lock(q.mutex);
            --q.unfinished;
        }
        try {
            if (done) done(queued.outcome);
        } catch (...) {
            // The rest are told at the next delivery, in their order.
            std::lock_guard lock(q.mutex);
            const auto rest = finished.begin() + static_cast<std::ptrdiff_t>(i) + 1;
            q.finished.insert(q.finished.begin(), rest, finished.end());
            throw;
        }
    }
}

void FileWriter::flush() {
    Queue& q = *queue_;
    if (q.mode == Mode::Background) {
        std::unique_lock lock(q.mutex);
        q.settled.wait(lock, [&] { return q.waiting.empty() && !q.running; });
    }
    deliver();
}

std::size_t FileWriter::unfinished() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->unfinished;
}

}  // namespace engine
