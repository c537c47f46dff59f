/*
 * Checks how UserData turns docs/data.json into a GlobalState and back, using a real temporary
 * folder and a virtual clock. The fixture's launch() stands for a process start: it builds fresh
 * globals and a fresh store, then calls init() on whatever file the folder holds. A typical test
 * writes a file, launches, looks at the globals and the collected warnings, then saves and looks
 * at the file again. What one launch leaves to the next goes through that folder. Two sets of
 * values must be kept apart throughout: defaults, which stand when no file was decoded, and
 * fallbacks, which fill in for keys missing from a decoded file.
 */
#include "app/persistence/user_data.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "app/shell/config.h"
#include "tests/engine/sys/temp_folder.h"
#include "tests/unprivileged.h"

namespace app {
namespace {

using engine::testing::TempFolder;
using nlohmann::json;

// Start of the virtual clock: a fraction, so that whole seconds are visibly floored.
constexpr double kStart = 1'700'000'000.75;
// Rounding kStart to the nearest second would give 1700000001, so a stamp equal to this value
// shows that the fraction was cut off.
constexpr std::int64_t kStartSeconds = 1'700'000'000;

// Three entries, which is why the tests expect playedLevels to hold three zeros.
const std::vector<CatalogueEntry> kCatalogue{{1, "1_08"}, {2, "2_14"}, {3, "3_04"}};

// Checks the form alone: lower-case hex, a third group starting with the version digit 4, and a
// fourth starting with 8, 9, a or b, the variant bits. regex_match has to cover the whole text, so
// extra characters fail.
bool isVersion4(const std::string& id) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, form);
}

class UserDataTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers below, so files and writer already exist. The
    // store is built but nothing is loaded until launch() calls init().
    UserDataTest() { restart(); }

    /// A new process: fresh globals and store, the session time stamp set as start-up does.
    void restart(double startEpochSeconds = kStart) {
        clock = std::make_unique<engine::Clock>(engine::ClockMode::Virtual, startEpochSeconds);
        state = std::make_unique<GlobalState>();
        // Play time is counted from this stamp, so it has to be in place before a test moves the
        // clock and saves.
        state->sessionTimeStamp = clock->epochWholeSeconds();
        store = std::make_unique<UserData>(*state, files, writer, *clock, kCatalogue,
                                           [this](const std::string& line) { warnings.push_back(line); });
        // Drops what an earlier launch reported, so that a test counts the warnings of the current
        // launch only.
        warnings.clear();
    }
    void launch(double startEpochSeconds = kStart) {
        restart(startEpochSeconds);
        store->init();
    }
    // Writes the text as it stands, so it can be broken, empty or binary. It replaces the file
    // that an earlier launch in the same test may have left.
    void launchWith(const std::string& fileContent) {
        root.write("docs/data.json", fileContent);
        launch();
    }
    // For sound files: dump() gives compact JSON with sorted keys.
    void launchWith(const json& file) { launchWith(file.dump()); }

    std::string fileText() const { return root.contentOf("docs/data.json"); }
    json savedFile() const { return json::parse(fileText()); }

    // Members are initialised in the order written here: the folder has to exist before "res" is
    // made inside it, and both before Files gets the paths.
    TempFolder root;
    // A member rather than a statement, because the folder must be made after root and before
    // files are initialised.
    bool hasResourceFolder = std::filesystem::create_directories(root / "res");  // keeps Files quiet
    engine::Files files{engine::FolderPaths{.resource = root / "res",
                                            .documents = root / "docs",
                                            .temporary = root / "tmp",
                                            .cache = root / "cache",
                                            .settingsFile = root / "res" / "settings.json"}};
    // At once, on the test's thread: these tests are about the file, and some of them
    // fork to drop root, which a writer's thread would not survive.
    engine::FileWriter writer{engine::FileWriter::Mode::Here};
    std::unique_ptr<engine::Clock> clock;
    std::unique_ptr<GlobalState> state;
    std::unique_ptr<UserData> store;
    std::vector<std::string> warnings;
};

TEST_F(UserDataTest, FirstLaunchWritesTheDefaultsAtOnce) {
    // No file exists yet, and the test does not call save(): the file read next was written by
    // init() itself.
    launch();
    json file = savedFile();
    // A default. A file that lacks this key gives the fallback 1 instead, as
    // EachFieldIsReadOrFallsBack shows.
    EXPECT_EQ(file["numberOfLaunches"], 0);
    EXPECT_EQ(file["sessions"], 1);
    EXPECT_EQ(file["musicSetting"], true);
    EXPECT_EQ(file["sizeSetting"], 0.4);
    EXPECT_EQ(file["gameMode"], 6);
    EXPECT_EQ(file["appLaunchTimeStamp"], kStartSeconds);
    EXPECT_EQ(file["playedLevels"], json::array({0, 0, 0}));
    EXPECT_EQ(file["levels"][2], json({{"id", 3}, {"nocolor", "3_04"}}));
    // These have no value on a first launch, and a global without a value is left out of the file.
    EXPECT_FALSE(file.contains("difficulty"));
    EXPECT_FALSE(file.contains("audioLocale"));
    EXPECT_TRUE(isVersion4(file["uuid"].get<std::string>()));
    EXPECT_EQ(file["uuid"], state->UUID);
    EXPECT_TRUE(warnings.empty());

    // The next launch reads that file back: defaults and fallbacks now meet.
    launch();
    // Still 0, because the key is now in the file and a stored 0 is not taken for a missing value.
    EXPECT_EQ(state->numberOfLaunches, 0);
    EXPECT_EQ(state->sessions, 1);
    // The first launch wrote no difficulty, so this one reads a file without it and takes the
    // fallback.
    EXPECT_EQ(state->difficulty, 1);
    EXPECT_EQ(state->UUID, file["uuid"]);
    EXPECT_TRUE(warnings.empty());
}

