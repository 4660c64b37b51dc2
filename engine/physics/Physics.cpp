// Box2D world on a fixed step. Contacts are only collected while Box2D steps (its world is
// locked then); listeners run after the step, and bodies removed meanwhile are destroyed once
// every listener of that step has run.
#include "engine/physics/Physics.h"

#include "engine/display/DisplayObject.h"

#include <box2d/box2d.h>

#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;

b2BodyType toBox2d(BodyType type) {
    switch (type) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    default: return b2_dynamicBody;
    }
}

BodyId idOf(b2Fixture* fixture) { return static_cast<BodyId>(fixture->GetBody()->GetUserData().pointer); }

// The tolerance is in the unit of the arguments: display units for positions, degrees for
// rotations.
bool differs(double a, double b) { return std::abs(a - b) > 1e-9; }

} // namespace

// Records ids, not body pointers, so a pair stays usable after one of its bodies is removed:
// find() then just returns null. It writes into the vector it was given, which must outlive it.
class Physics::Contacts : public b2ContactListener {
public:
    explicit Contacts(std::vector<Collision>& began) : began_(began) {}
    void BeginContact(b2Contact* contact) override {
        began_.push_back({idOf(contact->GetFixtureA()), idOf(contact->GetFixtureB())});
    }

private:
    std::vector<Collision>& began_;
};

Physics::Physics(PhysicsConfig config)
    : config_(config), world_(std::make_unique<b2World>(
                           b2Vec2(static_cast<float>(config.gravityX), static_cast<float>(config.gravityY)))),
      contacts_(std::make_unique<Contacts>(began_)) {
    // Every conversion divides or multiplies by this scale, so zero or less is replaced before a
    // body can be added. Gravity is not scaled: it reaches Box2D as given.
    if (config_.unitsPerMetre <= 0) config_.unitsPerMetre = 30;
    if (config_.maxStepsPerFrame < 1) config_.maxStepsPerFrame = 1;
    world_->SetContactListener(contacts_.get());
    began_.reserve(16);
}

// The world holds a plain pointer to the listener; detaching it first makes the order in which the
// two are destroyed irrelevant.
Physics::~Physics() { world_->SetContactListener(nullptr); }

void Physics::start() { running_ = true; }

void Physics::stop() {
    running_ = false;
    accumulatorMs_ = 0;
}

void Physics::setGravity(double gx, double gy) {
    world_->SetGravity(b2Vec2(static_cast<float>(gx), static_cast<float>(gy)));
}

// A body removed during a step stays in the map until the step ends, but counts as gone for every
// caller that looks it up here.
Physics::Body* Physics::find(BodyId id) {
    auto it = bodies_.find(id);
    return it == bodies_.end() || it->second.dead ? nullptr : &it->second;
}

const Physics::Body* Physics::find(BodyId id) const {
    auto it = bodies_.find(id);
    return it == bodies_.end() || it->second.dead ? nullptr : &it->second;
}

// All refusals (0) come before an id is taken or anything is created, so a failed call leaves no
// trace. A living object's place and rotation override those in the definition.
BodyId Physics::addBody(BodyDef def) {
    const double u = config_.unitsPerMetre;
    // Both shapes live outside the branches because the fixture definition points at one of them
    // until CreateFixture copies it.
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef fixture;
    if (def.shape == BodyShape::Circle) {
        // Written as a negation so that NaN is refused too.
        if (!(def.radius > 0)) return 0;
        circle.m_radius = static_cast<float>(def.radius / u);
        fixture.shape = &circle;
    } else {
        if (!(def.width > 0 && def.height > 0)) return 0;
        // SetAsBox takes half extents in metres: a width of 60 at 30 units per metre becomes 1.
        box.SetAsBox(static_cast<float>(def.width / 2 / u), static_cast<float>(def.height / 2 / u));
        fixture.shape = &box;
    }
    auto object = def.object.lock();
    if (object && object->removed()) return 0;
    if (object) {
        def.x = object->x;
        def.y = object->y;
        def.rotation = object->rotation;
    }

    const BodyId id = next_++;
    b2BodyDef bd;
    bd.type = toBox2d(def.type);
    bd.position.Set(static_cast<float>(def.x / u), static_cast<float>(def.y / u));
    bd.angle = static_cast<float>(def.rotation / kDegPerRad);
    bd.fixedRotation = def.fixedRotation;
    bd.userData.pointer = static_cast<uintptr_t>(id);
    fixture.density = static_cast<float>(def.density);
    fixture.friction = static_cast<float>(def.friction);
    fixture.restitution = static_cast<float>(def.bounce);
    fixture.isSensor = def.isSensor;
    fixture.filter.categoryBits = def.category;
    fixture.filter.maskBits = def.mask;

    Body& b = bodies_[id];
    b.body = world_->CreateBody(&bd);
    b.body->CreateFixture(&fixture);
    b.object = def.object;
    // Remembered apart from the weak pointer, which looks the same when empty as when expired. A
    // body that never had an object lives on; one whose object has died is destroyed by
    // followObjects().
    b.bound = object != nullptr;
    b.lastX = def.x;
    b.lastY = def.y;
    b.lastRotation = def.rotation;
    b.onCollision = std::move(def.onCollision);
    return id;
}

