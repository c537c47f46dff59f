/*
 * Builds one scene from the engine's drawing, text, transition, touch and physics parts. create()
 * lays everything out and gives each block a static body; a nearly clear rectangle takes the
 * touches and passes them to drag(). A drag pulls a small sensor body after the finger, and its
 * contacts reach the listeners set in create(), which colour a block. target_ and stroke_ link the
 * two sides: a listener fills target_, and the end of the drag empties it and moves stroke_ on.
 */
#include "app/screens/demo_scene.h"

#include <array>
#include <optional>

#include "engine/anim/transitions.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/stage.h"
#include "engine/display/text.h"
#include "engine/display/texture.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/sys/files.h"

namespace app {
namespace {

using namespace engine;

// Indexed by stroke_ modulo the array size: strokes 0 to 3 take the colours in order and stroke 4
// starts again at the first.
constexpr std::array<Color, 4> kStrokeColours{{{1, 0.3f, 0.3f, 1}, {0.2f, 0.7f, 1, 1}, {1, 0.8f, 0.1f, 1}, {0.4f, 0.9f, 0.3f, 1}}};

class DemoScene : public Scene {
public:
    explicit DemoScene(Engine& engine) : engine_(engine) {}

    void create(const SceneParams&) override {
        Group& v = view();
        ContentSize area = engine_.content();
        auto& sky = v.add<RectShape>(area.width, area.height);
        sky.setAnchor(0, 0);
        sky.setFillColor({0.55f, 0.82f, 0.98f, 1});

        auto& sun = v.add<Circle>(28);
        sun.setPosition({area.width - 50, 50});
        sun.setFillColor({1, 0.85f, 0.2f, 1});
        sun.setStrokeColor({1, 0.6f, 0.1f, 1});
        sun.setStrokeWidth(4);

        auto& ground = v.add<Line>(Vec2{0, area.height - 30}, Vec2{area.width, area.height - 30});
        ground.setStrokeColor({0.3f, 0.65f, 0.2f, 1});
        ground.setStrokeWidth(6);

        auto& badge = v.add<RectShape>(70, 40, 12);
        badge.setPosition({70, 60});
        badge.setFillColor({1, 0.45f, 0.7f, 1});
        badge.setStrokeColor(Color::white());
        badge.setStrokeWidth(3);
        wobble(badge, 1);

        auto path = engine_.files().path(Folder::Resource, "Resource/Images/Buttons/playbutton.png");
        auto& play = v.add<Image>(path ? engine_.textures().load(*path) : nullptr, 64, 64);
        play.setPosition({area.width / 2, 60});

        auto& arabic = v.add<Text>(engine_.fonts(), TextDef{.text = "مرحبا بالأطفال", .size = 22, .color = Color::black()});
        arabic.setPosition({area.width / 2, 120});
        auto& japanese = v.add<Text>(engine_.fonts(), TextDef{.text = "こんにちは、恐竜！", .size = 22, .color = Color::black()});
        japanese.setPosition({area.width / 2, 150});

        engine_.physics().start();
        engine_.physics().setGravity({0, 0});
        const std::array<Vec2, 4> places{{{90, 230}, {200, 250}, {310, 230}, {420, 250}}};
        for (std::size_t i = 0; i < places.size(); ++i) {
            auto& block = v.add<RectShape>(70, 50, 6);
            block.name = "block" + std::to_string(i + 1);
            block.setPosition(places[i]);
            block.setFillColor(Color::white());
            block.setStrokeColor(Color::black());
            block.setStrokeWidth(2);
            // The fixture lists the corners about the block's centre, half of 70 by 50, so it must
            // change together with the drawn size. The block at (90, 230) covers x 55 to 125 and y
            // 205 to 255.
            BodyId body = engine_.physics().addBody(
                block, {.type = BodyType::Static, .fixtures = {{.shape = {-35, -25, 35, -25, 35, 25, -35, 25}}}});
            // The first contact of a drag wins: while target_ is filled, further blocks keep their
            // colour. The listener holds a reference that can run empty, not the block itself.
            engine_.physics().setCollisionListener(body, [this, ref = block.ref()](const Collision&) {
                if (!target_ && ref) {
                    target_ = ref;
                    ref.get()->setFillColor(kStrokeColours[stroke_ % kStrokeColours.size()]);
                }
            });
        }

        // The catcher lies beneath everything else and takes every touch on empty ground.
        auto& catcher = v.insert(std::make_unique<RectShape>(area.width, area.height));
        v.moveChild(catcher, 1);
        catcher.setAnchor(0, 0);
        catcher.alpha = 0.01f;
        catcher.setTouchHandler([this, &catcher](const TouchEvent& e) { return drag(catcher, e); });
    }

    void destroy() override {
        // A drag may still be under way when the scene goes, and the probe's body belongs to the
        // engine's physics, not to the view.
        if (probe_) engine_.physics().removeBody(*probe_);
    }

private:
    bool drag(DisplayObject& catcher, const TouchEvent& e) {
        Physics& physics = engine_.physics();
        switch (e.phase) {
            case TouchPhase::Began: {
                engine_.stage().setFocus(catcher, e.id);
                auto& dot = view().add<Circle>(4);
                dot.setFillColor({0.2f, 0.2f, 0.2f, 0.6f});
                dot.setPosition(e.position);
                probeView_ = dot.ref();
                // A sensor reports contacts without pushing, and the body is dynamic so that the
                // joint can pull it. Its radius is 1 against the dot's 4, so the drawn dot
                // overlaps a block's edge before the contact counts.
                probe_ = physics.addBody(dot, {.type = BodyType::Dynamic,
                                               .fixtures = {{.radius = 1.0f, .sensor = true}},
                                               .gravityScale = 0});
                joint_ = physics.addTouchJoint(*probe_, e.position);
                break;
            }
            case TouchPhase::Moved:
                if (joint_) physics.setJointTarget(*joint_, e.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled:
                if (probe_) physics.removeBody(*probe_);
                if (auto* dot = probeView_.get()) dot->removeSelf();
                probe_.reset();
                joint_.reset();
                // Emptying target_ lets the next drag colour a block. stroke_ goes up even when
                // this drag met none, so a colour can be skipped.
                target_ = ObjectRef();
                ++stroke_;
                break;
        }
        return true;
    }

    // Loops by having each leg start the opposite one when it ends: 0 to 12, then 12 to -12, then
    // back, 900 ms a leg. The scale reaches 1.15 in the first leg and stays there. The chain stops
    // once the object has gone.
    void wobble(DisplayObject& object, float direction) {
        engine_.transitions().to(object, {.to = {{"rotation", 12 * direction}, {"xScale", 1.15f}, {"yScale", 1.15f}},
                                          .timeMs = 900,
                                          .easing = easing::inOutQuad,
                                          .onComplete = [this, ref = object.ref(), direction] {
                                              if (auto* o = ref.get()) wobble(*o, -direction);
                                          }});
    }

    Engine& engine_;
    std::optional<BodyId> probe_;
    std::optional<JointId> joint_;
    ObjectRef probeView_;
    ObjectRef target_;
    std::size_t stroke_ = 0;
};

}  // namespace

void registerDemoScene(Engine& engine) {
    engine.scenes().registerScene(kDemoSceneName, [&engine] { return std::make_unique<DemoScene>(engine); });
}

}  // namespace app
