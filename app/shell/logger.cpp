#include "app/shell/logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/errors.h"
#include "engine/core/numbers.h"

namespace app {
namespace {

constexpr std::string_view kGlobalTag = "_global";
constexpr std::string_view kTagKeyPrefix = "user_";
constexpr std::array<std::string_view, 5> kLevelNames = {"error", "warning", "log", "debug", "dump"};

// Errors and warnings are framed: appendPrefix puts the rule above the message and appendSuffix
// repeats it below.
const std::string kErrorRule = "/ERR:   " + std::string(47, '*');
const std::string kWarningRule = "/WARN:  " + std::string(47, '-');

// Levels arrive as doubles, so 2 passes while 2.5, 5 and NaN fail. The cast in setLogLevel and the
// index into kLevelNames rely on this range.
bool isLevelNumber(double number) {
    return number >= LEVELS::ERROR && number <= LEVELS::DUMP && number == std::trunc(number);
}

void appendPrefix(std::string& out, int level) {
    switch (level) {
        case LEVELS::ERROR: out.append(kErrorRule).append("\n/ERR:   "); break;
        case LEVELS::WARNING: out.append(kWarningRule).append("\n/WARN:  "); break;
        case LEVELS::LOG: out.append("/LOG:   "); break;
        case LEVELS::DEBUG: out.append("/DEBUG: "); break;
        default: out.append("/DUMP: "); break;
    }
}

// The line feed goes before the rule, not after it; write ends the text with its own.
void appendSuffix(std::string& out, int level) {
    switch (level) {
        case LEVELS::ERROR: out.append("\n").append(kErrorRule); break;
        case LEVELS::WARNING: out.append("\n").append(kWarningRule); break;
        default: break;
    }
}

// Integral values print without a decimal point, as the app's log lines always have;
// the rest in the shortest form that reads back as the same double.
std::string numberText(double number) {
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
        if (number == 0) return std::signbit(number) ? "-0" : "0";
        return std::to_string(static_cast<long long>(number));
    }
    return engine::shortestNumberText(number);
}

// Used for texts inside tables; a text passed directly to a log call is printed bare. The escapes
// keep an entry on one line, and other control characters pass through unchanged.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    out += '"';
    return out;
}

// A table's identity is its address: stable for as long as the table lives.
const void* identityOf(const LogArg& table) {
    // Copies of a LogTable share this vector but are separate objects. Comparing the addresses of
    // the objects would miss a table that holds a copy of itself.
    if (table.kind() == LogArg::Kind::Table) return &table.table().entries();
    return &table.json();
}

