/*
 * Couples display objects to Box2D bodies and converts between content units and metres, degrees
 * and radians, at that border. The World holds the Box2D world and the maps from ids to bodies and
 * joints; callers hold only ids, which are looked up on each use. A step runs in a fixed order:
 * drop bodies without an object, copy object poses into static and kinematic bodies, simulate,
 * copy dynamic bodies back to their objects, then call collision listeners. start() must come
 * before addBody and addTouchJoint, which throw otherwise.
 */
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <map>

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace engine {
namespace {

constexpr float kToMetres = 1.0f / Physics::kUnitsPerMetre;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

b2Vec2 metres(Vec2 p) { return {p.x * kToMetres, p.y * kToMetres}; }
Vec2 units(b2Vec2 p) { return {p.x * Physics::kUnitsPerMetre, p.y * Physics::kUnitsPerMetre}; }

// The object's origin and rotation as seen on screen.
void screenPose(const DisplayObject& object, Vec2& position, float& degrees) {
    Affine t = object.contentTransform();
    position = {t.tx, t.ty};
    // The angle comes from the transform's a and b, so uniform scaling does not alter it: a = 0, b
    // = 1 gives atan2(1, 0), a quarter turn, hence 90 degrees.
    degrees = std::atan2(t.b, t.a) / kDegreesToRadians;
}

// Box2D replaces a polygon it cannot take by a 1 m box without telling anyone, so
// check what it needs first: distinct corners, convex, and some area.
bool validPolygon(const std::vector<b2Vec2>& points) {
    float weld = 0.5f * b2_linearSlop;
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            // Compares squared distances, which saves a square root for each pair.
            if (b2DistanceSquared(points[i], points[j]) < weld * weld) return false;
        }
    }
    float area = 0;
    int sign = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        b2Vec2 a = points[i], b = points[(i + 1) % points.size()], c = points[(i + 2) % points.size()];
        // The cross products add up to twice the signed area: for (0,0), (1,0), (0,1) they are 0,
        // 1 and 0, so the area is 0.5. The sign depends on the winding, and the final abs accepts
        // both directions.
        area += b2Cross(a, b);
        float turn = b2Cross(b - a, c - b);
        int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
        // A convex outline turns the same way at each corner. A turn of 0, a corner on a straight
        // edge, has no direction and is passed over.
        if (s != 0 && sign != 0 && s != sign) return false;
        if (s != 0) sign = s;
    }
    return std::abs(area) / 2 > b2_epsilon;
}

}  // namespace

struct Physics::World : b2ContactListener {
    struct Body {
        b2Body* body;
        ObjectRef object;
        BodyType type;
        std::function<void(const Collision&)> listener;
    };

    b2World world;
    b2Body* ground;  // anchor of touch joints
    std::map<BodyId, Body> bodies;
    std::map<JointId, b2MouseJoint*> joints;
    std::vector<std::pair<BodyId, BodyId>> began;
    IdCounter<BodyId> bodyIds;
    IdCounter<JointId> jointIds;

    explicit World(b2Vec2 gravity) : world(gravity) {
        // Box2D keeps this raw pointer, so a World must stay at one address; make_shared in
        // start() sees to that.
        world.SetContactListener(this);
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }

    void BeginContact(b2Contact* contact) override {
        // Box2D is in the middle of its step here and its world is locked, so only the ids are
        // noted; step() calls the listeners later. The ids come from the user data that addBody
        // stored in each body.
        auto a = BodyId{contact->GetFixtureA()->GetBody()->GetUserData().pointer};
        auto b = BodyId{contact->GetFixtureB()->GetBody()->GetUserData().pointer};
        began.emplace_back(a, b);
    }
};

Physics::Physics(UnhandledErrors& errors) : errors_(errors) {}

Physics::~Physics() = default;

void Physics::start() {
    // Uses the gravity last set, even if setGravity ran before there was a world. The default of
    // 294 units per second squared becomes 9.8 metres.
    if (!world_) world_ = std::make_shared<World>(metres(gravity_));
}

bool Physics::started() const { return world_ != nullptr; }

void Physics::setGravity(Vec2 gravity) {
    gravity_ = gravity;
    if (world_) world_->world.SetGravity(metres(gravity));
}

