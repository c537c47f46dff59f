#pragma once
// The app's console logger: messages tagged with a category ("App", "Ads", ...) and
// filtered by a level that is set globally and per tag. Each printed message is one
// console write; a filtered one costs the level check and nothing else.

#include <concepts>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/source_place.h"

namespace app {

/// Level numbers, lower is more severe. A message prints when its level ≤ the tag's level.
struct LEVELS {
    static constexpr int ERROR = 0;
    static constexpr int WARNING = 1;
    static constexpr int LOG = 2;
    static constexpr int DEBUG = 3;
    static constexpr int DUMP = 4;
};

class LogValue;

/// A table that may hold itself or an ancestor. Copies share one table; entries keep
/// the order in which their keys were first set.
class LogTable {
public:
    struct Entry;
    LogTable();
    /// Sets `key`; an absent value removes the entry.
    void set(std::string key, LogValue value);
    const std::vector<Entry>& entries() const { return *entries_; }

private:
    std::shared_ptr<std::vector<Entry>> entries_;
};

/// One argument of a log call, seen for the duration of that call: text, number,
/// boolean, table (a JSON object or array, or a LogTable) or absent. Nothing is copied.
class LogArg {
public:
    enum class Kind { Absent, Text, Number, Boolean, Json, Table };

    LogArg() = default;
    LogArg(std::nullopt_t) {}
    LogArg(const char* text) : kind_(text ? Kind::Text : Kind::Absent), text_(text ? text : "") {}
    LogArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    // Exact types only: a conversion would make a temporary that dies before the view is read.
    template <std::same_as<std::string> S> LogArg(const S& text) : kind_(Kind::Text), text_(text) {}
    template <std::same_as<bool> B> LogArg(B flag) : kind_(Kind::Boolean), boolean_(flag) {}
    template <class N> requires(std::is_arithmetic_v<N> && !std::same_as<N, bool>)
    LogArg(N number) : kind_(Kind::Number), number_(static_cast<double>(number)) {}
    template <std::same_as<nlohmann::json> J> LogArg(const J& json) : LogArg(fromJson(json)) {}
    LogArg(const LogTable& table) : kind_(Kind::Table), table_(&table) {}
    template <std::same_as<LogValue> V> LogArg(const V& value) : LogArg(value.arg()) {}
    template <class T> requires std::constructible_from<LogArg, const T&>
    LogArg(const std::optional<T>& value) : LogArg(value ? LogArg(*value) : LogArg()) {}

    Kind kind() const { return kind_; }
    std::string_view text() const { return text_; }
    double number() const { return number_; }
    bool boolean() const { return boolean_; }
    const nlohmann::json& json() const { return *json_; }
    const LogTable& table() const { return *table_; }

private:
    static LogArg fromJson(const nlohmann::json& json);

    Kind kind_ = Kind::Absent;
    std::string_view text_;
    double number_ = 0;
    bool boolean_ = false;
    const nlohmann::json* json_ = nullptr;
    const LogTable* table_ = nullptr;
};

/// An owned value of any kind a log call takes, for the entries of a LogTable.
class LogValue {
public:
    LogValue() = default;
    template <class T> requires(!std::same_as<T, LogValue> && std::constructible_from<LogArg, const T&>)
    LogValue(const T& value) : LogValue(std::in_place, LogArg(value)) {}

    LogArg arg() const;

private:
    LogValue(std::in_place_t, const LogArg& value);
    std::variant<std::monostate, std::string, double, bool, nlohmann::json, LogTable> value_;
};

struct LogTable::Entry {
    std::string key;
    LogValue value;
};

/// "void app::Menu::show(int) const" -> "app::Menu::show": the function name in a location.
std::string_view plainFunctionName(std::string_view signature);

/// A Windows source path cut after "builds\<letters and digits>\", else after "<sdkFolder>\".
std::string_view shortSourceName(std::string_view path, std::string_view sdkFolderName);

class Logger {
public:
    /// Receives each console text whole, line feeds included.
    using Sink = std::function<void(std::string_view text)>;
    /// One fwrite of the text to stdout, then fflush.
    static void writeToConsole(std::string_view text);