std::string identityText(const LogArg& table) {
    std::array<char, 40> buffer{};
    // A negative result means the formatting failed; it is clamped to 0 so that it cannot become a
    // huge length.
    int length = std::snprintf(buffer.data(), buffer.size(), "table: %p", identityOf(table));
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// Dumps nested tables; `path` holds the LogTables being dumped above the current
// entry, so one that holds itself or an ancestor is marked instead of entered.
class TableDump {
public:
    explicit TableDump(std::string& out) : out_(out) {}

    void entries(const LogArg& table, const std::string& indent) {
        if (table.kind() == LogArg::Kind::Table) {
            // Pushed before its entries are visited, so that a direct self-reference is found, and
            // popped afterwards, so that a table appearing twice side by side is dumped in full
            // both times. JSON values skip the path because a JSON tree cannot contain itself.
            path_.push_back(identityOf(table));
            for (const LogTable::Entry& e : table.table().entries()) entry(e.key, e.value.arg(), indent);
            path_.pop_back();
        } else if (table.json().is_array()) {
            std::size_t position = 1;
            for (const nlohmann::json& element : table.json()) entry(std::to_string(position++), LogArg(element), indent);
        } else {
            for (const auto& [key, element] : table.json().items()) entry(key, LogArg(element), indent);
        }
    }

private:
    void entry(std::string_view key, const LogArg& value, const std::string& indent) {
        out_.append(indent).append("[").append(key).append("] => ");
        switch (value.kind()) {
            // Reached through a JSON null; LogTable::set removes an entry rather than store an
            // absent value.
            case LogArg::Kind::Absent: out_.append("(nil) nil\n"); return;
            case LogArg::Kind::Text: out_.append("(string) ").append(quoted(value.text())).append("\n"); return;
            case LogArg::Kind::Number: out_.append("(number) ").append(numberText(value.number())).append("\n"); return;
            case LogArg::Kind::Boolean: out_.append("(boolean) ").append(value.boolean() ? "true" : "false").append("\n"); return;
            case LogArg::Kind::Json:
            case LogArg::Kind::Table: break;
        }
        out_.append(identityText(value));
        if (std::find(path_.begin(), path_.end(), identityOf(value)) != path_.end()) {
            out_.append(" *recursion*\n");
            return;
        }
        out_.append(" {\n");
        // Children are indented by the key's length plus 4: below an indent of 4, the key "ads"
        // puts its entries at column 4 + 3 + 4 = 11. The closing brace returns to the parent's
        // indent.
        entries(value, indent + std::string(key.size() + 4, ' '));
        out_.append(indent).append("}\n");
    }

    std::string& out_;
    std::vector<const void*> path_;
};

// A scalar is followed by a space, which separates it from the next value or from the source
// location. A table ends with a line feed instead, so whatever follows starts on a new line.
// Absent adds nothing, not even the space.
void appendValue(std::string& out, const LogArg& value) {
    switch (value.kind()) {
        case LogArg::Kind::Absent: return;
        case LogArg::Kind::Text: out.append(value.text()); break;
        case LogArg::Kind::Number: out.append(numberText(value.number())); break;
        case LogArg::Kind::Boolean: out.append(value.boolean() ? "true" : "false"); break;
        case LogArg::Kind::Json:
        case LogArg::Kind::Table:
            out.append(" ").append(identityText(value)).append(" {\n");
            TableDump(out).entries(value, "    ");
            out.append("}\n");
            return;
    }
    out.append(" ");
}

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Objects and arrays stay views of the caller's JSON, while scalars are unpacked, so a JSON string
// prints just like a plain text.
LogArg LogArg::fromJson(const nlohmann::json& json) {
    LogArg arg;
    if (json.is_structured()) {
        arg.kind_ = Kind::Json;
        arg.json_ = &json;
    } else if (json.is_string()) {
        arg.kind_ = Kind::Text;
        // get_ref refers to the string inside the JSON value; get would return a temporary and
        // leave the view dangling.
        arg.text_ = json.get_ref<const std::string&>();
    } else if (json.is_boolean()) {
        arg.kind_ = Kind::Boolean;
        arg.boolean_ = json.get<bool>();
    } else if (json.is_number()) {
        arg.kind_ = Kind::Number;
        arg.number_ = json.get<double>();
    }
    return arg;  // null (and binary data) count as absent
}

// Texts and JSON are copied in full, but copying a LogTable copies its shared pointer. That is how
// an entry can refer back to the table that holds it.
LogValue::LogValue(std::in_place_t, const LogArg& value) {
    switch (value.kind()) {
        case LogArg::Kind::Absent: break;
        case LogArg::Kind::Text: value_ = std::string(value.text()); break;
        case LogArg::Kind::Number: value_ = value.number(); break;
        case LogArg::Kind::Boolean: value_ = value.boolean(); break;
        case LogArg::Kind::Json: value_ = value.json(); break;
        case LogArg::Kind::Table: value_ = value.table(); break;
    }
}

// The result points into value_, so it must not outlive this LogValue or be used after the value
// is reassigned.
LogArg LogValue::arg() const {
    return std::visit(
        [](const auto& held) -> LogArg {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
                return LogArg();
            } else {
                return LogArg(held);
            }
        },
        value_);
}

