// The App's teardown contract: modules go from the last loaded to the first, the engine's scenes
// before any of them, a module that failed to build can be asked for again, and a destructor that
// reaches for a module not loaded before it ends the program instead of reading a dead one.
#include "App.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Trail = std::vector<std::string>;

// Loaded first by every module below: the trail they write their ends into, which the test
// keeps after the App is gone.
struct Ends {
    explicit Ends(App&) {}
    std::shared_ptr<Trail> trail = std::make_shared<Trail>();
};

template <const char* Name> struct Marker {
    explicit Marker(App& app) : trail(app.require<Ends>().trail) {}
    ~Marker() { trail->push_back(Name); }
    std::shared_ptr<Trail> trail;
};
constexpr char kFirst[] = "first", kSecond[] = "second", kThird[] = "third";
using First = Marker<kFirst>;
using Second = Marker<kSecond>;
using Third = Marker<kThird>;

// A scene made by the engine's scene manager after the modules it borrows.
struct BorrowingScene : engine::Scene {
    explicit BorrowingScene(App& app) : first(app.require<First>()) {}
    ~BorrowingScene() override { first.trail->push_back("scene"); }
    First& first;
};

struct Refuses {
    explicit Refuses(App& app) {
        if (!app.loaded<First>()) throw std::runtime_error("not yet");
    }
};

// Touches at its end a module it did not require when built.
struct Careless {
    explicit Careless(App& app) : app_(app) {}
    ~Careless() { app_.require<Third>(); }
    App& app_;
};

testsupport::TestAppOptions noServer() {
    testsupport::TestAppOptions o;
    o.server = false;
    return o;
}

TEST(AppTeardown, GoesInReverseOfTheStartTheScenesFirst) {
    testsupport::TestApp t(noServer());
    App& app = t.app();
    auto trail = app.require<Ends>().trail;
    app.require<Second>();
    app.require<First>();
    app.require<Third>();
    app.engine().scenes.add("borrowing", [&app] { return std::make_shared<BorrowingScene>(app); });
    app.engine().scenes.gotoScene("borrowing");
    t.engine().advance(0);
    ASSERT_EQ(t.engine().scenes.current(), "borrowing");
    t.relaunch(); // the App goes
    EXPECT_EQ(*trail, (Trail{"scene", "third", "first", "second"}));
}

TEST(AppTeardown, AModuleThatFailedToBuildIsTriedAgain) {
    testsupport::TestApp t(noServer());
    App& app = t.app();
    EXPECT_THROW(app.require<Refuses>(), std::runtime_error);
    EXPECT_FALSE(app.loaded<Refuses>());
    app.require<First>();
    EXPECT_NO_THROW(app.require<Refuses>());
    EXPECT_TRUE(app.loaded<Refuses>());
}

TEST(AppTeardownDeathTest, ADestructorReachingPastTheContractEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Third not loaded at all, or loaded after Careless (so gone first): either way a dead or a
    // new module, during the teardown.
    for (const bool thirdLater : {false, true}) {
        SCOPED_TRACE(thirdLater ? "loaded after it" : "not loaded");
        EXPECT_DEATH(
            {
                testsupport::TestApp t(noServer());
                t.app().require<Careless>();
                if (thirdLater) t.app().require<Third>();
                t.relaunch();
            },
            "module required during teardown");
    }
}

} // namespace
