// UserData's saves on the writer's thread: what reaches the file is the state at the
// moment of the save, whatever the frame does to the globals meanwhile.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/persistence/user_data.h"
#include "tests/engine/sys/temp_folder.h"
#include "tests/engine/sys/writer_gate.h"

namespace app {
namespace {

using engine::testing::TempFolder;
using engine::testing::WriterGate;
using nlohmann::json;

TEST(UserDataInBackground, TheFileHoldsTheStateOfTheMomentOfTheSave) {
    TempFolder root;
    std::filesystem::create_directories(root / "res");
    engine::Files files{engine::FolderPaths{.resource = root / "res",
                                            .documents = root / "docs",
                                            .temporary = root / "tmp",
                                            .cache = root / "cache",
                                            .settingsFile = root / "res" / "settings.json"}};
    engine::FileWriter writer(engine::FileWriter::Mode::Background);
    engine::Clock clock(engine::ClockMode::Virtual, 1'700'000'000);
    GlobalState state;
    state.sessionTimeStamp = clock.epochWholeSeconds();
    UserData store(state, files, writer, clock, {{1, "1_08"}, {2, "2_14"}}, nullptr);
    store.init();
    state.drawData[2].assign(5000, DrawingRecord{.x = 10, .y = 20, .radius = 5});
    state.musicSetting = true;
    const std::string expected = store.text();

    WriterGate gate;
    gate.close(writer, root / "busy");
    ASSERT_TRUE(store.saveInBackground());
    // The frame goes on changing what is saved before the writer gets to the file.
    state.musicSetting = false;
    state.drawData[2].clear();
    state.drawData[2].push_back({.x = 99});
    clock.advanceBy(60'000);  // and time passes, which the play-time counters would show
    gate.open();
    writer.flush();
    EXPECT_EQ(root.contentOf("docs/data.json"), expected);

    ASSERT_TRUE(store.save());
    const json now = json::parse(root.contentOf("docs/data.json"));
    EXPECT_EQ(now["musicSetting"], false);
    EXPECT_EQ(now["drawData"]["2"].size(), 1u);
}

}  // namespace
}  // namespace app