// The vector is allocated at once, so that a copy taken while the table is empty still sees
// entries set later.
LogTable::LogTable() : entries_(std::make_shared<std::vector<Entry>>()) {}

// Overwriting a key keeps its position, whereas removing it and setting it again moves it to the
// end. Adding or erasing may invalidate references obtained from entries().
void LogTable::set(std::string key, LogValue value) {
    auto found = std::find_if(entries_->begin(), entries_->end(), [&](const Entry& e) { return e.key == key; });
    if (value.arg().kind() == LogArg::Kind::Absent) {
        if (found != entries_->end()) entries_->erase(found);
    } else if (found != entries_->end()) {
        found->value = std::move(value);
    } else {
        entries_->push_back({std::move(key), std::move(value)});
    }
}

std::string_view plainFunctionName(std::string_view signature) {
    // GCC appends the template arguments in this form. They are cut first because their text would
    // hide the closing parenthesis of the parameter list.
    if (auto with = signature.find(" [with "); with != std::string_view::npos) signature = signature.substr(0, with);
    // Only a trailing parameter list is cut: "f()::<lambda()>" names a lambda, not a call.
    std::size_t end = signature.size();
    auto close = signature.rfind(')');
    // Qualifiers such as " const" or " &" may follow the parameter list. In "f()::<lambda()>" the
    // last parenthesis is followed by '>', so nothing is cut.
    if (close != std::string_view::npos &&
        signature.find_first_not_of("abcdefghijklmnopqrstuvwxyz &", close + 1) == std::string_view::npos) {
        // Walks back to the matching parenthesis, so in "f(void (*)(int))" the cut falls right
        // after "f". If none matches, the loop stops at index 0 before the unsigned position can
        // wrap, and end stays at the full length.
        for (int depth = 0;; --close) {
            if (signature[close] == ')') ++depth;
            if (signature[close] == '(' && --depth == 0) {
                end = close;
                break;
            }
            if (close == 0) break;
        }
    }
    // The name starts after the space that ends the return type, outside brackets.
    std::size_t start = end;
    // Read from the right, closing brackets raise the depth and opening ones lower it. In "void
    // Box<unsigned int>::put" the space inside the brackets is at depth 1 and is passed over,
    // giving "Box<unsigned int>::put". Without a return type, start runs down to 0.
    for (int depth = 0; start > 0; --start) {
        char c = signature[start - 1];
        if (c == ')' || c == '>') ++depth;
        if (c == '(' || c == '<') --depth;
        if (c == ' ' && depth == 0) break;
    }
    return signature.substr(start, end - start);
}

std::string_view shortSourceName(std::string_view path, std::string_view sdkFolderName) {
    constexpr std::string_view builds = "builds\\";
    // "C:\builds\a1b2\src\main.cpp" becomes "src\main.cpp". A folder such as "my-app" after
    // "builds\" is not purely letters and digits, so the search goes on to a later "builds\".
    for (auto at = path.find(builds); at != std::string_view::npos; at = path.find(builds, at + 1)) {
        std::size_t runStart = at + builds.size();
        std::size_t runEnd = runStart;
        while (runEnd < path.size() && isLetterOrDigit(path[runEnd])) ++runEnd;
        if (runEnd > runStart && runEnd < path.size() && path[runEnd] == '\\') return path.substr(runEnd + 1);
    }
    // An empty name would leave a lone backslash to search for and cut the path at its first
    // folder.
    if (!sdkFolderName.empty()) {
        std::string folder = std::string(sdkFolderName) + "\\";
        if (auto at = path.find(folder); at != std::string_view::npos) return path.substr(at + folder.size());
    }
    return path;
}

