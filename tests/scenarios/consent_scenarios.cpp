// The consent prompt on the menu, run through the real binary for a user in the
// consent region (de_DE) on a fresh install: the prompt covers the menu and nothing
// beneath it can be touched; Agree records consent; the next visit of the menu shows
// no prompt and the promo slides in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scenario_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using scenario::find;
using scenario::readFile;

/// Whether `object` can be seen: shown, not transparent, and at least partly on screen.
bool showing(const json* object, const json& dump) {
    if (!object || (*object)["visible"] == false || (*object)["alpha"] == 0) return false;
    const json& b = (*object)["bounds"];
    double w = dump["content"]["width"].get<double>(), h = dump["content"]["height"].get<double>();
    return b[0].get<double>() < w && b[2].get<double>() > 0 && b[1].get<double>() < h && b[3].get<double>() > 0;
}

std::string centreOf(const json& object) {
    const json& b = object["bounds"];
    std::ostringstream out;
    out << (b[0].get<double>() + b[2].get<double>()) / 2 << ' ' << (b[1].get<double>() + b[3].get<double>()) / 2;
    return out.str();
}

class ConsentScenario : public ::testing::Test {
protected:
    void SetUp() override {
        work = scenario::freshWorkFolder();
    }
    /// Runs `script` in the work folder; the documents folder carries over between runs.
    void run(const std::string& script) {
        std::ofstream(work / "run.script") << script;
        ASSERT_EQ(scenario::runApp(work,
                                   "--headless --script run.script --locale de_DE --documents documents --cache cache"
                                   " --temp temp --now 1766000000",
                                   "output.txt"),
                  0)
            << readFile(work / "output.txt");
    }
    json state(const std::string& file) { return json::parse(readFile(work / file)); }

    fs::path work;
};

TEST_F(ConsentScenario, ThePromptHoldsTheMenuUntilAgreeAndDoesNotComeBack) {
    // A fresh install in the region: the prompt is up, and a tap on the play button
    // beneath its dark box leaves the menu where it is.
    run("wait 3000\nstate prompt.json\ntap 284 160\nwait 1500\nstate tapped.json\nquit\n");
    json prompt = state("prompt.json");
    EXPECT_EQ(prompt["scene"], "MenuScene");
    const json* popup = find(prompt["display"], "adPrompt");
    ASSERT_NE(popup, nullptr) << "no consent prompt on a fresh install in the region";
    EXPECT_TRUE(showing(popup, prompt));
    ASSERT_NE(find(prompt["display"], "darkBox"), nullptr);
    EXPECT_EQ(prompt["globals"]["consentLevel"], -1);
    const json* agree = find(*popup, "popupRightButton");
    ASSERT_NE(agree, nullptr);
    json tapped = state("tapped.json");
    EXPECT_EQ(tapped["scene"], "MenuScene") << "the play button was reached through the prompt";

    // Agree, then a visit to the strip and back: no prompt on the menu's next entry,
    // and the promo has slid in above the bottom edge.
    run("wait 3000\ntap " + centreOf(*agree) + "\nwait 2500\nstate agreed.json\ntap 284 160\nwait 3000\n"
        "state strip.json\ntap 18 18\nwait 3500\nstate back.json\nquit\n");
    json agreed = state("agreed.json");
    EXPECT_EQ(agreed["globals"]["consentLevel"], 1);
    EXPECT_FALSE(showing(find(agreed["display"], "adPrompt"), agreed)) << "the prompt is still showing after Agree";
    EXPECT_FALSE(showing(find(agreed["display"], "darkBox"), agreed));
    EXPECT_EQ(state("strip.json")["scene"], "LevelScene");
    json back = state("back.json");
    EXPECT_EQ(back["scene"], "MenuScene");
    EXPECT_FALSE(showing(find(back["display"], "adPrompt"), back)) << "the prompt came back after consent";
    const json* promo = find(back["display"], "promo");
    ASSERT_NE(promo, nullptr);
    EXPECT_LE((*promo)["bounds"][3].get<double>(), back["content"]["height"].get<double>() + 1)
        << "the promo did not slide in";
    json gdpr = json::parse(readFile(work / "documents" / "gdpr.json"));
    EXPECT_EQ(gdpr["consentLevel"], 1);
}

}  // namespace
