// The whole game for screen tests: the build's own pictures, a fixed seed, and a player who has
// finished the tutorial (step 4), started by Startup::main with its first frame run. Saves only in
// the test's temporary folder; it opens no screen beyond start-up's unless a test asks.
#pragma once

#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Options of a screen test: the build's own pictures and a fixed seed.
TestAppOptions screenOptions(int seed);

class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(int seed);
    explicit GameFixture(TestAppOptions options);

    // Tutorial step 4 in the documents folder, then Startup::main and the first frame.
    void SetUp() override;
    // Unless a test turns them on, the server's ad configuration is no usable answer: no slot
    // shows and the game stays in developed mode, so the screens' own taps land where they aim.
    bool liveAds = false;
    // The cat list over the game scene, as its tab opens it (a 100 ms fade), the fade done.
    void showCatList();
    // A screenshot in the build's "shots" folder (a test failure when it can't be written);
    // returns its path.
    std::string shot(const std::string& name);

    TestApp t;
};

} // namespace testsupport
