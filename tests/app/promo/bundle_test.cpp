// The resource copy of the promo document the app ships: complete, and every image it
// names is among the shipped images.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/promo/promo_utils.h"

namespace app::test {
namespace {

TEST(PromoBundleTest, HoldsEveryCoreKeyAndOnlyShippedIcons) {
    std::ifstream in(std::filesystem::path(TEST_RESOURCE_DIR) / "Promo/Bundle/promoConfig.json");
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns a missing, empty or malformed file into a value that is not
    // an object, so the ASSERT below stops the test with a plain failure before any key is looked
    // up.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    for (const char* key : {"urlBase", "dlcUrlBase", "configname", "icons", "backgrounds", "frequency"}) {
        EXPECT_TRUE(doc["globalconfig"].contains(key)) << key;
    }
    EXPECT_TRUE(doc["appconfig"].is_object());
    ASSERT_TRUE(doc["mainmenu"]["apps"].is_array());
    EXPECT_FALSE(doc["mainmenu"]["apps"].empty());
    EXPECT_FALSE(doc["moregames"]["groups"].empty());
    EXPECT_TRUE(doc["adConfig"].is_object());

    const std::filesystem::path images = std::filesystem::path(TEST_RESOURCE_DIR) / "Promo/Bundle/Images";
    EXPECT_TRUE(isImageFile(images / "defaulticon.png"));
    // Set if at least one app record has an "experiment" key; the bundle must ship one, but it
    // does not matter which.
    bool experiment = false;
    for (const auto& record : doc["apps"]) {
        EXPECT_TRUE(isImageFile(images / record["icon"].get<std::string>())) << record["icon"];
        experiment |= record.contains("experiment");
    }
    EXPECT_TRUE(experiment);
    // Each id shown in the main menu, the more-games page or the grid interstitial needs a record
    // in "apps", because that record is where the icon checked above is named.
    for (const auto& list : {doc["mainmenu"]["apps"], doc["moregames"]["apps"], doc["gridinterstitial"]["apps"]}) {
        for (const auto& id : list) {
            bool found = false;
            for (const auto& record : doc["apps"]) found |= record["id"] == id;
            EXPECT_TRUE(found) << id;
        }
    }
}

}  // namespace
}  // namespace app::test
