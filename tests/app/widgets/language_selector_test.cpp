/*
 * Checks the row of language flags on a headless app whose device locale is German. The fixture
 * gives the selector a Translation with three audio languages, puts the built row on the stage
 * root and reads results back from the visibility of its rect children, the app state and the
 * saved data.json. Taps are injected touches at a flag's centre followed by one frame. The last
 * test does without the fixture to show that build() needs a list of audio languages.
 */
#include "app/widgets/language_selector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/localisation/translation.h"
#include "app/persistence/user_data.h"
#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "tests/app/shell/headless_app.h"

namespace app {
namespace {

class LanguageSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless.options.locale = "de_DE";
        headless.start();
        translation = std::make_unique<Translation>("de_DE", headless.app().logger(),
                                                    std::vector<std::string>{"en", "de", "fr"});
        selector = std::make_unique<LanguageSelector>(headless.engine(), headless.app().state(),
                                                      headless.app().userData(), *translation);
    }
    engine::Group& buildRow() {
        auto& row = headless.engine().stage().root().insert(selector->build());
        row.setPosition({100, 100});
        return row;
    }
    // The rects come back in child order, one for each language, so {false, true, false} reads as
    // en, de, fr with de marked.
    std::vector<bool> markers(engine::Group& row) {
        std::vector<bool> shown;
        for (std::size_t i = 0; i < row.numChildren(); ++i) {
            if (row.child(i).typeName() == "rect") shown.push_back(row.child(i).visible);
        }
        return shown;
    }
    engine::DisplayObject* flag(engine::Group& row, const std::string& code) {
        for (std::size_t i = 0; i < row.numChildren(); ++i) {
            if (row.child(i).name == "flag_" + code) return &row.child(i);
        }
        return nullptr;
    }
    void tap(engine::DisplayObject& object) {
        auto at = object.contentBounds().centre();
        headless.engine().injectTouch(engine::TouchPhase::Began, at);
        headless.engine().injectTouch(engine::TouchPhase::Ended, at);
        headless.engine().frame();
    }
    // Parsing runs with exceptions off, so broken JSON gives a discarded value here and not a
    // throw.
    nlohmann::json savedFile() {
        std::ifstream in(headless.dir() / "docs" / "data.json");
        return nlohmann::json::parse(in, nullptr, false);
    }

    // Declared first and so destroyed last: the selector and the translation were handed
    // references into this app.
    test::HeadlessApp headless;
    std::unique_ptr<Translation> translation;
    std::unique_ptr<LanguageSelector> selector;
};

TEST_F(LanguageSelectorTest, MarksTheDevicesLanguageAndMovesTheMarkerToATappedFlag) {
    int updates = 0;
    selector->setUpdateFunction([&updates] { ++updates; });
    engine::Group& row = buildRow();
    EXPECT_EQ(markers(row), (std::vector<bool>{false, true, false}));
    ASSERT_NE(flag(row, "fr"), nullptr);
    // The two flags have the German one between them, so 90 is the distance of two steps.
    EXPECT_FLOAT_EQ(flag(row, "fr")->x - flag(row, "en")->x, 90);

    tap(*flag(row, "en"));
    EXPECT_EQ(markers(row), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(headless.app().state().audioLocale, "en");
    EXPECT_EQ(savedFile().value("audioLocale", ""), "en") << "saved at once";
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(headless.app().translation().currentLocaleShort(), "de") << "texts keep their language";
}

TEST_F(LanguageSelectorTest, AStoredChoiceWinsOverTheDevicesLanguage) {
    // Set before the row is built, as the markers are read with no touch or frame in between.
    headless.app().state().audioLocale = "fr";
    engine::Group& row = buildRow();
    EXPECT_EQ(markers(row), (std::vector<bool>{false, false, true}));
}

TEST_F(LanguageSelectorTest, ATouchThatEndsElsewhereChoosesNothing) {
    engine::Group& row = buildRow();
    auto at = flag(row, "fr")->contentBounds().centre();
    headless.engine().injectTouch(engine::TouchPhase::Began, at);
    // Dropping the focus between press and lift does the work of a finger that left. The lift
    // lands on the flag itself, so only the lost focus can keep it from choosing.
    headless.engine().stage().clearFocus();
    headless.engine().injectTouch(engine::TouchPhase::Ended, at);
    EXPECT_EQ(markers(row), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(headless.app().state().audioLocale.has_value());
}

TEST(LanguageSelectorUnconfigured, BuildingWithoutAudioLanguagesIsMisuse) {
    test::HeadlessApp headless;
    headless.start();
    LanguageSelector selector(headless.engine(), headless.app().state(), headless.app().userData(),
                              headless.app().translation());
    EXPECT_THROW(selector.build(), engine::ProgrammingError);
}

}  // namespace
}  // namespace app
