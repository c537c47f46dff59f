/*
 * Turns the command line into a LaunchOptions value, or into a message naming the option that was
 * wrong. The parser walks the arguments once, looks each option name up in a static table and
 * hands the value to that entry's handler, which checks it and writes one field. Handlers report
 * trouble by returning text instead of throwing, and the first complaint ends the parse, so a
 * caller gets either complete options or a failure. The handlers hold the per-option rules, while
 * the parser itself only decides where a value comes from. The usage text is written by hand,
 * apart from the table, so a new option has to be added to both.
 */
#include "engine/sys/launch_options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/numbers.h"

namespace engine {
namespace {

// Inclusive upper bound for each side of --screen; setScreen also prints it in its complaint, so
// the check and the message stay in step.
constexpr int kMaxScreenSide = 16384;

/// What a value handler answers: empty when the value was taken, else the complaint.
using Complaint = std::optional<std::string>;

// One table row. Whether valueName is empty decides how the parser treats the option: a flag
// refuses an inline value and is applied with an empty view, while any other option must get a
// value. The same text is shown when the value is missing, as in "--script needs a value: --script
// FILE".
struct Option {
    std::string_view name;
    std::string_view valueName;  ///< empty for flags
    std::function<Complaint(LaunchOptions&, std::string_view value)> apply;
};

// Complaints are sentence tails without the option name, because parseLaunchOptions puts it in
// front: "--model" plus this one reads "--model needs a non-empty value".
Complaint needsNonEmpty(std::string_view value) {
    if (value.empty()) return "needs a non-empty value";
    return std::nullopt;
}

// Accepts the text only if from_chars consumes all of it: "640" gives 640, while "640px", " 640",
// "+640" and empty text give nothing, as does a number too large for int. A minus sign does parse,
// so callers must check the range themselves.
std::optional<int> parseWhole(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Only tells number from non-number; the sign and range checks belong to the callers, setNow and
// setSafeArea.
std::optional<double> parseNumber(std::string_view text) {
    NumberRead read = readNumber(text);
    if (read.problem) return std::nullopt;
    return read.value;
}

// Keeps empty parts, so the result has one part more than there are separators: "1136x640" gives
// two, "x640" gives an empty part and "640", and empty text gives one empty part. Callers rely on
// the count to reject values with too few or too many parts. The parts are views into `text` and
// must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::string quoted(std::string_view value) { return "'" + std::string(value) + "'"; }

// Stores the path as given, without looking at the disk. A refused value leaves the field as it
// was.
Complaint setPath(std::optional<std::filesystem::path>& field, std::string_view value) {
    if (auto complaint = needsNonEmpty(value)) return complaint;
    field = std::filesystem::path(value);
    return std::nullopt;
}

Complaint setText(std::optional<std::string>& field, std::string_view value) {
    if (auto complaint = needsNonEmpty(value)) return complaint;
    field = std::string(value);
    return std::nullopt;
}

// Both sides must parse and lie within 1 to kMaxScreenSide before the shape is judged, so "0x640"
// gets the general complaint and "640x1136" the portrait one, which suggests "1136x640". A square
// size passes.
Complaint setScreen(LaunchOptions& options, std::string_view value) {
    auto parts = split(value, 'x');
    if (parts.size() == 2) {
        auto width = parseWhole(parts[0]);
        auto height = parseWhole(parts[1]);
        if (width && height && *width > 0 && *height > 0 && *width <= kMaxScreenSide && *height <= kMaxScreenSide) {
            // A portrait size would stretch every landscape screen out of shape.
            if (*width < *height) {
                return quoted(value) + " is portrait; the screen is landscape only (width at least the height, e.g. " +
                       std::to_string(*height) + "x" + std::to_string(*width) + ")";
            }
            options.screen = {*width, *height};
            return std::nullopt;
        }
    }
    return "expects WxH in pixels, each from 1 to " + std::to_string(kMaxScreenSide) + " (e.g. 1136x640), got " +
           quoted(value);
}

// The lower and upper limits have separate complaints, so a well-formed but too distant time is
// not reported as a malformed number. The cast only drops the fraction when the limit is printed.
Complaint setNow(LaunchOptions& options, std::string_view value) {
    auto seconds = parseNumber(value);
    if (!seconds || *seconds < 0) return "expects seconds since the epoch (e.g. 1700000000.5), got " + quoted(value);
    if (*seconds > Clock::kMaxEpochSeconds) {
        return quoted(value) + " is beyond the clock's range (at most " +
               std::to_string(static_cast<std::int64_t>(Clock::kMaxEpochSeconds)) + ", the end of the year 9999)";
    }
    options.nowEpochSeconds = *seconds;
    return std::nullopt;
}

// The order is that of SafeArea's fields: "0,44,21,44" gives top 0, left 44, bottom 21, right 44.
// The insets are gathered in a local array first, so a bad third number does not leave the first
// two in the options.
Complaint setSafeArea(LaunchOptions& options, std::string_view value) {
    auto parts = split(value, ',');
    if (parts.size() == 4) {
        std::array<float, 4> insets{};
        bool good = true;
        for (std::size_t i = 0; i < 4 && good; ++i) {
            auto inset = parseNumber(parts[i]);
            good = inset && *inset >= 0;
            if (good) insets[i] = static_cast<float>(*inset);
        }
        if (good) {
            options.safeArea = {insets[0], insets[1], insets[2], insets[3]};
            return std::nullopt;
        }
    }
    return "expects four insets T,L,B,R in content units, none negative (e.g. 0,44,21,44), got " + quoted(value);
}

Complaint setLocale(LaunchOptions& options, std::string_view value) {
    if (!isLocaleIdentifier(value)) return "expects a locale identifier such as de_AT, got " + quoted(value);
    options.locale = std::string(value);
    return std::nullopt;
}

Complaint setBuild(LaunchOptions& options, std::string_view value) {
    // The empty test has to come first, since front() and back() are undefined on an empty view.
    bool digitsAndDots = !value.empty() && value.front() != '.' && value.back() != '.' &&
                         value.find_first_not_of("0123456789.") == std::string_view::npos;
    if (!digitsAndDots) return "expects a build number such as 3326 or 2018.3326, got " + quoted(value);
    options.build = std::string(value);
    return std::nullopt;
}

// Matches through the name() overload of the enum, so the spelling there is exactly what the
// command line accepts, case included. The array sets which values are allowed and their order in
// the complaint.
template <class E, std::size_t N>
Complaint setChoice(E& field, std::string_view value, const std::array<E, N>& choices) {
    for (E choice : choices) {
        if (name(choice) == value) {
            field = choice;
            return std::nullopt;
        }
    }
    std::string allowed;
    for (E choice : choices) allowed += (allowed.empty() ? "" : ", ") + std::string(name(choice));
    return "expects one of " + allowed + ", got " + quoted(value);
}

const std::vector<Option>& optionTable() {
    using O = LaunchOptions;
    using V = std::string_view;
    // Built on the first call and kept for the whole run, never changed afterwards; the pointers
    // findOption returns stay valid for that reason. Rows that write the same field, such as
    // --simulator and --device, override each other, and the last one given wins.
    static const std::vector<Option> table = {
        {"--headless", "", [](O& o, V) -> Complaint { o.mode = RunMode::Headless; return std::nullopt; }},
        {"--script", "FILE", [](O& o, V v) { return setPath(o.script, v); }},
        {"--start-scene", "NAME", [](O& o, V v) { return setText(o.startScene, v); }},
        {"--resources", "DIR", [](O& o, V v) { return setPath(o.resources, v); }},
        {"--documents", "DIR", [](O& o, V v) { return setPath(o.documents, v); }},
        {"--cache", "DIR", [](O& o, V v) { return setPath(o.cache, v); }},
        {"--temp", "DIR", [](O& o, V v) { return setPath(o.temporary, v); }},
        {"--settings", "FILE", [](O& o, V v) { return setPath(o.settingsFile, v); }},
        {"--screen", "WxH", setScreen},
        {"--now", "EPOCH_SECONDS", setNow},
        {"--locale", "ID", setLocale},
        {"--market", "NAME",
         [](O& o, V v) {
             return setChoice(o.market, v,
                              std::array{Market::Google, Market::Amazon, Market::Samsung, Market::Apple, Market::None});
         }},
        {"--platform", "NAME",
         [](O& o, V v) {
             return setChoice(o.platform, v, std::array{Platform::Android, Platform::IOS, Platform::Desktop});
         }},
        {"--platform-version", "V", [](O& o, V v) { return setText(o.platformVersion, v); }},
        {"--model", "NAME", [](O& o, V v) { return setText(o.model, v); }},
        {"--device-id", "ID", [](O& o, V v) { return setText(o.deviceId, v); }},
        {"--arch", "NAME", [](O& o, V v) { return setText(o.architecture, v); }},
        {"--build", "N", setBuild},
        {"--safe-area", "T,L,B,R", setSafeArea},
        {"--simulator", "", [](O& o, V) -> Complaint { o.runAs = RunAs::Simulator; return std::nullopt; }},
        {"--device", "", [](O& o, V) -> Complaint { o.runAs = RunAs::Device; return std::nullopt; }},
        {"--help", "", [](O& o, V) -> Complaint { o.helpRequested = true; return std::nullopt; }},
    };
    return table;
}

const Option* findOption(std::string_view optionName) {
    for (const Option& option : optionTable()) {
        if (option.name == optionName) return &option;
    }
    return nullptr;
}

}  // namespace

// These spellings are also the accepted --market values, so changing one changes the command line.
// The return after the switch is reached only for a value outside the enumerators.
std::string_view name(Market market) {
    switch (market) {
        case Market::Google: return "google";
        case Market::Amazon: return "amazon";
        case Market::Samsung: return "samsung";
        case Market::Apple: return "apple";
        case Market::None: return "none";
    }
    return "none";
}

std::string_view name(Platform platform) {
    switch (platform) {
        case Platform::Android: return "android";
        case Platform::IOS: return "ios";
        case Platform::Desktop: return "desktop";
    }
    return "desktop";
}

bool isLocaleIdentifier(std::string_view text) {
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < text.size() && isLetter(text[i])) ++i;
    // `i` now counts the leading letters, the language part: "de" passes, while "d" and "engl" are
    // refused.
    if (i < 2 || i > 3) return false;
    while (i < text.size()) {
        if (text[i] != '_' && text[i] != '-') return false;
        // Steps over the separator and measures the part after it, which must be 1 to 8 characters
        // long. In "zh-Hant-TW" the parts measure 4 and 2; "de_" ends in a part of length 0 and is
        // refused.
        std::size_t start = ++i;
        while (i < text.size() && (isLetter(text[i]) || isDigit(text[i]))) ++i;
        if (i - start < 1 || i - start > 8) return false;
    }
    return true;
}

Result<LaunchOptions> parseLaunchOptions(std::span<const std::string_view> arguments) {
    LaunchOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (!argument.starts_with("--")) {
            return Failure{"unexpected argument " + quoted(argument) + " (options start with --; see --help)"};
        }
        std::string_view optionName = argument;
        std::optional<std::string_view> inlineValue;
        // Splits at the first "=" only, so "--script=a=b.txt" gives the value "a=b.txt". The
        // inline form is also the way to pass a value that itself starts with "--".
        if (auto equals = argument.find('='); equals != std::string_view::npos) {
            optionName = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        const Option* option = findOption(optionName);
        if (!option) return Failure{"unknown option " + quoted(optionName) + " (see --help)"};
        std::string_view value;
        if (option->valueName.empty()) {
            if (inlineValue) return Failure{std::string(optionName) + " takes no value"};
        } else if (inlineValue) {
            value = *inlineValue;
        } else {
            // A following option means the value was forgotten, not that it is "--x".
            if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) {
                return Failure{std::string(optionName) + " needs a value: " + std::string(optionName) + " " +
                               std::string(option->valueName)};
            }
            // Advancing `i` here consumes the value, so the loop does not take it for the next
            // option. A single dash gets this far: in "--now -5" the value is "-5", and setNow
            // refuses it.
            value = arguments[++i];
        }
        if (auto complaint = option->apply(options, value)) {
            return Failure{std::string(optionName) + " " + *complaint};
        }
    }
    return options;
}

