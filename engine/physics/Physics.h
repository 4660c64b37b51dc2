// The physics world over Box2D 2.4: static, kinematic and dynamic boxes and circles, stepped
// at a fixed 1/60 s, each body optionally bound to a display object whose x, y and rotation
// it writes after the steps. Keeps no files; knows nothing of what the bodies stand for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class b2World;
class b2Body;

namespace engine {

class DisplayObject;

// Scale: 30 content units make one metre, so a 640-wide screen is about 21 m across and
// gravity 9.8 m/s^2 pulls at 294 content units/s^2. World coordinates are those of the bound
// objects' x, y (content units, y down), so bound objects should share one parent frame.
// Rotation is in degrees, clockwise on screen, like DisplayObject::rotation.
struct PhysicsConfig {
    double gravityX = 0, gravityY = 9.8; // m/s^2, y down
    double unitsPerMetre = 30;
    int maxStepsPerFrame = 4; // a long frame runs at most this many steps; the rest is dropped
};

enum class BodyType { Static, Kinematic, Dynamic };
enum class BodyShape { Box, Circle };

using BodyId = uint64_t; // 0 is never a body

struct Collision {
    BodyId self = 0; // the body whose listener is called
    BodyId other = 0;
};
using CollisionListener = std::function<void(const Collision&)>;

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    BodyShape shape = BodyShape::Box;
    double width = 0, height = 0; // box, content units
    double radius = 0;            // circle, content units
    // Centre and rotation at creation; taken from the object when one is bound.
    double x = 0, y = 0, rotation = 0;
    double density = 1; // kg/m^2
    double friction = 0.3;
    double bounce = 0;          // restitution, 0 to 1
    uint16_t category = 0x0001; // what this body is
    uint16_t mask = 0xFFFF;     // what it collides with (both sides must agree)
    bool isSensor = false;      // reports contacts, pushes nothing
    bool fixedRotation = false;
    // The object the body moves (its x, y is the body's centre). A body whose object is
    // removed or destroyed goes away at the next step.
    std::weak_ptr<DisplayObject> object;
    CollisionListener onCollision; // contact began with another body
};

class Physics {
public:
    explicit Physics(PhysicsConfig config = {});
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // A stopped world keeps its bodies and does not step. Worlds start stopped.
    void start();
    void stop();
    bool running() const { return running_; }
    void setGravity(double gx, double gy); // m/s^2

    // Runs as many fixed 1/60 s steps as the elapsed time makes due (at most
    // maxStepsPerFrame), then writes x, y, rotation of bound objects that moved. Called once a
    // frame; returns whether any bound object moved (the screen needs a redraw).
    bool step(double dtMs);
    // One fixed step now, running or not (tests, tools). Same result as step().
    bool stepOnce();

    // Returns 0 (and adds nothing) for a shape without size.
    BodyId addBody(BodyDef def);
    // Safe at any time, twice, on unknown ids, and inside a collision listener; during a step
    // the body stops reporting at once and is destroyed when the step's listeners are done.
    void removeBody(BodyId id);
    bool hasBody(BodyId id) const;
    size_t bodyCount() const;

    void setLinearVelocity(BodyId id, double vx, double vy); // content units per second
    bool linearVelocity(BodyId id, double& vx, double& vy) const;
    void setBodyType(BodyId id, BodyType type);
    void setCollisionListener(BodyId id, CollisionListener listener);
    // Moves a body at once (a bound object moved by the game is followed the same way).
    void setTransform(BodyId id, double x, double y, double rotation);
    // Centre in content units and rotation in degrees; false for an unknown body.
    bool position(BodyId id, double& x, double& y, double& rotation) const;
    bool isAwake(BodyId id) const;

    static constexpr double kStepMs = 1000.0 / 60;

private:
    struct Body {
        b2Body* body = nullptr;
        std::weak_ptr<DisplayObject> object;
        bool bound = false;
        bool dead = false;
        double lastX = 0, lastY = 0, lastRotation = 0; // what we last wrote to the object
        CollisionListener onCollision;
    };
    class Contacts;

    Body* find(BodyId id);
    const Body* find(BodyId id) const;
    void fixedStep();
    void destroy(BodyId id);
    void followObjects();
    bool writeObjects();

    PhysicsConfig config_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Contacts> contacts_;
    std::unordered_map<BodyId, Body> bodies_;
    BodyId next_ = 1;
    bool running_ = false;
    bool inStep_ = false;
    double accumulatorMs_ = 0;
    std::vector<BodyId> doomed_;
    std::vector<Collision> began_;
};

} // namespace engine