// The exact text of a save, pinned: every field, its key, its order (sorted, as the
// file has always had it) and its number form. Colours are the palette's multiples of
// 1/255 and must print as their shortest decimal ("0.4", not 0.4000000059604645).
TEST_F(UserDataTest, ASaveWritesExactlyThisDocument) {
    // The stored uuid keeps a newly drawn one out of the pinned text. Most other keys are missing
    // on purpose, so the text below also pins what their fallbacks look like when saved.
    launchWith(json{{"uuid", "0f5d2b7e-1c3a-4e8b-9a6d-2b4c6d8e0f12"}, {"difficulty", 2}, {"audioLocale", "de"},
                    {"cumulativeSecondsPlayed", 100}, {"abExperiments", {{"com.a", {{"experimentName", "e"}, {"filename", "f"}}}}},
                    {"dinosCollected", json::array({1, "two", {{"three", 3}}})}});
    const auto& palette = paletteColors();
    // Picture 17 comes before picture 2 in the expected text although the map holds 2 first: the
    // keys are sorted as text, and "17" is less than "2".
    state->fillData[17] = {palette[2], palette[7], {1.0 / 3, 0.5, 1}};
    state->fillData[2] = {palette[0]};
    state->drawData[6] = {
        {.type = DrawingRecord::Type::Circle, .x = 10.5, .y = 20.25, .radius = 2.5, .fill = palette[14]},
        {.type = DrawingRecord::Type::Line, .startX = 10.5, .startY = 20.25, .endX = 31.125, .endY = 19,
         .strokeWidth = 10, .fill = palette[14]},
    };
    state->numberOfLaunches = 4;
    // The clock counts in milliseconds, so this is one minute of play: 100 + 60 gives the 160
    // written for cumulativeSecondsPlayed, and 0 + 60 the 60 for noRatingSecondsPlayed.
    clock->advanceBy(60'000);
    store->save();

    const std::string expected =
        R"({"abExperiments":{"com.a":{"experimentName":"e","filename":"f"}},)"
        R"("appLaunchTimeStamp":1700000000,"audioLocale":"de","cardFlipDelaySetting":2,"cardsCollected":{},)"
        R"("completionPercentages":{},"cumulativeSecondsPlayed":160,"cviSetting":false,"didEnterGameScene":false,)"
        R"("difficulty":2,"dinoTrophies":[],"dinosCollected":[1,"two",{"three":3}],"downloadedAppIDs":[],)"
        R"("drawData":{"6":[{"fill":[0,0.6078431372549019,1],"radius":2.5,"type":"circle","x":10.5,"y":20.25},)"
        R"({"endX":31.125,"endY":19,"fill":[0,0.6078431372549019,1],"startX":10.5,"startY":20.25,"strokeWidth":10,)"
        R"("type":"line"}]},"dropTrophies":[],)"
        R"("fillData":{"17":[[0.4,0.4,0.4],[0,0.403921568627451,0],[0.3333333333333333,0.5,1]],"2":[[0,0,0]]},)"
        R"("highestPieces":{},"lastDino":0,"lastDrop1":0,"lastDrop2":0,"levelToggle":1,)"
        R"("levels":[{"id":1,"nocolor":"1_08"},{"id":2,"nocolor":"2_14"},{"id":3,"nocolor":"3_04"}],)"
        R"("musicSetting":true,"noRatingSecondsPlayed":60,"numberOfLaunches":4,"playedLevels":[0,0,0],)"
        R"("puzzlesCompleted":0,"rateApp":false,"rewardSetting":true,"sessions":1,"sizeSetting":0.4,)"
        R"("soundSetting":true,"speedSetting":0,"userConsent":false,"uuid":"0f5d2b7e-1c3a-4e8b-9a6d-2b4c6d8e0f12"})";
    EXPECT_EQ(fileText(), expected);
    // The form is nlohmann's own dump, so files written before the streaming writer
    // read back and save again unchanged.
    EXPECT_EQ(json::parse(fileText()).dump(), fileText());

    // Load and save with nothing changed in between: the same bytes.
    root.write("docs/data.json", expected);
    // The new run starts a minute later. With the session stamp equal to the clock's second there
    // is no play time to add, so 160 and 60 must go back as they were read. A stamp left at the
    // first run's start would add 60 again.
    restart(kStart + 60);
    store->init();
    state->sessionTimeStamp = kStartSeconds + 60;  // no time has passed in this run
    state->cumulativeSecondsPlayed = 160;
    state->noRatingSecondsPlayed = 60;
    store->save();
    EXPECT_EQ(fileText(), expected);
}

// Numbers of any length read exactly or as the nearest double: a run of zeros after
// the point once crashed the parser's own conversion (found by fuzzing).
TEST_F(UserDataTest, LongNumbersReadWithoutFailing) {
    // With 400 zeros after the point, sizeSetting is 4e-401, smaller than the smallest double
    // above zero, so the test accepts a range just above 0. In cardFlipDelaySetting the trailing 1
    // is far below a double's precision, so the nearest value is exactly 2.
    const std::string zeros(400, '0');
    launchWith(R"({"musicSetting": false, "sizeSetting": 0.)" + zeros + R"(4, "cardFlipDelaySetting": 2.)" + zeros +
               R"(1, "lastDino": 12345678901234567890123, "sessions": 18446744073709551615})");
    EXPECT_FALSE(state->musicSetting);
    EXPECT_GE(state->sizeSetting, 0);
    EXPECT_LT(state->sizeSetting, 1e-300);
    EXPECT_EQ(state->cardFlipDelaySetting, 2);
    EXPECT_EQ(state->lastDino, 12345678901234567890123.0);
    EXPECT_EQ(state->sessions, 1) << "past int64: of the wrong kind";
}

// What one key of the file, or its absence, makes of the globals. Keys holding false
// or 0 are present; missing keys take the fallback, which differs from the default
// for some fields.
struct FieldCase {
    const char* name;
    // Raw text, so that spellings such as 3.0 and null reach the reader unchanged.
    const char* file;
    // Gets the globals after the launch and makes its own checks on them.
    std::function<void(const GlobalState&)> expect;
};

TEST_F(UserDataTest, EachFieldIsReadOrFallsBack) {
    // Pairs of rows tell a stored 0 or false from a missing key. Game mode 0 stays 0 while a
    // missing or null one leaves no value; launches 0 stays 0 while a missing count becomes 1. A
    // whole number written as 3.0 passes as a count. Some stored values are ignored: speedSetting
    // stays 0, and five played levels give way to one zero for each of the three catalogue
    // entries.
    const std::vector<FieldCase> cases{
        {"music off", R"({"musicSetting": false})", [](auto& s) { EXPECT_FALSE(s.musicSetting); }},
        {"music missing", "{}", [](auto& s) { EXPECT_TRUE(s.musicSetting); }},
        {"launches 0", R"({"numberOfLaunches": 0})", [](auto& s) { EXPECT_EQ(s.numberOfLaunches, 0); }},
        {"launches missing", "{}", [](auto& s) { EXPECT_EQ(s.numberOfLaunches, 1); }},
        {"launches as 3.0", R"({"numberOfLaunches": 3.0})", [](auto& s) { EXPECT_EQ(s.numberOfLaunches, 3); }},
        {"sessions", R"({"sessions": 7})", [](auto& s) { EXPECT_EQ(s.sessions, 7); }},
        {"speed never read", R"({"speedSetting": 0.7})", [](auto& s) { EXPECT_EQ(s.speedSetting, 0); }},
        {"size", R"({"sizeSetting": 0.9})", [](auto& s) { EXPECT_EQ(s.sizeSetting, 0.9); }},
        {"audio locale", R"({"audioLocale": "de"})", [](auto& s) { EXPECT_EQ(s.audioLocale, "de"); }},
        {"audio locale missing", "{}", [](auto& s) { EXPECT_FALSE(s.audioLocale); }},
        {"game mode 0", R"({"gameMode": 0})", [](auto& s) { EXPECT_EQ(s.gameMode, 0); }},
        {"game mode missing", "{}", [](auto& s) { EXPECT_FALSE(s.gameMode); }},
        {"game mode null", R"({"gameMode": null})", [](auto& s) { EXPECT_FALSE(s.gameMode); }},
        {"difficulty 0", R"({"difficulty": 0})", [](auto& s) { EXPECT_EQ(s.difficulty, 0); }},
        {"difficulty missing", "{}", [](auto& s) { EXPECT_EQ(s.difficulty, 1); }},
        {"ads by locale false", R"({"adsDisabledByLocale": false})",
         [](auto& s) { EXPECT_EQ(s.adsDisabledByLocale, false); }},
        {"ads by locale missing", "{}", [](auto& s) { EXPECT_FALSE(s.adsDisabledByLocale); }},
        {"video prompt missing", "{}", [](auto& s) { EXPECT_FALSE(s.didShowVideoPrompt); }},
        {"launch stamp 0", R"({"appLaunchTimeStamp": 0})", [](auto& s) { EXPECT_EQ(s.appLaunchTimeStamp, 0); }},
        {"launch stamp missing", "{}", [](auto& s) { EXPECT_EQ(s.appLaunchTimeStamp, kStartSeconds); }},
        {"levels from the file", R"({"levels": [{"id": 1, "nocolor": "x"}]})",
         [](auto& s) { EXPECT_EQ(s.levels, (std::vector<CatalogueEntry>{{1, "x"}})); }},
        {"levels missing", "{}", [](auto& s) { EXPECT_EQ(s.levels, kCatalogue); }},
        {"played levels rebuilt", R"({"playedLevels": [5, 5, 5, 5, 5]})",
         [](auto& s) { EXPECT_EQ(s.playedLevels, (std::vector<int>{0, 0, 0})); }},
        {"played levels missing", "{}", [](auto& s) { EXPECT_EQ(s.playedLevels, (std::vector<int>{0, 0, 0})); }},
        {"carried map kept", R"({"cardsCollected": {"t-rex": [1, 2]}})",
         [](auto& s) { EXPECT_EQ(s.cardsCollected, json::parse(R"({"t-rex": [1, 2]})")); }},
        {"empty list as empty map", R"({"abExperiments": []})",
         [](auto& s) { EXPECT_EQ(s.abExperiments, json::object()); }},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit std::string picks the overload: a char pointer converts to json as well,
        // and the call would be ambiguous.
        launchWith(std::string(c.file));
        c.expect(*state);
        // Missing keys, null and an empty list in place of a map are ordinary input and are not
        // reported. front() is evaluated only if the check fails, when there is a line to show.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
}

TEST_F(UserDataTest, AbsentGlobalsAreLeftOutOfTheFileAndFalseOrZeroIsWritten) {
    launchWith(json{{"musicSetting", false}, {"numberOfLaunches", 0}, {"lastDino", 0}});
    store->save();
    json file = savedFile();
    // These globals can be without a value, which has to stay distinguishable from false or 0
    // after a save and a load.
    for (const char* absent : {"gameMode", "adsDisabledByLocale", "didShowVideoPrompt", "audioLocale"}) {
        EXPECT_FALSE(file.contains(absent)) << absent;
    }
    EXPECT_EQ(file["musicSetting"], false);
    EXPECT_EQ(file["numberOfLaunches"], 0);
    EXPECT_EQ(file["lastDino"], 0);
}

TEST_F(UserDataTest, PlayTimeIsAddedToTheFileOnlyAndNeverTwice) {
    launchWith(json{{"cumulativeSecondsPlayed", 1000}, {"noRatingSecondsPlayed", 500}});
    clock->advanceBy(60'000);
    // A save writes the loaded count plus the seconds since the session stamp: 1000 + 60 = 1060
    // here and 1000 + 120 = 1120 at the second save. Adding to the global as well would give 1180
    // the second time.
    store->save();
    EXPECT_EQ(savedFile()["cumulativeSecondsPlayed"], 1060);
    EXPECT_EQ(savedFile()["noRatingSecondsPlayed"], 560);
    clock->advanceBy(60'000);
    store->save();
    EXPECT_EQ(savedFile()["cumulativeSecondsPlayed"], 1120);
    EXPECT_EQ(savedFile()["noRatingSecondsPlayed"], 620);
    // The globals keep the loaded counts, so the next save starts from the same base.
    EXPECT_EQ(state->cumulativeSecondsPlayed, 1000);
    EXPECT_EQ(state->noRatingSecondsPlayed, 500);
}

TEST_F(UserDataTest, FillsAndDrawingsComeBackUnderTheirOwnPictureId) {
    launch();
    // 0.4 and 103.0 / 255 have no exact binary form; they come back equal only if enough digits
    // are written.
    const std::vector<engine::Color> fills{{1, 0, 0}, {0.4, 0.4, 0.4}, {1, 1, 1}, {0, 103.0 / 255, 0}};
    const std::vector<DrawingRecord> drawing{
        {.type = DrawingRecord::Type::Circle, .x = 10.5, .y = 20.25, .radius = 5, .fill = {0, 0, 1}},
        {.type = DrawingRecord::Type::Line,
         .startX = 10.5,
         .startY = 20.25,
         .endX = 31.125,
         .endY = 19,
         .strokeWidth = 10,
         .fill = {0, 0, 1}},
    };
    state->fillData[17] = fills;
    state->drawData[6] = drawing;
    store->save();
    // One coloured picture makes one entry, named by its id as text, with no places held for the
    // pictures before it.
    EXPECT_EQ(savedFile()["fillData"].size(), 1u);
    EXPECT_TRUE(savedFile()["fillData"].contains("17"));

    launch();
    EXPECT_EQ(state->fillData, (std::map<int, std::vector<engine::Color>>{{17, fills}}));
    EXPECT_EQ(state->drawData, (std::map<int, std::vector<DrawingRecord>>{{6, drawing}}));
}

TEST_F(UserDataTest, MapsStoredAsArraysIndexedByIdLoadToo) {
    // Element 16 is picture 17; the null inside its list is a frame never coloured.
    std::string fills = "[";
    // Sixteen nulls take up elements 0 to 15, which puts the list at element 16. In such arrays
    // the id is the index plus one.
    for (int i = 0; i < 16; ++i) fills += "null, ";
    fills += "[[1, 0, 0], null, [0, 1, 0]]]";
    launchWith(R"({"fillData": )" + fills + R"(, "drawData": [null, [
        {"type": "circle", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, 0]},
        {"type": "spline", "points": [1, 2]}]]})");

    // The null between the two colours comes back as white, so the third frame keeps its place.
    EXPECT_EQ(state->fillData, (std::map<int, std::vector<engine::Color>>{{17, {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}}}}));
    // Element 1 is picture 2; the null at element 0 makes no entry for picture 1.
    ASSERT_EQ(state->drawData.size(), 1u);
    ASSERT_EQ(state->drawData.at(2).size(), 1u);  // the record of an unknown type is skipped
    EXPECT_EQ(state->drawData.at(2)[0].radius, 3);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(UserDataTest, AStoredIdentifierIsKeptOtherwiseANewOneIsDrawn) {
    // This text is not in the version 4 form. A stored identifier is kept as it is, without a
    // check of its form.
    launchWith(json{{"uuid", "stored-id"}});
    EXPECT_EQ(state->UUID, "stored-id");

    // Without the file the next launch has no stored identifier and must draw one.
    std::filesystem::remove(root / "docs" / "data.json");
    launch(kStart);
    std::string first = state->UUID;
    EXPECT_TRUE(isVersion4(first)) << first;

    // Seeded from the clock to a ten-thousandth of a second: reproducible runs, distinct starts.
    std::filesystem::remove(root / "docs" / "data.json");
    launch(kStart);
    EXPECT_EQ(state->UUID, first);
    std::filesystem::remove(root / "docs" / "data.json");
    // A double near 1.7e9 has steps of about 0.0000002, so adding 0.0001 really changes the start
    // time.
    launch(kStart + 0.0001);
    EXPECT_TRUE(isVersion4(state->UUID));
    EXPECT_NE(state->UUID, first);
}