    explicit Logger(Sink sink = writeToConsole);

    /// The first argument of a log call, with the caller's location.
    struct Located {
        template <class T> requires std::constructible_from<LogArg, const T&>
        Located(const T& argument, engine::SourcePlace caller = engine::SourcePlace::here())
            : value(argument), where(caller) {}
        LogArg value;
        engine::SourcePlace where;
    };

    // A tag followed by the values, or one value under "_global". Misuse throws
    // engine::ProgrammingError at the caller's location.
    template <class... V>
    void error(Located first, const V&... values) const { write(LEVELS::ERROR, first, {LogArg(values)...}); }
    template <class... V>
    void warning(Located first, const V&... values) const { write(LEVELS::WARNING, first, {LogArg(values)...}); }
    template <class... V>
    void log(Located first, const V&... values) const { write(LEVELS::LOG, first, {LogArg(values)...}); }
    template <class... V>
    void debug(Located first, const V&... values) const { write(LEVELS::DEBUG, first, {LogArg(values)...}); }
    template <class... V>
    void dump(Located first, const V&... values) const { write(LEVELS::DUMP, first, {LogArg(values)...}); }
    /// Calls without any argument are misuse: they throw "Invalid arguments provided".
    [[noreturn]] void error(engine::SourcePlace caller = engine::SourcePlace::here()) const;
    [[noreturn]] void warning(engine::SourcePlace caller = engine::SourcePlace::here()) const;
    [[noreturn]] void log(engine::SourcePlace caller = engine::SourcePlace::here()) const;
    [[noreturn]] void debug(engine::SourcePlace caller = engine::SourcePlace::here()) const;
    [[noreturn]] void dump(engine::SourcePlace caller = engine::SourcePlace::here()) const;

    /// `level` one of LEVELS; `variant` absent (global), a tag, or true to also drop every tag's level.
    void setLogLevel(const LogArg& level, const LogArg& variant = {},
                     engine::SourcePlace caller = engine::SourcePlace::here());
    /// Prints "Current LOG LEVELS:" and one line per entry of the level table, in one write.
    void printLogLevels() const;
    /// Whether source names are shortened (simulator on Windows, debug device) and the SDK folder.
    void configureSourceNames(bool shorten, std::string sdkFolderName);

private:
    void write(int level, const Located& first, std::initializer_list<LogArg> values) const;
    int levelOf(std::string_view tag) const;

    Sink sink_;
    int globalLevel_ = LEVELS::LOG;
    std::map<std::string, int, std::less<>> tagLevels_;  // printed as "user_" + tag
    bool shortenSourceNames_ = false;
    std::string sdkFolderName_;
};

}  // namespace app

// Why it is shaped this way
// -------------------------
// Callers pass plain C++ values in any mix, like the dynamically typed calls the app
// was designed around. The first parameter is a `Located` so that its default
// argument records the caller's source location at the call site; the rest are
// views (`LogArg`) built in the caller's full expression, so texts and tables are
// read in place and a filtered call copies nothing. `LogTable` exists for data that
// refers to itself, which a JSON value cannot; its dump marks a table that is
// already being dumped higher up ("[self] => table: 0x... *recursion*") instead of
// descending again. A cycle of LogTables keeps itself alive, as shared pointers do;
// setting the entry to an absent value breaks it. A JSON object dumps in its own
// (sorted) key order, an array with the keys 1, 2, ... The app holds the one
// instance in its global state as `LOGGER`.
//
//     app::Logger LOGGER;
//     LOGGER.setLogLevel(app::LEVELS::DUMP, "Ads");
//     LOGGER.debug("App", "Market:", market);          // /DEBUG: [App] Market: google  (...)
//     LOGGER.dump("Ads", "Config:", nlohmann::json{{"interval", 90}});
//     LOGGER.log("hello");                             // /LOG:   [_global] hello  (...)