Result<BodyId> Physics::addBody(DisplayObject& object, const BodyDef& def) {
    if (!world_) throw ProgrammingError("Physics::addBody before start()");
    b2BodyDef bodyDef;
    bodyDef.type = def.type == BodyType::Static ? b2_staticBody : def.type == BodyType::Kinematic ? b2_kinematicBody : b2_dynamicBody;
    Vec2 position;
    float degrees;
    screenPose(object, position, degrees);
    bodyDef.position = metres(position);
    bodyDef.angle = degrees * kDegreesToRadians;
    bodyDef.gravityScale = def.gravityScale;
    bodyDef.bullet = def.bullet;
    // The id is taken before the fixtures are checked, so a failed addBody uses one up.
    BodyId id = world_->bodyIds.next();
    bodyDef.userData.pointer = static_cast<std::uintptr_t>(id.value());
    b2Body* body = world_->world.CreateBody(&bodyDef);

    for (const FixtureDef& f : def.fixtures) {
        b2FixtureDef fixture;
        fixture.density = f.density;
        fixture.friction = f.friction;
        fixture.restitution = f.bounce;
        fixture.isSensor = f.sensor;
        fixture.filter.categoryBits = f.categoryBits;
        fixture.filter.maskBits = f.maskBits;
        fixture.filter.groupIndex = f.groupIndex;
        // Both shapes can live on the stack because CreateFixture clones the one it is given.
        b2CircleShape circle;
        b2PolygonShape polygon;
        if (f.radius) {
            circle.m_radius = *f.radius * kToMetres;
            fixture.shape = &circle;
        } else {
            std::size_t corners = f.shape.size() / 2;
            if (f.shape.size() % 2 != 0 || corners < 3 || corners > b2_maxPolygonVertices) {
                // Destroying the body also frees the fixtures already attached to it, so a bad
                // third fixture leaves nothing of the first two.
                world_->world.DestroyBody(body);
                return Failure{"a polygon fixture needs 3 to 8 corners, got " + std::to_string(f.shape.size()) + " numbers"};
            }
            std::vector<b2Vec2> points;
            for (std::size_t i = 0; i < corners; ++i) points.push_back(metres({f.shape[2 * i], f.shape[2 * i + 1]}));
            if (!validPolygon(points)) {
                world_->world.DestroyBody(body);
                return Failure{"a polygon fixture is degenerate (corners too close, collinear or not convex)"};
            }
            polygon.Set(points.data(), static_cast<int32>(corners));
            fixture.shape = &polygon;
        }
        body->CreateFixture(&fixture);
    }
    // The body is entered only after its last fixture was accepted, so step() and bodyCount() do
    // not meet a half-built one.
    world_->bodies[id] = World::Body{body, object.ref(), def.type, {}};
    return id;
}

void Physics::removeBody(BodyId id) {
    if (!world_) return;
    auto it = world_->bodies.find(id);
    // An unknown or already removed id is ignored, so removing twice does no harm.
    if (it == world_->bodies.end()) return;
    // Joints on the body die with it in Box2D; forget them first.
    std::erase_if(world_->joints, [&](auto& entry) { return entry.second->GetBodyB() == it->second.body; });
    world_->world.DestroyBody(it->second.body);
    world_->bodies.erase(it);
}

bool Physics::hasBody(BodyId id) const { return world_ && world_->bodies.contains(id); }

std::size_t Physics::bodyCount() const { return world_ ? world_->bodies.size() : 0; }

void Physics::setCollisionListener(BodyId id, std::function<void(const Collision&)> listener) {
    if (!world_) return;
    if (auto it = world_->bodies.find(id); it != world_->bodies.end()) it->second.listener = std::move(listener);
}