// A file that does not decode to an object keeps the defaults (not the fallbacks),
// is moved aside whole (never overwritten: one flipped byte must not lose every
// picture), and a sound file takes its place at the next save.
TEST_F(UserDataTest, AnUndecodableFileIsKeptAsideAndTheDefaultsStay) {
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // The last member is a piece of text the warning must contain. The truncated text is 37 bytes
    // long, so its error lies at byte 37, the end. The binary text begins with a zero byte, so its
    // length is passed to std::string; otherwise the string would end up empty.
    const std::vector<std::tuple<const char*, std::string, const char*>> contents{
        {"empty", "", "empty"},
        {"truncated", R"({"musicSetting": false, "sessions": 4)", "byte 37"},
        {"not JSON", "musicSetting = false", "byte 0"},
        {"array", "[1, 2, 3]", "JSON array"},
        {"null", "null", "JSON null"},
        {"binary", std::string("\x00\xff{", 3), "byte 0"},
        {"number overflow", R"({"musicSetting": false, "sizeSetting": 1e400})", "out of range"},
        {"nested too deep", R"({"musicSetting": false, "completionPercentages": )" + deep + "}", "256 levels"},
        {"nested too deep in a drawing",
         R"({"musicSetting": false, "drawData": {"6": [{"type": "circle", "extra": )" + deep + "}]}}", "256 levels"},
    };
    for (const auto& [name, content, why] : contents) {
        SCOPED_TRACE(name);
        // Every case runs at the same virtual second. A broken file left by the case before would
        // already hold the expected name, and the new one would get a suffix.
        std::filesystem::remove_all(root / "docs");
        std::filesystem::create_directories(root / "docs");
        launchWith(content);
        // The truncated text says false for this key: nothing read before the error may reach the
        // globals.
        EXPECT_TRUE(state->musicSetting);
        // The default 0 rather than the fallback 1: this counts as having no file, not as a file
        // with missing keys.
        EXPECT_EQ(state->numberOfLaunches, 0);
        EXPECT_EQ(state->sessions, 1);
        EXPECT_EQ(state->levels, kCatalogue);
        // Has to stop on a mismatch, because warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(why), std::string::npos) << warnings[0];
        const std::string kept = "data.json.broken-" + std::to_string(kStartSeconds);
        EXPECT_NE(warnings[0].find(kept), std::string::npos) << warnings[0];
        EXPECT_EQ(root.contentOf("docs/" + kept), content);

        store->save();
        // With exceptions switched off, a bad text gives a discarded value, which the next line
        // reports as an ordinary failure instead of a throw.
        json saved = json::parse(fileText(), nullptr, false);
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved["sessions"], 1);
        EXPECT_EQ(root.contentOf("docs/" + kept), content);
    }
}