void Physics::removeBody(BodyId id) {
    Body* b = find(id);
    if (!b) return;
    if (inStep_) {
        // A second removal finds no living body, so an id enters doomed_ once and bodyCount()
        // stays right.
        b->dead = true; // reports nothing from now on
        b->onCollision = nullptr;
        doomed_.push_back(id);
        return;
    }
    destroy(id);
}

void Physics::destroy(BodyId id) {
    // Looks in the map directly, since find() would hide the dead bodies that have to be destroyed
    // here.
    auto it = bodies_.find(id);
    if (it == bodies_.end()) return;
    world_->DestroyBody(it->second.body);
    bodies_.erase(it);
}

bool Physics::hasBody(BodyId id) const { return find(id) != nullptr; }

size_t Physics::bodyCount() const { return bodies_.size() - doomed_.size(); }

void Physics::setLinearVelocity(BodyId id, double vx, double vy) {
    if (Body* b = find(id)) {
        const double u = config_.unitsPerMetre;
        b->body->SetLinearVelocity(b2Vec2(static_cast<float>(vx / u), static_cast<float>(vy / u)));
        b->body->SetAwake(true);
    }
}

bool Physics::linearVelocity(BodyId id, double& vx, double& vy) const {
    const Body* b = find(id);
    if (!b) return false;
    b2Vec2 v = b->body->GetLinearVelocity();
    vx = v.x * config_.unitsPerMetre;
    vy = v.y * config_.unitsPerMetre;
    return true;
}

void Physics::setBodyType(BodyId id, BodyType type) {
    if (Body* b = find(id)) b->body->SetType(toBox2d(type));
}

void Physics::setCollisionListener(BodyId id, CollisionListener listener) {
    if (Body* b = find(id)) b->onCollision = std::move(listener);
}

// The last synchronised values are left alone on purpose of the comparison in writeObjects():
// after the next step it sees the difference and moves a bound object along, unless the body is
// static. If the object itself was moved meanwhile, followObjects() lets the object win.
void Physics::setTransform(BodyId id, double x, double y, double rotation) {
    Body* b = find(id);
    if (!b) return;
    const double u = config_.unitsPerMetre;
    b->body->SetTransform(b2Vec2(static_cast<float>(x / u), static_cast<float>(y / u)),
                          static_cast<float>(rotation / kDegPerRad));
    // SetTransform does not wake a body, and a sleeping one would stay where it was put, even in
    // mid-air.
    b->body->SetAwake(true);
}

bool Physics::position(BodyId id, double& x, double& y, double& rotation) const {
    const Body* b = find(id);
    if (!b) return false;
    const b2Vec2& p = b->body->GetPosition();
    x = p.x * config_.unitsPerMetre;
    y = p.y * config_.unitsPerMetre;
    rotation = b->body->GetAngle() * kDegPerRad;
    return true;
}

bool Physics::isAwake(BodyId id) const {
    const Body* b = find(id);
    return b && b->body->IsAwake();
}

