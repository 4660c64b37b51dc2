// The physics world on its fixed step: a box landing on the floor strip, bound objects
// following their bodies, filtering, and removal at awkward moments.
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// As long as the world's own step, so step(kFrameMs) runs one step with no time left over.
constexpr double kFrameMs = 1000.0 / 60;
// One bit each, since a body's mask is matched against the other body's category bit by bit.
constexpr uint16_t kFloor = 0x0001, kCat = 0x0002;

// No display stands behind the root, so these objects are moved but not drawn. The root is
// declared after the world and therefore released before it when a test ends.
struct PhysicsFixture : ::testing::Test {
    engine::Physics physics;
    std::shared_ptr<engine::Group> root = engine::Group::makeRoot(nullptr);

    // The play field's floor strip: 640 wide, 90 high, its top edge at y 656. With the game's
    // bounce of 0.1 a landing cat hops once more; these tests want one landing.
    engine::BodyId addFloor(engine::CollisionListener listener = {}, double bounce = 0) {
        // A body is placed by its centre: y 701 is the top edge 656 plus half of 90, and x 320 is
        // half of 640.
        engine::BodyDef def;
        def.type = engine::BodyType::Static;
        def.width = 640;
        def.height = 90;
        def.x = 320;
        def.y = 701;
        def.friction = 1;
        def.bounce = bounce;
        def.category = kFloor;
        def.onCollision = std::move(listener);
        return physics.addBody(def);
    }
    // Takes the left and top edges, while the object's x and y read back as its centre: newRect(0,
    // 0, 20, 20) has y 10.
    std::shared_ptr<engine::Rect> newRect(double left, double top, double w, double h) {
        engine::RectDef def;
        def.left = left;
        def.top = top;
        def.width = w;
        def.height = h;
        return root->newRect(def);
    }
    // A falling cat's box: 160 by 52, filtered to hit the floor only.
    engine::BodyId addCat(const std::shared_ptr<engine::DisplayObject>& object,
                          engine::CollisionListener listener = {}) {
        // No x or y is given: the body starts where its object stands, so the object has to be
        // placed first.
        engine::BodyDef def;
        def.width = 160;
        def.height = 52;
        def.density = 0.7;
        def.friction = 1;
        def.category = kCat;
        // The mask 0x0001 shares no bit with another cat's category 0x0002, so two cats never
        // touch; it does share one with the floor's 0x0001.
        def.mask = kFloor;
        def.object = object;
        def.onCollision = std::move(listener);
        return physics.addBody(def);
    }
    void run(double ms) {
        // Rounded, not cut off, because kFrameMs has no exact binary value: 300 ms must give 18
        // frames even if the quotient comes out a hair below.
        for (long frames = std::lround(ms / kFrameMs); frames > 0; --frames) physics.step(kFrameMs);
    }
};

TEST_F(PhysicsFixture, ABoxFallsOntoTheFloorComesToRestAndLandsOnce) {
    std::vector<engine::Collision> floorHits, catHits;
    // The listeners hold references to vectors local to the test, so the world must not step once
    // the test body has returned.
    engine::BodyId floor = addFloor([&](const auto& c) { floorHits.push_back(c); });
    auto sprite = newRect(240, 74, 160, 52); // centre (320, 100)
    engine::BodyId cat = addCat(sprite, [&](const auto& c) { catHits.push_back(c); });
    ASSERT_NE(cat, 0u);

    physics.start();
    // Gravity is 9.8 * 30 = 294 units per second squared, so 300 ms drops the cat about 13 units.
    // The 530 units down to the floor take some 1.9 s, which is why no hit is heard yet.
    run(300);
    EXPECT_GT(sprite->y, 100) << "the object follows its falling body";
    EXPECT_TRUE(catHits.empty());
    // Brings the total to 5 s, leaving about three seconds after the landing for the box to settle
    // and fall asleep.
    run(4700);

    ASSERT_EQ(catHits.size(), 1u);
    EXPECT_EQ(catHits[0].self, cat);
    EXPECT_EQ(catHits[0].other, floor);
    ASSERT_EQ(floorHits.size(), 1u);
    EXPECT_EQ(floorHits[0].self, floor);
    EXPECT_EQ(floorHits[0].other, cat);

    double x, y, rotation;
    // The resting centre is the floor's top edge less half the cat's height: 656 - 26 = 630.
    ASSERT_TRUE(physics.position(cat, x, y, rotation));
    EXPECT_NEAR(y, 656 - 26, 1.0) << "resting on the floor's top edge";
    EXPECT_NEAR(x, 320, 0.5);
    EXPECT_NEAR(rotation, 0, 0.5);
    EXPECT_FALSE(physics.isAwake(cat));
    // Compared exactly, unlike the checks above: the object has to carry the very values
    // position() reports, even after its body fell asleep.
    EXPECT_EQ(sprite->x, x);
    EXPECT_EQ(sprite->y, y);
    EXPECT_EQ(sprite->rotation, rotation);
}

