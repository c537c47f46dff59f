// The placements against a promo server on 127.0.0.1: icons downloaded at start-up
// show on the more-games screen and the tile; an "image" that is a web page does not.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/promo/promo_loader.h"
#include "app/screens/more_games_scene.h"
#include "app/screens/scene_names.h"
#include "app/shell/app.h"
#include "app/widgets/promo_tile.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"
#include "engine/display/texture.h"
#include "engine/scene/scene.h"
#include "tests/app/promo/promo_fixture.h"
#include "tests/app/promo/promo_server.h"
#include "tests/app/shell/headless_app.h"

namespace app::test {
namespace {

using nlohmann::json;

// SetUp() takes the app through start-up and the icon downloads, so each test begins with a
// settled image cache and only looks at what a placement displays.
class PromoServerPlacementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.options.screen = {568, 320};
        json document = promoDocument(server.urlBase());
        // The second app's icon address is answered with HTML, as a network's sign-in page would
        // do, so the download succeeds but its content is no picture.
        document["apps"][1]["icon"] = "page.png";
        std::filesystem::create_directories(*run.options.cache);
        std::ofstream(*run.options.cache / "promoConfig.json") << document.dump();
        // The server offers the same document that was cached, so fetching it does not change
        // which apps are shown.
        server.document(document.dump());
        server.image("one.png", tinyPng());
        server.image("page.png", "<html><body>Sign in to the hotel network</body></html>");
        run.start();
        run.engine().scenes().registerScene(kMenuSceneName, [] { return std::make_unique<engine::Scene>(); });
        registerMoreGamesScene(run.engine(), run.app());
        // An idle loader alone proves nothing, since it is also idle before its first request. The
        // request counts show that both icons were really asked for, and the other conditions that
        // the answers have been dealt with.
        ASSERT_TRUE(frameUntil([&] {
            PromoLoader* loader = run.app().promoLoader();
            return loader && !loader->fetchInFlight() && loader->imageCache().downloadsInFlight() == 0 &&
                   server.imageRequests("one.png") > 0 && server.imageRequests("page.png") > 0;
        }));
    }
    // Steps frames until `done` holds, at most 3000 times. The server answers in real time, hence
    // the sleep of 1 ms per frame. `done` is evaluated once more at the end, so it must bear
    // repeated calls.
    template <class P>
    bool frameUntil(P done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            run.engine().frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Gives nullptr when the file cannot be found. The tests compare the result with a shown
    // texture by pointer, which relies on load() returning the same object for the same path.
    std::shared_ptr<engine::Texture> texture(engine::Folder folder, const std::string& name) {
        auto path = run.engine().files().path(folder, name);
        return path ? run.engine().textures().load(*path) : nullptr;
    }
    std::shared_ptr<engine::Texture> defaultIcon() {
        return texture(engine::Folder::Resource, "Promo/Bundle/Images/defaulticon.png");
    }
    std::vector<engine::Image*> images(const std::string& name) {
        std::vector<engine::Image*> found;
        std::function<void(engine::Group&)> walk = [&](engine::Group& group) {
            for (std::size_t i = 0; i < group.numChildren(); ++i) {
                if (auto* image = dynamic_cast<engine::Image*>(&group.child(i)); image && image->name == name) {
                    found.push_back(image);
                }
                if (auto* inner = dynamic_cast<engine::Group*>(&group.child(i))) walk(*inner);
            }
        };
        walk(run.engine().stage().root());
        return found;
    }

    // Declared before `run` and therefore destroyed after it, so the server outlives the app that
    // talks to it.
    PromoServer server;
    HeadlessApp run;
};

TEST_F(PromoServerPlacementsTest, TheMoreGamesScreenShowsTheDownloadedIconAndTheDefaultForAWebPage) {
    run.engine().scenes().gotoScene(kMoreGamesSceneName);
    run.engine().frame();
    std::vector<engine::Image*> icons = images("appIcon");
    ASSERT_EQ(icons.size(), 2u);
    std::shared_ptr<engine::Texture> downloaded = texture(engine::Folder::Cache, "one.png");
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(icons[0]->texture(), downloaded);
    EXPECT_EQ(icons[1]->texture(), defaultIcon());
    // The page must not stay in the cache under an image name, where a later start could find it.
    EXPECT_FALSE(std::filesystem::exists(run.engine().files().folder(engine::Folder::Cache) / "page.png"));
}

TEST_F(PromoServerPlacementsTest, TheTileShowsTheDownloadedIcon) {
    InlineAd inlineAd(run.app());
    std::unique_ptr<engine::Group> tile = inlineAd.create({{"enabled", true}, {"appId", 1}}, nullptr);
    ASSERT_NE(tile, nullptr);
    auto& shown = run.engine().appLayer().insert(std::move(tile));
    ASSERT_EQ(images("promoTileIcon").size(), 1u);
    EXPECT_EQ(images("promoTileIcon")[0]->texture(), texture(engine::Folder::Cache, "one.png"));
    // The first tile has to go, or images() would find two icons below and index 0 could be the
    // old one.
    shown.removeSelf();

    std::unique_ptr<engine::Group> second = inlineAd.create({{"enabled", true}, {"appId", 2}}, nullptr);
    ASSERT_NE(second, nullptr);
    run.engine().appLayer().insert(std::move(second));
    run.engine().frame();
    ASSERT_EQ(images("promoTileIcon").size(), 1u);
    EXPECT_EQ(images("promoTileIcon")[0]->texture(), defaultIcon()) << "a web page is no icon";
}

}  // namespace
}  // namespace app::test
