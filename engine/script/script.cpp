/*
 * Turns script text into a list of commands, each kept with the number of its line. The file
 * reader passes the whole text to the parser, which cuts comments, splits each line into words and
 * gives them to a fresh line parser. That one checks the number of arguments, then their values,
 * and only then fills in the command. The first bad line ends the work: the result then holds an
 * error and no commands. Lines are judged one by one, so an "up" without an earlier "down" is
 * accepted here.
 */
#include "engine/script/script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/core/numbers.h"
#include "engine/input/keys.h"

namespace engine::script {
namespace {

// Any run of whitespace separates words, so the carriage return of a Windows line ending vanishes
// too. There is no quoting: a file name with a space counts as two arguments.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

enum class Number { Good, NotANumber, OutOfRange };

// `out` is meaningful only with Good. 1e39 fits a double but not a float (about 3.4e38 at most),
// so it gives OutOfRange.
Number number(const std::string& text, double& out) {
    // "inf" and "nan" are not numbers to readNumber; a wait of either would never end.
    NumberRead read = readNumber(text);
    // Tested before the general case, which would report an overflow as "not a number".
    if (read.problem == NumberProblem::OutOfRange) return Number::OutOfRange;
    if (read.problem) return Number::NotANumber;
    out = read.value;
    // Coordinates become floats (and Box2D's), and a wait beyond that range never ends.
    if (std::fabs(out) > std::numeric_limits<float>::max()) return Number::OutOfRange;
    return Number::Good;
}

// "down" … "cancel" for the first finger, "down2" … "cancel2" for the second.
std::optional<TouchPhase> touchPhase(const std::string& command) {
    std::string base = command;
    // Only one '2' is dropped: "down2" becomes "down", while "down22" becomes "down2" and matches
    // nothing.
    if (!base.empty() && base.back() == '2') base.pop_back();
    if (base == "down") return TouchPhase::Began;
    if (base == "move") return TouchPhase::Moved;
    if (base == "up") return TouchPhase::Ended;
    if (base == "cancel") return TouchPhase::Cancelled;
    return std::nullopt;
}

// Parses the words of one line. It only refers to `w`, which must outlive it and hold at least the
// command word. Every check that returns false has set `error` first.
struct LineParser {
    const std::vector<std::string>& w;
    std::string error;

    // Must pass before num() or point() runs, since they index `w` unchecked. The command word is
    // not counted: "drag 0 0 50 80 300" has six words and five arguments.
    bool arity(std::size_t n) {
        if (w.size() - 1 == n) return true;
        error = "'" + w[0] + "' takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", got " +
                std::to_string(w.size() - 1);
        return false;
    }
    bool num(std::size_t i, double& out, bool nonNegative = false) {
        switch (number(w[i], out)) {
            case Number::Good: break;
            case Number::NotANumber: error = "'" + w[i] + "' is not a number"; return false;
            case Number::OutOfRange: error = "'" + w[i] + "' is out of range"; return false;
        }
        // Positions and times become floats further on; beyond their range they turn
        // into infinities that physics asserts on and waits that never end.
        if (std::fabs(out) > std::numeric_limits<float>::max()) {
            error = "'" + w[i] + "' is out of range";
            return false;
        }
        if (nonNegative && out < 0) {
            error = "'" + w[i] + "' must not be negative";
            return false;
        }
        return true;
    }
    // Takes words i and i + 1; `out` stays untouched unless both are good.
    bool point(std::size_t i, Vec2& out) {
        double x, y;
        if (!num(i, x) || !num(i + 1, y)) return false;
        out = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }

    bool parse(Command& out) {
        const std::string& c = w[0];
        if (c == "wait") {
            double ms;
            if (!arity(1) || !num(1, ms, true)) return false;
            out = Wait{ms};
        } else if (auto phase = touchPhase(c)) {
            Vec2 at;
            if (!arity(2) || !point(1, at)) return false;
            // The suffix that touchPhase() ignored picks the finger here: "move2 10 20" is a Moved
            // of finger 1 at (10, 20).
            out = Touch{*phase, at, c.back() == '2' ? 1 : 0};
        } else if (c == "tap") {
            Vec2 at;
            if (!arity(2) || !point(1, at)) return false;
            out = Tap{at};
        } else if (c == "drag") {
            Vec2 from, to;
            double ms;
            if (!arity(5) || !point(1, from) || !point(3, to) || !num(5, ms, true)) return false;
            out = Drag{from, to, ms};
        } else if (c == "pinch") {
            Vec2 centre;
            double from, to, ms;
            if (!arity(5) || !point(1, centre) || !num(3, from, true) || !num(4, to, true) || !num(5, ms, true)) {
                return false;
            }
            // The fingers lie half the distance either side of the centre: that too
            // must stay a float.
            const double reach = std::fabs(centre.x) + std::max(from, to) / 2;
            // Each value can pass num() and the sum still fail: centre x 3e38 with distances 1e38
            // and 2e38 reaches 4e38. The sum is a double, so it cannot overflow itself.
            if (reach > std::numeric_limits<float>::max()) {
                error = "the fingers of '" + w[0] + "' go out of range";
                return false;
            }
            out = Pinch{centre, from, to, ms};
        } else if (c == "wheel") {
            Vec2 at;
            double steps;
            if (!arity(3) || !point(1, at) || !num(3, steps)) return false;
            out = Wheel{at, steps};
        } else if (c == "key" || c == "keydown" || c == "keyup") {
            if (!arity(1)) return false;
            // Checked while parsing, so a misspelt key stops the script before its first step.
            if (!isKeyName(w[1])) {
                error = "unknown key '" + w[1] + "'";
                return false;
            }
            if (c == "key") out = KeyPress{w[1]};
            else out = Key{c == "keydown" ? KeyPhase::Down : KeyPhase::Up, w[1]};
        } else if (c == "suspend" || c == "resume" || c == "exit") {
            if (!arity(0)) return false;
            out = System{c == "suspend"  ? SystemEvent::Suspend
                         : c == "resume" ? SystemEvent::Resume
                                         : SystemEvent::Exit};
        } else if (c == "screenshot" || c == "state") {
            if (!arity(1)) return false;
            if (c == "screenshot") out = Screenshot{w[1]};
            else out = State{w[1]};
        } else if (c == "quit") {
            if (!arity(0)) return false;
            out = Quit{};
        } else {
            error = "unknown command '" + c + "'";
            return false;
        }
        return true;
    }
};

}  // namespace

// `name` serves only the messages, as in "demo.txt:3: 'tap' takes 2 arguments, got 1". A text of
// blanks and comments gives no lines and no error.
ParseResult parse(const std::string& text, const std::string& name) {
    ParseResult result;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so the numbers match the file.
        ++number;
        // A '#' starts a comment even inside a word: "screenshot a#1.png" is left with "a" as its
        // file.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto w = words(line);
        if (w.empty()) continue;
        LineParser parser{w, {}};
        Command command;
        if (!parser.parse(command)) {
            // Drops the good lines before the bad one, so half a script is never returned.
            result.lines.clear();
            result.error = name + ":" + std::to_string(number) + ": " + parser.error;
            return result;
        }
        result.lines.push_back({number, std::move(command)});
    }
    return result;
}

ParseResult parseFile(const std::filesystem::path& file) {
    // Takes the error code by value, read before building the message can change errno.
    auto cannotRead = [&](int error) {
        return ParseResult{{}, file.string() + ": cannot read the script: " + std::strerror(error)};
    };
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) return cannotRead(errno);
    std::string text;
    // A read of zero bytes ends the loop at the end of the file and on failure alike; ferror()
    // tells them apart.
    char chunk[4096];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, in.get())) text.append(chunk, got);
    // A folder opens on Linux but fails at the first read (EISDIR).
    if (std::ferror(in.get())) return cannotRead(errno);
    return parse(text, file.string());
}

}  // namespace engine::script