// A free-falling body gains g/60 of speed on every fixed step, so its speed counts the steps.
TEST_F(PhysicsFixture, StepsOnAFixedSixtiethOfASecondWithAtMostFourAFrame) {
    // The frames are fed to one world in order; steps is the total over all of them.
    struct Case {
        std::vector<double> framesMs;
        int steps;
    };
    // Unused time carries over: 10 + 10 = 20 ms holds one step of 16.67, and four times 8 = 32 ms
    // still holds just one. After the stall the backlog is gone, so the 10 ms that follow add
    // nothing; a kept backlog would give 8 steps. Zero, negative and NaN times count as no time.
    const Case cases[] = {{{kFrameMs}, 1},
                          {{10}, 0},
                          {{10, 10}, 1},
                          {{8, 8, 8, 8}, 1},
                          {{kFrameMs, kFrameMs, kFrameMs}, 3},
                          {{50}, 3},
                          {{1000}, 4}, // a stall runs four steps and drops the rest
                          {{1000, 10}, 4},
                          {{0, -5, std::numeric_limits<double>::quiet_NaN()}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // A world of its own for each case, since time left over from one case would shift the
        // count of the next.
        engine::Physics world;
        engine::BodyDef def;
        def.width = def.height = 10;
        engine::BodyId body = world.addBody(def);
        world.start();
        for (double ms : c.framesMs) world.step(ms);
        double vx, vy;
        ASSERT_TRUE(world.linearVelocity(body, vx, vy));
        // One step adds 9.8 * 30 / 60 = 4.9 to the speed, so three steps give 14.7, and dividing
        // by 4.9 gives back 3. Nothing else is in this world to slow the fall.
        EXPECT_NEAR(vy / (9.8 * 30 / 60), c.steps, 1e-3);
    }
}

TEST_F(PhysicsFixture, AStoppedWorldHoldsStillAndResumesWhereItWas) {
    auto sprite = newRect(0, 0, 20, 20);
    engine::BodyDef def;
    def.width = def.height = 20;
    def.object = sprite;
    engine::BodyId body = physics.addBody(def);
    // These step calls come before start() and must leave no trace, so the centre of the 20 high
    // box stays at exactly 10.
    run(500);
    EXPECT_EQ(sprite->y, 10) << "worlds start stopped";
    physics.start();
    run(500);
    double y = sprite->y;
    EXPECT_GT(y, 10);
    // Stopping ends the movement but keeps the bodies, so the height must match to the last bit
    // and the id stay valid.
    physics.stop();
    run(500);
    EXPECT_EQ(sprite->y, y);
    EXPECT_TRUE(physics.hasBody(body));
}

TEST_F(PhysicsFixture, CatsPassThroughEachOtherButNotThroughTheFloor) {
    engine::BodyId floor = addFloor();
    std::vector<std::pair<engine::BodyId, engine::BodyId>> hits;
    std::vector<std::shared_ptr<engine::Rect>> sprites;
    std::vector<engine::BodyId> cats;
    // The first two boxes span y 74 to 126 and 90 to 142. Were cats solid to each other, they
    // would push apart at once and report hits of their own.
    for (double top : {74.0, 90.0, 500.0}) { // overlapping from the start
        sprites.push_back(newRect(240, top, 160, 52));
        cats.push_back(addCat(sprites.back(), [&](const auto& c) { hits.push_back({c.self, c.other}); }));
    }
    physics.start();
    run(5000);
    // One landing for each cat and nothing more; a contact between cats would raise the count and
    // name an id other than the floor's.
    ASSERT_EQ(hits.size(), 3u);
    for (auto [self, other] : hits) EXPECT_EQ(other, floor);
    for (auto& s : sprites) EXPECT_NEAR(s->y, 630, 1.0) << "all rest on the floor, one inside another";
}

TEST_F(PhysicsFixture, RemovingBodiesInsideACollisionListenerIsSafe) {
    // Whichever side hears the landing first removes both bodies: the other side then hears
    // nothing, and nothing touches a destroyed body.
    int heard = 0;
    // Both bodies get this same listener. Bodies are named by id, not by pointer, so the second
    // removal of c.self is a harmless repeat.
    auto removeBoth = [&](const engine::Collision& c) {
        ++heard;
        physics.removeBody(c.self);
        physics.removeBody(c.other);
        physics.removeBody(c.self);
        EXPECT_FALSE(physics.hasBody(c.self));
        EXPECT_FALSE(physics.hasBody(c.other));
        // Adding from a listener is fine too.
        engine::BodyDef def;
        // This body has no listener, so whatever it touches later cannot raise the count.
        def.width = def.height = 4;
        EXPECT_NE(physics.addBody(def), 0u);
    };
    engine::BodyId floor = addFloor(removeBoth);
    // The cat's lower edge is at 626, 30 units above the floor, so it lands in about half a
    // second, well inside the 2 s run.
    auto sprite = newRect(240, 574, 160, 52);
    engine::BodyId cat = addCat(sprite, removeBoth);
    physics.start();
    run(2000);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(physics.hasBody(cat));
    EXPECT_FALSE(physics.hasBody(floor));
    // What remains is the small body added by the listener; a second call would have left two.
    EXPECT_EQ(physics.bodyCount(), 1u);
    double yAtRemoval = sprite->y;
    run(500);
    EXPECT_EQ(sprite->y, yAtRemoval) << "a removed body moves its object no more";
    // An id already removed, the 0 that addBody returns on failure and an id never given out are
    // all ignored.
    physics.removeBody(cat);
    physics.removeBody(0);
    physics.removeBody(12345);
}

TEST_F(PhysicsFixture, ARemovedOrDroppedObjectTakesItsBodyAlongAtTheNextStep) {
    auto kept = newRect(0, 0, 10, 10);
    auto removed = newRect(100, 0, 10, 10);
    // One def serves three bodies; the object is swapped before each addBody.
    engine::BodyDef def;
    def.width = def.height = 10;
    def.object = kept;
    engine::BodyId a = physics.addBody(def);
    def.object = removed;
    engine::BodyId b = physics.addBody(def);
    auto temporary = newRect(200, 0, 10, 10);
    def.object = temporary;
    engine::BodyId c = physics.addBody(def);
    temporary->removeSelf();
    temporary.reset();
    removed->removeSelf();
    // Taking an object off the stage doesn't touch the world at once: its body is still counted
    // until a step notices.
    EXPECT_EQ(physics.bodyCount(), 3u);
    // stepOnce() works on a world that was never started, and it does the clearing as well.
    physics.stepOnce();
    EXPECT_TRUE(physics.hasBody(a));
    EXPECT_FALSE(physics.hasBody(b));
    EXPECT_FALSE(physics.hasBody(c));
    EXPECT_EQ(physics.bodyCount(), 1u);

    def.object = removed;
    EXPECT_EQ(physics.addBody(def), 0u) << "an object already removed gets no body";
}

TEST_F(PhysicsFixture, AnObjectTheGameMovesCarriesItsBodyAndTypesAndVelocitiesApply) {
    auto floorRect = newRect(0, 656, 640, 90);
    engine::BodyDef def;
    def.type = engine::BodyType::Static;
    def.width = 640;
    def.height = 90;
    def.object = floorRect;
    engine::BodyId floor = physics.addBody(def);
    // The body is static, so the simulation cannot move it: any change in its position comes from
    // the object.
    floorRect->y = 900; // the game moves the strip down
    physics.start();
    run(kFrameMs);
    double x, y, r;
    ASSERT_TRUE(physics.position(floor, x, y, r));
    EXPECT_NEAR(y, 900, 1e-3);

    auto slider = newRect(0, 90, 20, 20); // centre (10, 100)
    // Clears the static type, the size and the strip as object, which would otherwise pass into
    // the next body.
    def = {};
    def.width = def.height = 20;
    def.object = slider;
    engine::BodyId body = physics.addBody(def);
    physics.setBodyType(body, engine::BodyType::Kinematic);
    physics.setLinearVelocity(body, 60, 0); // content units per second
    // 60 units a second for one second takes the centre from x 10 to 70.
    run(1000);
    EXPECT_NEAR(slider->x, 70, 0.5);
    EXPECT_NEAR(slider->y, 100, 1e-3) << "kinematic bodies don't fall";
    physics.setBodyType(body, engine::BodyType::Dynamic);
    // Clears the sideways speed set above, so the body starts falling from rest; 200 ms is enough
    // for about 6 units.
    physics.setLinearVelocity(body, 0, 0);
    run(200);
    EXPECT_GT(slider->y, 100);
}

TEST_F(PhysicsFixture, ShapesWithoutSizeGetNoBody) {
    struct Case {
        engine::BodyShape shape;
        double w, h, r;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN fails every ordered comparison, so a check for "zero or less" would let it through. The
    // 10 by 10 circle shows that width and height don't stand in for a missing radius.
    for (auto [shape, w, h, r] : {Case{engine::BodyShape::Box, 0, 10, 0},
                                  {engine::BodyShape::Box, 10, -1, 0},
                                  {engine::BodyShape::Box, nan, 10, 0},
                                  {engine::BodyShape::Circle, 10, 10, 0},
                                  {engine::BodyShape::Circle, 0, 0, nan}}) {
        engine::BodyDef def;
        def.shape = shape;
        def.width = w;
        def.height = h;
        def.radius = r;
        EXPECT_EQ(physics.addBody(def), 0u);
    }
    engine::BodyDef ball;
    ball.shape = engine::BodyShape::Circle;
    ball.radius = 15;
    EXPECT_NE(physics.addBody(ball), 0u);
    // Only the ball is counted, so the refused shapes left nothing behind in the world.
    EXPECT_EQ(physics.bodyCount(), 1u);
}

} // namespace