void Logger::writeToConsole(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

Logger::Logger(Sink sink) : sink_(std::move(sink)) {}

void Logger::write(int level, const Located& first, std::initializer_list<LogArg> values) const {
    const LogArg* message = values.begin();
    std::size_t count = values.size();
    std::string_view tag = kGlobalTag;
    if (count == 0 || message[0].kind() == LogArg::Kind::Absent) {
        message = &first.value;
        count = 1;
    } else if (first.value.kind() == LogArg::Kind::Text) {
        tag = first.value.text();
    } else if (first.value.kind() != LogArg::Kind::Absent) {
        throw engine::ProgrammingError("Invalid tag specified", first.where);
    }
    if (level > levelOf(tag)) return;

    std::string out;
    appendPrefix(out, level);
    out.append("[").append(tag).append("] ");
    for (std::size_t i = 0; i < count && message[i].kind() != LogArg::Kind::Absent; ++i) appendValue(out, message[i]);

    std::string_view source = first.where.fileName();
    if (shortenSourceNames_) source = shortSourceName(source, sdkFolderName_);
    std::string_view function = plainFunctionName(first.where.functionName());
    out.append(" (").append(source).append(":").append(function.empty() ? "???" : function).append(":");
    out.append(std::to_string(first.where.line())).append(")");
    appendSuffix(out, level);
    out.append("\n");
    sink_(out);
}

// A tag without a level of its own follows the global one. The map's transparent comparison looks
// up the view without building a string.
int Logger::levelOf(std::string_view tag) const {
    if (tagLevels_.empty()) return globalLevel_;
    auto found = tagLevels_.find(tag);
    return found == tagLevels_.end() ? globalLevel_ : found->second;
}

void Logger::error(engine::SourcePlace caller) const { throw engine::ProgrammingError("Invalid arguments provided", caller); }
void Logger::warning(engine::SourcePlace caller) const { throw engine::ProgrammingError("Invalid arguments provided", caller); }
void Logger::log(engine::SourcePlace caller) const { throw engine::ProgrammingError("Invalid arguments provided", caller); }
void Logger::debug(engine::SourcePlace caller) const { throw engine::ProgrammingError("Invalid arguments provided", caller); }
void Logger::dump(engine::SourcePlace caller) const { throw engine::ProgrammingError("Invalid arguments provided", caller); }

void Logger::setLogLevel(const LogArg& level, const LogArg& variant, engine::SourcePlace caller) {
    if (level.kind() != LogArg::Kind::Number) throw engine::ProgrammingError("Invalid log level", caller);
    const bool isTag = variant.kind() == LogArg::Kind::Text;
    const bool isSwitch = variant.kind() == LogArg::Kind::Boolean;
    if (!isTag && !isSwitch && variant.kind() != LogArg::Kind::Absent) {
        throw engine::ProgrammingError("Invalid type for tag / global", caller);
    }
    if (!isLevelNumber(level.number())) throw engine::ProgrammingError("Invalid log level", caller);

    const int value = static_cast<int>(level.number());
    if (isTag) {
        tagLevels_.insert_or_assign(std::string(variant.text()), value);
    } else {
        globalLevel_ = value;
    }
    if (isSwitch && variant.boolean()) tagLevels_.clear();
}

// Goes to the sink whatever the levels are. Tags come in the map's sorted order, after the global
// line.
void Logger::printLogLevels() const {
    std::string out = "Current LOG LEVELS:\n";
    auto line = [&](std::string_view prefix, std::string_view key, int level) {
        out.append("\tcategory: ").append(prefix).append(key).append(" level: ");
        out.append(kLevelNames[static_cast<std::size_t>(level)]).append("\n");
    };
    line("", kGlobalTag, globalLevel_);
    for (const auto& [tag, level] : tagLevels_) line(kTagKeyPrefix, tag, level);
    sink_(out);
}

void Logger::configureSourceNames(bool shorten, std::string sdkFolderName) {
    shortenSourceNames_ = shorten;
    sdkFolderName_ = std::move(sdkFolderName);
}

}  // namespace app