TEST_F(UserDataTest, OnlyTheNewestThreeBrokenFilesAreKept) {
    for (int launchNumber = 0; launchNumber < 5; ++launchNumber) {
        root.write("docs/data.json", "broken " + std::to_string(launchNumber));
        // The launches are 100 seconds apart, so the broken files carry stamps ending in 000, 100,
        // 200, 300 and 400, and the last three of them remain.
        launch(kStart + 100.0 * launchNumber);
    }
    root.write("docs/data.json", "broken again in the same second");
    // The same second as the fifth launch: the name ending in 400 is taken, so this file gets "-2"
    // and the one ending in 200 goes.
    launch(kStart + 400);
    // There is no data.json in the list: a launch that moves a broken file aside does not write a
    // new one by itself.
    EXPECT_EQ(root.entries("docs"), (std::vector<std::string>{"data.json.broken-1700000300", "data.json.broken-1700000400",
                                                               "data.json.broken-1700000400-2"}));
    // The earlier file of that second keeps its content; the later one did not replace it.
    EXPECT_EQ(root.contentOf("docs/data.json.broken-1700000400"), "broken 4");
}

// A value of the wrong kind falls back for that field or entry alone; the rest of the
// file is read as usual, and one warning names every bad value.
struct WrongTypeCase {
    const char* name;
    const char* file;
    // A row can name several bad values, and the single warning has to mention each of them.
    std::vector<const char*> named;  ///< in the warning
    std::function<void(const GlobalState&)> expect;
};