// Before a step: bodies of removed objects go; objects the game moved carry their body along.
void Physics::followObjects() {
    for (auto it = bodies_.begin(); it != bodies_.end();) {
        Body& b = it->second;
        if (!b.bound) {
            ++it;
            continue;
        }
        auto object = b.object.lock();
        if (!object || object->removed()) {
            world_->DestroyBody(b.body);
            it = bodies_.erase(it);
            continue;
        }
        // Compared with the last synchronised values, not with the body: the body has already
        // moved on when several steps run in one frame, and its floats rarely match the object's
        // doubles exactly. Either would look like a move by the game and pull the body back.
        if (differs(object->x, b.lastX) || differs(object->y, b.lastY) || differs(object->rotation, b.lastRotation)) {
            const double u = config_.unitsPerMetre;
            b.body->SetTransform(b2Vec2(static_cast<float>(object->x / u), static_cast<float>(object->y / u)),
                                 static_cast<float>(object->rotation / kDegPerRad));
            b.body->SetAwake(true);
            b.lastX = object->x;
            b.lastY = object->y;
            b.lastRotation = object->rotation;
        }
        ++it;
    }
}

void Physics::fixedStep() {
    followObjects();
    // Stays set while the listeners run, so their removals are deferred and a nested step() or
    // stepOnce() returns false.
    inStep_ = true;
    began_.clear();
    world_->Step(static_cast<float>(kStepMs / 1000), 8, 3);
    // Listeners may add, remove and change bodies; a body removed by an earlier listener of
    // this step hears nothing more.
    for (size_t i = 0; i < began_.size(); ++i) {
        const Collision pair = began_[i];
        // Each side hears the pair with itself first: for bodies 3 and 7, the listener of 3 gets
        // {3, 7} and that of 7 gets {7, 3}. If the first call removes body 7, the second is
        // skipped; if it removes body 3, body 7 still hears of it, with an id that hasBody() no
        // longer knows.
        for (auto [self, other] : {std::pair{pair.self, pair.other}, std::pair{pair.other, pair.self}}) {
            Body* b = find(self);
            if (!b || !b->onCollision) continue;
            CollisionListener listener = b->onCollision; // the listener may replace itself
            listener(Collision{self, other});
        }
    }
    inStep_ = false;
    for (BodyId id : doomed_) destroy(id);
    doomed_.clear();
}

bool Physics::writeObjects() {
    bool moved = false;
    const double u = config_.unitsPerMetre;
    for (auto& [id, b] : bodies_) {
        if (!b.bound || b.body->GetType() == b2_staticBody) continue;
        auto object = b.object.lock();
        if (!object || object->removed()) continue;
        const b2Vec2& p = b.body->GetPosition();
        const double x = p.x * u, y = p.y * u, rotation = b.body->GetAngle() * kDegPerRad;
        if (!differs(x, b.lastX) && !differs(y, b.lastY) && !differs(rotation, b.lastRotation)) continue;
        // Storing the same values on both sides keeps followObjects() from taking this write for a
        // move by the game.
        object->x = b.lastX = x;
        object->y = b.lastY = y;
        object->rotation = b.lastRotation = rotation;
        moved = true;
    }
    return moved;
}

bool Physics::step(double dtMs) {
    if (!running_ || inStep_ || !(dtMs > 0)) return false;
    accumulatorMs_ += dtMs;
    int steps = 0;
    // The small allowance keeps frames of exactly 1/60 s from slipping a step to rounding.
    while (running_ && accumulatorMs_ >= kStepMs - 1e-6 && steps < config_.maxStepsPerFrame) {
        fixedStep();
        accumulatorMs_ -= kStepMs;
        ++steps;
    }
    // With a limit of 2, time worth 3.5 steps runs 2 and drops the other 1.5; with a limit of 4 it
    // runs 3 and keeps the half step for the next frame.
    if (accumulatorMs_ >= kStepMs) accumulatorMs_ = 0; // a stall: drop it instead of catching up
    // Below zero after a step taken on the allowance, or when a listener called stop(), which
    // zeroes the time before the loop subtracts its step.
    if (accumulatorMs_ < 0) accumulatorMs_ = 0;
    // Objects are written once, after the last step of the frame, so they never show the places in
    // between.
    return steps > 0 && writeObjects();
}

// Works on a stopped world too, and leaves the accumulated time as it is.
bool Physics::stepOnce() {
    if (inStep_) return false;
    fixedStep();
    return writeObjects();
}

} // namespace engine
