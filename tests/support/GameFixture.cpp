/*
 * Boots the whole game once per test: the constructors only fill in the options, and SetUp
 * prepares the folders and the server before it starts the app.
 */
#include "support/GameFixture.h"

#include "Controller/level.h"
#include "Startup.h"
#include "engine/Engine.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

TestAppOptions screenOptions(int seed) {
    TestAppOptions o;
    o.builtAssets = true;
    o.settings = {{"seed", seed}};
    return o;
}

GameFixture::GameFixture(int seed) : t(screenOptions(seed)) {}
GameFixture::GameFixture(TestAppOptions options) : t(std::move(options)) {}

void GameFixture::SetUp() {
    std::filesystem::create_directories(t.documents());
    std::ofstream(t.documents() / "tutorial.json") << "4";
    // Scripted before Startup::main, so any ad request made during start-up already meets this
    // answer. A test that wants ads sets liveAds before SetUp runs.
    if (!liveAds) t.server().script("ads/init.php", gameserver::Script::reply(200, "{}").always());
    Startup::main(t.app());
    t.advance(0);
}

void GameFixture::showCatList() {
    t.engine().scenes.showOverlay(Controller::level::sceneName, {"fade", 100});
    // 200 ms outlast the 100 ms fade.
    t.advance(200);
}

std::string GameFixture::shot(const std::string& name) {
    const auto dir = std::filesystem::path(MIKEDAMA_BUILD_DIR) / "shots";
    std::filesystem::create_directories(dir);
    const auto file = dir / name;
    EXPECT_TRUE(t.engine().screenshot(file.string()));
    return file.string();
}

} // namespace testsupport
