#pragma once
// The engine's own diagnostics: one console line per message, prefixed with the
// subsystem that wrote it ("[engine/net] ..."). The app has its own tagged logger;
// this one only reports what the platform layer saw.

#include <string_view>

namespace engine::log {

enum class Level { Error, Warning, Info, Debug };

/// Messages above this level are dropped; default Info.
void setLevel(Level level);
Level level();

void write(Level level, std::string_view area, std::string_view message);

inline void error(std::string_view area, std::string_view message) { write(Level::Error, area, message); }
inline void warning(std::string_view area, std::string_view message) { write(Level::Warning, area, message); }
inline void info(std::string_view area, std::string_view message) { write(Level::Info, area, message); }
inline void debug(std::string_view area, std::string_view message) { write(Level::Debug, area, message); }

}  // namespace engine::log
