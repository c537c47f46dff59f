#pragma once
// The app started headless with the level scene showing, and a finger to use it:
// taps and drags go through the engine's real touch dispatch, frames through the
// virtual clock. Scenes other tests need beside the level scene ("GameScene",
// "MenuScene") are empty stand-ins registered on request.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/screens/level_scene.h"
#include "app/widgets/menu_item.h"
#include "engine/core/clock.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/scene/scene.h"
#include "tests/app/shell/headless_app.h"

namespace app::test {

class GridRun {
public:
    GridRun() { run.options.screen = {568, 320}; }  // one pixel per content unit

    /// Starts the app; the start event leads to the level scene when `enter` is set.
    void start(LevelSceneServices services = {}, bool enter = true) {
        run.start();
        if (services.adManager || services.openParentLock || services.promoTile) {
            registerLevelScene(run.app(), std::move(services));
        }
        if (enter) goToLevelScene();
    }
    void goToLevelScene(nlohmann::json params = nlohmann::json::object()) {
        engine().scenes().gotoScene(kLevelSceneName, {.params = {.data = std::move(params)}});
        frame();
    }
    /// A scene that does nothing but what every scene of the app does on entry:
    /// discard the others.
    void registerEmptyScene(const std::string& name) {
        struct StandIn : engine::Scene {
            explicit StandIn(engine::SceneManager& scenes) : scenes_(scenes) {}
            void didShow(const engine::SceneParams&) override { scenes_.removeHidden(); }
            engine::SceneManager& scenes_;
        };
        engine().scenes().registerScene(name, [this] { return std::make_unique<StandIn>(engine().scenes()); });
    }

    engine::Engine& engine() { return run.engine(); }
    GlobalState& state() { return run.app().state(); }
    std::string scene() { return engine().scenes().currentName(); }

    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) engine().frame();
    }
    void waitMs(double ms) { frame(static_cast<int>(std::ceil(ms / engine::Clock::kFrameMs))); }

    PictureItem* item(int id) {
        for (const engine::ObjectRef& ref : state().items) {
            if (auto* it = ref.as<PictureItem>(); it && it->id == id) return it;
        }
        return nullptr;
    }
    /// Where the item shows on screen: the middle of its bounds.
    engine::Vec2 centreOf(int id) {
        PictureItem* it = item(id);
        if (!it) {
            ADD_FAILURE() << "no item " << id;
            return {};
        }
        engine::Rect b = it->contentBounds();
        return {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    }
    float itemX(int id) {
        PictureItem* it = item(id);
        return it ? it->contentBounds().x0 : NAN;
    }

    void tap(engine::Vec2 at) {
        engine().injectTouch(engine::TouchPhase::Began, at);
        frame();
        engine().injectTouch(engine::TouchPhase::Ended, at);
        frame();
    }
    /// Down, a move a frame over `frames` frames, a rest, then up: no momentum.
    void drag(engine::Vec2 from, engine::Vec2 to, int frames = 10) {
        engine().injectTouch(engine::TouchPhase::Began, from);
        for (int i = 1; i <= frames; ++i) {
            frame();
            engine().injectTouch(engine::TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / frames));
        }
        frame(10);
        engine().injectTouch(engine::TouchPhase::Ended, to);
        frame();
    }

    /// Writes a `width` × `height` PNG of one colour into the documents folder.
    void saveThumbnail(int id, int width, int height) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 30, 30, 255));
        std::string file = (run.dir() / "docs" / ("level_" + std::to_string(id) + ".png")).string();
        IMG_SavePNG(surface, file.c_str());
        SDL_FreeSurface(surface);
    }
    void writeDocument(const std::string& name, const std::string& content) {
        std::ofstream(run.dir() / "docs" / name, std::ios::binary) << content;
    }

    HeadlessApp run;
};

/// A promo tile stand-in: a 180-wide box, as the inline promo tile makes.
inline PromoTileMaker boxTile(float width = 180, float height = 100) {
    return [width, height](const nlohmann::json&, engine::ScrollView&) {
        auto tile = std::make_unique<engine::RectShape>(width, height);
        tile->name = "promoTile";
        return tile;
    };
}

}  // namespace app::test