TEST_F(UserDataTest, WrongTypesFallBackForThatValueAloneWithOneWarning) {
    // What a bad value costs depends on its place. A bad catalogue entry discards the whole stored
    // list in favour of the built-in catalogue, a bad colour turns white so that later frames keep
    // their index, and a bad drawing record or experiment is dropped while its neighbours stay.
    const std::vector<WrongTypeCase> cases{
        {"text for a number", R"({"sessions": "7"})", {"sessions"}, [](auto& s) { EXPECT_EQ(s.sessions, 1); }},
        {"fraction for a count", R"({"numberOfLaunches": 2.5})", {"numberOfLaunches"},
         [](auto& s) { EXPECT_EQ(s.numberOfLaunches, 1); }},
        {"number for a boolean", R"({"musicSetting": 0})", {"musicSetting"},
         [](auto& s) { EXPECT_TRUE(s.musicSetting); }},
        {"boolean for text", R"({"audioLocale": true})", {"audioLocale"},
         [](auto& s) { EXPECT_FALSE(s.audioLocale); }},
        {"number for the identifier", R"({"uuid": 5})", {"uuid"}, [](auto& s) { EXPECT_TRUE(isVersion4(s.UUID)); }},
        {"bad catalogue entry", R"({"levels": [{"id": 1, "nocolor": "a"}, {"id": "2", "nocolor": "b"}]})",
         {"levels[1]"}, [](auto& s) { EXPECT_EQ(s.levels, kCatalogue); }},
        {"bad fills keep their frame's place",
         R"({"fillData": {"3": [[1, 0, 0], [2, 0, 0], "red", [0, 1], [0, 1, 0]], "4": [[0, 0, 1]]}})",
         {"fillData[3][1]", "fillData[3][2]", "fillData[3][3]"},
         [](auto& s) {
             // Entry 1 has a component above 1, entry 2 is text and entry 3 has two components.
             // All three turn white, and the green of entry 4 is still the fifth frame.
             EXPECT_EQ(s.fillData.at(3), (std::vector<engine::Color>{{1, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}}));
             EXPECT_EQ(s.fillData.at(4), (std::vector<engine::Color>{{0, 0, 1}}));
         }},
        {"fills that are not a list", R"({"fillData": {"3": 5, "x": [[1, 0, 0]]}})", {"fillData[3]", "fillData[\"x\"]"},
         [](auto& s) { EXPECT_TRUE(s.fillData.empty()); }},
        {"fills in neither shape", R"({"fillData": "red"})", {"fillData"},
         [](auto& s) { EXPECT_TRUE(s.fillData.empty()); }},
        {"bad drawing records", R"({"drawData": {"6": [
             {"type": "circle", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, 0]},
             5,
             {"type": "circle", "x": "a", "y": 2, "radius": 3, "fill": [0, 0, 0]},
             {"type": "line", "startX": 1},
             {"radius": 3}]}})",
         {"drawData[6][1]", "drawData[6][2]", "drawData[6][3]", "drawData[6][4]"},
         [](auto& s) { EXPECT_EQ(s.drawData.at(6).size(), 1u); }},
        {"absurd drawing records", R"({"drawData": {"6": [
             {"type": "circle", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, 0]},
             {"type": "circle", "x": 1e30, "y": 2, "radius": 3, "fill": [0, 0, 0]},
             {"type": "line", "startX": 1, "startY": 2, "endX": 3, "endY": 4, "strokeWidth": -5, "fill": [0, 0, 0]},
             {"type": "circle", "x": 1, "y": 2, "radius": 1e308, "fill": [0, 0, 0]},
             {"type": "circle", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, 2]},
             {"type": "line", "startX": 1, "startY": 2, "endX": 3, "endY": 4, "strokeWidth": 10, "fill": [0, 0, 1]}]}})",
         {"drawData[6][1]", "drawData[6][2]", "drawData[6][3]", "drawData[6][4]"},
         [](auto& s) {
             // Records 0 and 5 survive. The four between them have a coordinate of 1e30, a
             // negative stroke width, a radius of 1e308 and a colour component of 2.
             ASSERT_EQ(s.drawData.at(6).size(), 2u);
             // The last record has moved up to index 1, which shows that the bad ones left no
             // gaps.
             EXPECT_EQ(s.drawData.at(6)[1].strokeWidth, 10);
         }},
        {"drawing records with extra and repeated fields",
         R"({"drawData": {"6": [
             {"type": "circle", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, 0], "note": {"a": [1, {"b": 2}]}},
             {"type": "circle", "x": "one", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, 0]},
             {"type": "circle", "x": 1, "y": 2, "radius": 3, "fill": [0, 0, [0]]},
             {"type": "circle", "x": 1, "y": 2, "radius": {"r": 3}, "fill": [0, 0, 0]},
             [1, 2]], "x": [[0, 0, 0]], "7": {"type": "circle"}, "8": null}})",
         {"drawData[6][2]", "drawData[6][3]", "drawData[6][4]", "drawData[\"x\"]", "drawData[7]"},
         [](auto& s) {
             // Record 0 passes in spite of its extra nested field, and record 1 is sound as well.
             // A list inside the fill, an object as radius and a list in place of a record cost
             // the other three.
             ASSERT_EQ(s.drawData.at(6).size(), 2u);
             EXPECT_EQ(s.drawData.at(6)[1].x, 1) << "the last of repeated keys counts";
             // An object where the list of records should be creates no entry at all, not even an
             // empty one.
             EXPECT_FALSE(s.drawData.contains(7));
         }},
        {"bad experiment", R"({"abExperiments": {"a.b": 3, "c.d": {"experimentName": "e", "filename": "f"}}})",
         {"abExperiments[\"a.b\"]"},
         [](auto& s) {
             EXPECT_EQ(s.abExperiments, json::parse(R"({"c.d": {"experimentName": "e", "filename": "f"}})"));
         }},
        {"list for a carried map", R"({"highestPieces": [1, 2]})", {"highestPieces"},
         [](auto& s) { EXPECT_EQ(s.highestPieces, json::object()); }},
    };
    for (const WrongTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        json file = json::parse(c.file);
        // False is what this setting has when the key is missing, so true can only come from the
        // file.
        file["cviSetting"] = true;  // a sound neighbour, read as usual
        launchWith(file);
        c.expect(*state);
        EXPECT_TRUE(state->cviSetting);
        // One line for each load, however many values are bad; the loop below looks for every name
        // inside it.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("data.json"), std::string::npos) << warnings[0];
        for (const char* name : c.named) EXPECT_NE(warnings[0].find(name), std::string::npos) << warnings[0];

        store->save();
        EXPECT_TRUE(json::parse(fileText(), nullptr, false).is_object());
    }
}

