// The fixture of the seen and outside scenarios: a work folder per test, the binary
// run headless in it on the default screen (1136 x 640 pixels, 568 x 320 units) as a
// test device of the maker (the parental gate always asks 1 + 1), and state dumps
// read back by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenario_support.h"

namespace seen {

inline const std::vector<std::string> kCommonArguments = {
    "--headless", "--screen", "1136x640", "--documents", "documents", "--cache",     "cache",
    "--temp",     "temp",     "--now",    "1766000000",  "--device-id", "0000000000000001"};
/// The gate's answer (1 + 1) on this screen, as a script's "X Y".
inline constexpr const char* kGateAnswer = "284 145";

/// The centre of a state dump object's bounds, as a script's "X Y".
inline std::string centre(const nlohmann::json& object) {
    const nlohmann::json& b = object["bounds"];
    return std::to_string((b[0].get<double>() + b[2].get<double>()) / 2) + " " +
           std::to_string((b[1].get<double>() + b[3].get<double>()) / 2);
}

class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        work = scenario::freshWorkFolder(true);
        std::filesystem::create_directories(work / "documents");
    }
    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(work);
    }

    /// Runs `script` with the common arguments and `extra`; the console. A run that
    /// does not end with exit code 0 fails the test.
    std::string run(const std::string& script, const std::vector<std::string>& extra = {}) {
        std::ofstream(work / "run.script") << script;
        std::string line;
        for (const std::string& word : kCommonArguments) line += word + " ";
        line += "--script run.script";
        for (const std::string& word : extra) line += " " + word;
        const int status = scenario::runApp(work, line, "output.txt");
        std::string console = scenario::readFile(work / "output.txt");
        EXPECT_EQ(status, 0) << console;
        return console;
    }
    nlohmann::json state(const std::string& name) { return nlohmann::json::parse(scenario::readFile(work / name)); }
    bool wrote(const std::string& name) { return std::filesystem::exists(work / name); }
    /// A document the run starts with.
    void document(const std::string& name, const nlohmann::json& content) {
        std::ofstream(work / "documents" / name) << content.dump();
    }

    std::filesystem::path work;
};

}  // namespace seen