// Starting at 1 also copes with an argc of 0, which yields an empty list and thus the defaults.
// The views point into argv, but the handlers store copies, so the result does not depend on argv
// afterwards.
Result<LaunchOptions> parseLaunchOptions(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return parseLaunchOptions(std::span<const std::string_view>(arguments));
}

// A raw string literal, so line breaks and column alignment are printed just as they stand here.
// The defaults it quotes are plain text and must be kept equal to those in LaunchOptions by hand.
std::string launchUsage(std::string_view programName) {
    std::string text = "usage: " + std::string(programName) + " [options]\n";
    text += R"(  --headless            no window, no audio device, virtual clock
  --script FILE         run an automation script, then quit
  --start-scene NAME    the scene the start event enters (default: the app's first screen)
  --resources DIR       resource folder (default: the one the build made)
  --documents DIR  --cache DIR  --temp DIR   the app's folders (defaults: per-user folders)
  --settings FILE       deployment settings (default: settings.json in the resource folder)
  --screen WxH          pixel size of the screen, landscape (default 1136x640)
  --now EPOCH_SECONDS   starting wall-clock time (fraction allowed)
  --locale ID           device locale identifier, e.g. de_AT (default: the system's)
  --market NAME         target store: google, amazon, samsung, apple, none (default google)
  --platform NAME       android, ios or desktop (default desktop)
  --platform-version V  --model NAME  --device-id ID  --arch NAME  --build N
  --safe-area T,L,B,R   safe-area insets in content units
  --simulator | --device   run as the desktop simulator (default) or as a device
  --help                this text

Script commands (one a line, "#" starts a comment, coordinates in content units;
each runs when the previous one has finished):
  wait MS                       let MS milliseconds pass
  down X Y | move X Y | up X Y | cancel X Y   one touch phase
  tap X Y                       down, one frame, up
  drag X1 Y1 X2 Y2 MS           down, a move every frame along the line for MS, up
  down2 X Y | move2 X Y | up2 X Y | cancel2 X Y   one phase of a second finger
  pinch X Y D1 D2 MS            two fingers centred on X Y, level, moving from D1
                                to D2 apart in MS, then lifted
  wheel X Y STEPS               the mouse wheel turned STEPS notches at X Y
                                (positive away from the user)
  key NAME                      key down then up: back, deleteBack, or an SDL key name
  keydown NAME | keyup NAME     one key phase
  suspend | resume | exit       the system event
  screenshot FILE               PNG of the screen as rendered (--screen pixels)
  state FILE                    JSON: scene, overlay, content size, globals, display tree
  quit                          end the run, exit code 0
A line that does not parse stops the run before it starts, naming file and line.
)";
    return text;
}

}  // namespace engine