TEST_F(UserDataTest, ManyBadValuesStillGiveOneWarning) {
    launchWith(std::string(R"({"sessions": "7", "rateApp": 1, "fillData": {"3": [[1, 0, 0], [2, 0, 0]]}})"));
    ASSERT_EQ(warnings.size(), 1u);
    // The names come in alphabetical order, although the file lists sessions first. The colour is
    // named by picture id and then by its index in the list.
    EXPECT_EQ(warnings[0], "data.json: wrong types for fillData[3][1], rateApp, sessions; using fallbacks");
}

// A save that fails half-way (here: the file size limit stops the write) must leave
// the previous file whole, and the store says nothing (the engine logs it).
TEST_F(UserDataTest, TheBoxADrawingWasDrawnInComesBackAndABrokenOneIsDropped) {
    launch();
    EXPECT_FALSE(savedFile().contains("drawBox")) << "files without drawings read as they always did";
    // The four numbers are two corners, x0, y0, x1, y1, and not a width and a height, as the saved
    // keys below show.
    state->drawBox[2] = {71, 56, 497, 312};
    // 53.25 and 373.5 are exact in binary, so the comparison after the reload can ask for
    // equality.
    state->drawBox[6] = {53.25f, 56, 373.5f, 312};
    EXPECT_TRUE(store->save());
    EXPECT_EQ(savedFile()["drawBox"]["2"], json({{"x0", 71}, {"x1", 497}, {"y0", 56}, {"y1", 312}}));
    launch();
    EXPECT_EQ(state->drawBox, (std::map<int, engine::Rect>{{2, {71, 56, 497, 312}}, {6, {53.25f, 56, 373.5f, 312}}}));

    json file = savedFile();
    // The right edge 5 lies left of the left edge 10. Pictures 3 and 6 are broken in other ways:
    // text instead of a box, and an edge at 1e300.
    file["drawBox"]["2"] = {{"x0", 10}, {"x1", 5}, {"y0", 0}, {"y1", 100}};  // no width
    file["drawBox"]["3"] = "wide";
    file["drawBox"]["6"] = {{"x0", 1e300}, {"x1", 5}, {"y0", 0}, {"y1", 100}};
    file["drawBox"]["7"] = {{"x0", 0}, {"x1", 300}, {"y0", 0}, {"y1", 200}};
    launchWith(file);
    // Boxes 2, 3 and 6 are gone, including those that had loaded well before; the sound box 7 is
    // read in spite of them.
    EXPECT_EQ(state->drawBox, (std::map<int, engine::Rect>{{7, {0, 0, 300, 200}}}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("drawBox[2]"), std::string::npos) << warnings[0];
}

TEST_F(UserDataTest, AFailedSaveKeepsThePreviousFileWhole) {
    launchWith(json{{"sessions", 9}});
    const std::string before = fileText();
    state->drawData[6].assign(500, DrawingRecord{.radius = 5});  // well over the limit below

    {
        // The limit lasts until the end of this block, so the save further down can write the
        // large file.
        engine::testing::FileSizeLimit limit(4096);
        // If the limit were not in force the save would succeed, and the test would prove nothing.
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(store->save()) << "the board keeps its thumbnail on this answer";
    }

    EXPECT_EQ(fileText(), before);
    // The half-written text must not stay behind as a second file.
    EXPECT_EQ(root.entries("docs"), std::vector<std::string>{"data.json"});
    EXPECT_TRUE(warnings.empty());

    store->save();  // the next save tries again
    // The drawing was still in the globals after the failed save, so the retry writes all 500
    // records.
    EXPECT_EQ(savedFile()["drawData"]["6"].size(), 500u);
}

TEST_F(UserDataTest, AReadOnlyDocumentsFolderSkipsSavesSilently) {
    // Root is not held back by permission bits, so the body has to run as an ordinary user for the
    // folder to refuse writes.
    test_privileges::asOrdinaryUser(root.path(), [&] {
        launchWith(json{{"sessions", 9}});
        const std::string before = fileText();
        // Without write permission on the folder no file in it can be created, renamed or
        // replaced, whatever the permissions of data.json itself.
        std::filesystem::permissions(root / "docs", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        // A change that would show in the file if the save went through.
        state->sessions = 10;
        store->save();
        // Given back before the checks, so that the folder can be cleaned up even if one of them
        // fails.
        std::filesystem::permissions(root / "docs", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        EXPECT_EQ(fileText(), before);
        EXPECT_TRUE(warnings.empty());
    });
}

// A data.json that exists but cannot be read may still hold the child's pictures: it
// is not treated as a first launch, so start-up does not overwrite it.
TEST_F(UserDataTest, AnUnreadableFileIsNotOverwrittenAtStartUp) {
    root.write("docs/data.json", R"({"sessions": 9})");
    test_privileges::asOrdinaryUser(root.path(), [&] {
        std::filesystem::permissions(root / "docs" / "data.json", std::filesystem::perms::none);
        launch();
        // Reading is allowed again so that fileText() below can look at the content.
        std::filesystem::permissions(root / "docs" / "data.json", std::filesystem::perms::owner_read,
                                     std::filesystem::perm_options::add);
        // The default, not the 9 in the file, which could not be read.
        EXPECT_EQ(state->sessions, 1);
        EXPECT_TRUE(warnings.empty());  // Files has said why it cannot read
        EXPECT_EQ(fileText(), R"({"sessions": 9})");
    });
}

// Anything in the place of data.json that exists but cannot be read is treated as
// possibly holding every picture: no save of this run replaces it, and the store says
// so once.
TEST_F(UserDataTest, SavesAreRefusedWhileTheFileCouldNotBeRead) {
    using Make = std::function<void(const std::filesystem::path&)>;
    // Three things that must not be read like a file: opening a FIFO can wait for a writer that
    // does not come, /dev/zero has no end, and a folder has no content to read. The launch has to
    // get past each of them without hanging.
    const std::vector<std::pair<const char*, Make>> cases{
        {"a FIFO", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }},
        {"a folder", [](const auto& file) { std::filesystem::create_directories(file / "kept"); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(root / "docs");
        std::filesystem::create_directories(root / "docs");
        const auto file = root / "docs" / "data.json";
        make(file);
        // symlink_status looks at the link itself. Following it would report the device behind
        // /dev/zero and miss a link replaced by something else.
        const auto type = std::filesystem::symlink_status(file).type();
        launch();
        store->save();
        // The second save is refused as well, but must not add a second warning.
        store->save();
        // The same kind of thing is still there, so neither save put a regular file in its place.
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("not saving"), std::string::npos) << warnings[0];

        // Once a later load succeeds, saving works again.
        std::filesystem::remove_all(file);
        root.write("docs/data.json", R"({"sessions": 5})");
        // Called on the same store, without a new launch: a successful load lifts the refusal
        // within the run.
        store->load();
        store->save();
        EXPECT_EQ(savedFile()["sessions"], 5);
    }
}

TEST_F(UserDataTest, AFolderInPlaceOfTheFileLeavesTheAppRunning) {
    // Writing a file below this path makes data.json itself a folder with something in it.
    root.write("docs/data.json/kept", "pictures");
    launch();
    EXPECT_EQ(state->sessions, 1);
    store->save();  // it exists and was not read: saves are refused
    // What lies inside the folder survives both the launch and the refused save.
    EXPECT_EQ(root.contentOf("docs/data.json/kept"), "pictures");
}

}  // namespace
}  // namespace app
