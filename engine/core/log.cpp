/*
 * Writes each diagnostic to standard output as one flushed line, unless its level lies above a
 * process-wide threshold.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine::log {
namespace {

Level& currentLevel() {
    static Level value = Level::Info;
    return value;
}

std::string_view label(Level level) {
    switch (level) {
        case Level::Error: return "error";
        case Level::Warning: return "warning";
        case Level::Info: return "info";
        case Level::Debug: return "debug";
    }
    return "?";
}

}  // namespace

void setLevel(Level level) { currentLevel() = level; }
Level level() { return currentLevel(); }

void write(Level level, std::string_view area, std::string_view message) {
    // Less severe levels have larger values, so at Info a Debug message is dropped while Error
    // passes at any setting.
    if (level > currentLevel()) return;
    std::string line;
    // The fixed parts take at most 20 characters, with "warning" as the longest label.
    line.reserve(area.size() + message.size() + 24);
    line.append("[engine/").append(area).append("] ").append(label(level)).append(": ").append(message).append("\n");
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace engine::log
