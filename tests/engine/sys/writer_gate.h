#pragma once
// Holds the background writer busy: a job whose content waits until the test lets it
// go. While it waits, later jobs stand in the writer's queue, so a test can see what a
// caller does before its files are on disk.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "engine/sys/file_writer.h"

namespace engine::testing {

class WriterGate {
public:
    WriterGate() = default;
    WriterGate(const WriterGate&) = delete;
    WriterGate& operator=(const WriterGate&) = delete;
    ~WriterGate() {
        if (!opened_) open();
        if (opener_.joinable()) opener_.join();
    }

    /// A content that writes `bytes` once the gate opens.
    std::function<Result<std::string>()> content(std::string bytes) {
        return [this, bytes] {
            entered_.set_value();
            open_.wait();
            return Result<std::string>(bytes);
        };
    }
    /// Hands `writer` a job for `file` behind the gate and waits until the writer's
    /// thread has begun it.
    void close(FileWriter& writer, const std::filesystem::path& file) {
        writer.write({.file = file, .content = content("held")});
        awaitEntry();
    }
    void awaitEntry() {
        ASSERT_EQ(entered_.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    void open() {
        opened_ = true;
        release_.set_value();
    }
    /// Opens the gate from another thread after `ms`, while this one waits on the writer.
    void openLater(int ms) {
        opened_ = true;
        opener_ = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            release_.set_value();
        });
    }

private:
    std::promise<void> entered_, release_;
    std::shared_future<void> open_ = release_.get_future().share();
    bool opened_ = false;
    std::thread opener_;
};

}  // namespace engine::testing