JointId Physics::addTouchJoint(BodyId id, Vec2 target) {
    if (!world_) throw ProgrammingError("Physics::addTouchJoint before start()");
    auto it = world_->bodies.find(id);
    if (it == world_->bodies.end()) throw ProgrammingError("Physics::addTouchJoint on a body that does not exist");
    b2Body* body = it->second.body;
    b2MouseJointDef def;
    def.bodyA = world_->ground;
    def.bodyB = body;
    def.target = metres(target);
    // The force limit grows with the mass, so heavy and light bodies follow alike; the floor of
    // 0.001 keeps the limit above zero for a body without mass.
    def.maxForce = 1000.0f * std::max(body->GetMass(), 0.001f);
    // Turns a frequency of 5 Hz and a damping ratio of 0.7 into the stiffness and damping the
    // joint needs for these two bodies.
    b2LinearStiffness(def.stiffness, def.damping, 5.0f, 0.7f, def.bodyA, def.bodyB);
    // Creating a joint does not wake a body, and a sleeping one would not follow the target.
    body->SetAwake(true);
    JointId joint = world_->jointIds.next();
    world_->joints[joint] = static_cast<b2MouseJoint*>(world_->world.CreateJoint(&def));
    return joint;
}

void Physics::setJointTarget(JointId joint, Vec2 target) {
    if (!world_) return;
    if (auto it = world_->joints.find(joint); it != world_->joints.end()) it->second->SetTarget(metres(target));
}

void Physics::removeJoint(JointId joint) {
    if (!world_) return;
    auto it = world_->joints.find(joint);
    // Also covers a joint that went with its body: removeBody has erased its entry, so the dead
    // pointer is not reached.
    if (it == world_->joints.end()) return;
    world_->world.DestroyJoint(it->second);
    world_->joints.erase(it);
}

bool Physics::hasJoint(JointId joint) const { return world_ && world_->joints.contains(joint); }

void Physics::step(double ms) {
    if (!world_ || ms <= 0) return;
    // Bodies whose object is gone go too; static bodies take their object's pose.
    std::vector<BodyId> orphans;
    for (auto& [id, b] : world_->bodies) {
        DisplayObject* object = b.object.get();
        if (!object) {
            orphans.push_back(id);
            continue;
        }
        // Kinematic bodies take this path too; only dynamic ones are left to the simulation.
        if (b.type != BodyType::Dynamic) {
            Vec2 position;
            float degrees;
            screenPose(*object, position, degrees);
            b2Vec2 p = metres(position);
            float angle = degrees * kDegreesToRadians;
            // Moving a body makes Box2D update its collision bounds, so one whose object stayed
            // put is left alone.
            if (p != b.body->GetPosition() || angle != b.body->GetAngle()) b.body->SetTransform(p, angle);
        }
    }
    // Removed after the loop because removeBody erases from the map that the loop walks.
    for (BodyId id : orphans) removeBody(id);

    world_->began.clear();
    // Box2D takes seconds, so 16 ms becomes 0.016; 8 and 3 are its velocity and position
    // iterations.
    world_->world.Step(static_cast<float>(ms / 1000.0), 8, 3);

    // Dynamic bodies move their objects (in the parent's coordinates).
    for (auto& [id, b] : world_->bodies) {
        DisplayObject* object = b.object.get();
        if (!object || b.type != BodyType::Dynamic) continue;
        Vec2 content = units(b.body->GetPosition());
        Vec2 local = object->parent() ? object->parent()->contentToLocal(content) : content;
        // contentToLocal of the parent gives the parent's local frame, before its child offset.
        if (auto* parent = object->parent()) local = local - parent->childOffset();
        object->x = local.x;
        object->y = local.y;
        object->rotation = b.body->GetAngle() / kDegreesToRadians;
    }

    // The pairs move to a local list, so whatever a listener does to the world cannot disturb this
    // loop.
    auto pairs = std::move(world_->began);
    world_->began.clear();
    for (auto [a, b] : pairs) {
        // Each contact is told to both sides: for the pair (3, 7), body 3 hears of 7 first, then 7
        // hears of 3.
        for (auto [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            // Looked up anew for each call, since an earlier listener may have removed either
            // body. If `other` is gone, its id is still passed on, with an empty object reference.
            auto it = world_->bodies.find(self);
            if (it == world_->bodies.end() || !it->second.listener) continue;
            auto ot = world_->bodies.find(other);
            Collision c{self, other, it->second.object, ot != world_->bodies.end() ? ot->second.object : ObjectRef()};
            // A copy, so that a listener which removes its own body or replaces itself does not
            // destroy the function while it runs.
            auto listener = it->second.listener;
            errors_.guard("collision", [&] { listener(c); });
        }
    }
}

}  // namespace engine
