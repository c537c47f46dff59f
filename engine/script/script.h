#pragma once
// Automation scripts: one command a line, "#" starts a comment, coordinates in
// content units. A script is parsed whole before it runs, so a bad line stops the
// run before anything happens.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/types.h"
#include "engine/input/phases.h"
#include "engine/sys/system_events.h"

namespace engine::script {

struct Wait { double ms; };
/// "down", "move", "up", "cancel": one touch phase of the first finger (touch 0);
/// "down2", "move2", "up2", "cancel2": of a second finger (touch 1).
struct Touch { TouchPhase phase; Vec2 at; int finger = 0; };
struct Tap { Vec2 at; };
struct Drag { Vec2 from, to; double ms; };
/// "pinch X Y D1 D2 MS": touches 0 and 1 go down level with each other, centred on
/// `centre` and `from` apart, move every frame until they are `to` apart after MS,
/// and lift. Distances in content units.
struct Pinch { Vec2 centre; double from, to, ms; };
/// "wheel X Y STEPS": the mouse wheel turned STEPS notches (positive away from the
/// user) with the cursor at X, Y.
struct Wheel { Vec2 at; double steps; };
/// "key": down, then up, in the same frame.
struct KeyPress { std::string name; };
/// "keydown", "keyup": one key phase.
struct Key { KeyPhase phase; std::string name; };
/// "suspend", "resume", "exit" (never Start: the engine raises that itself).
struct System { SystemEvent event; };
struct Screenshot { std::filesystem::path file; };
struct State { std::filesystem::path file; };
struct Quit {};

using Command = std::variant<Wait, Touch, Tap, Drag, Pinch, Wheel, KeyPress, Key, System, Screenshot, State, Quit>;

struct Line {
    int number;  ///< 1-based line in the file
    Command command;
};

struct ParseResult {
    std::vector<Line> lines;
    std::string error;  ///< "file:line: message" when the script does not parse
    bool ok() const { return error.empty(); }
};

/// `name` is used in error messages; relative paths in commands stay as written.
ParseResult parse(const std::string& text, const std::string& name);
ParseResult parseFile(const std::filesystem::path& file);

}  // namespace engine::script
