// What the scenario drivers share: a work folder per test, the real binary run in it
// with its console caught in a file, files read whole, script templates filled in,
// and objects found by name in a state dump. Each driver's target defines
// APP_BINARY (the app's path) and SCENARIO_WORK_DIR (where work folders go).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

namespace scenario {

/// The whole file, or "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// "x y", as script commands take a point.
template <class Point>
std::string text(const Point& p) {
    std::ostringstream out;
    out << p.x << ' ' << p.y;
    return out.str();
}

/// An empty folder under SCENARIO_WORK_DIR named after the running test ('/' of a
/// parameterised name made '_'); `perProcess` adds this process's id, so that two
/// runs of one test at once do not clear each other's folder.
inline std::filesystem::path freshWorkFolder(bool perProcess = false) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    if (perProcess) name += "-" + std::to_string(::getpid());
    std::filesystem::path work = std::filesystem::path(SCENARIO_WORK_DIR) / name;
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    return work;
}

/// The template's text with every placeholder replaced by its value, again and again
/// until none changes (a value may hold placeholders itself). Whatever '@' is left
/// marks a placeholder nobody filled.
inline std::string fillTemplate(const std::filesystem::path& file, const std::map<std::string, std::string>& values) {
    std::string script = readFile(file);
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [key, value] : values) {
            for (std::size_t at; (at = script.find(key)) != std::string::npos; changed = true) {
                script.replace(at, key.size(), value);
            }
        }
    }
    return script;
}

/// Runs the app in `work` with `arguments`, console to `work / output`; `prefix` goes
/// before the binary on the shell line (an `env ...` for its environment). The shell's status.
inline int runApp(const std::filesystem::path& work, const std::string& arguments, const std::string& output,
                  const std::string& prefix = "") {
    std::string command = "cd '" + work.string() + "' && " + prefix + "'" APP_BINARY "' " + arguments + " > " +
                          output + " 2>&1";
    return std::system(command.c_str());
}

/// The first object named `name` in a display tree (an object or an array of them), or null.
inline const nlohmann::json* find(const nlohmann::json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) return &node;
    const nlohmann::json* children = node.is_array() ? &node : nullptr;
    if (node.is_object() && node.contains("children")) children = &node["children"];
    if (children && children->is_array()) {
        for (const nlohmann::json& c : *children) {
            if (const nlohmann::json* hit = find(c, name)) return hit;
        }
    }
    return nullptr;
}

/// The object named `name` in a state dump's display; throws when there is none.
inline const nlohmann::json& object(const nlohmann::json& dump, const std::string& name) {
    const nlohmann::json* o = find(dump["display"], name);
    if (!o) throw std::runtime_error("no object named " + name + " in the state dump");
    return *o;
}

}  // namespace scenario

// Why: four drivers grew the same few helpers; they differ only in which folders and
// arguments they pass, which stays in each driver.
//
//     work = scenario::freshWorkFolder();
//     std::string script = scenario::fillTemplate(dir / "x.script.in", {{"@HOME@", "24 24"}});
//     ASSERT_EQ(scenario::runApp(work, "--headless --script x.script", "output.txt"), 0);
