// The game fixture: a fresh App in a temporary folder on the headless engine and its virtual
// clock, with the stand-in game server on a free loopback port as its server_host. Frames advance
// the engine clock by 1000/60 ms each; while transfers run, each frame first waits briefly (real
// time) on their sockets, so real answers arrive between virtual frames. Nothing sleeps.
#pragma once

#include "App.h"
#include "engine/Engine.h"
#include "support/TempDir.h"
#include "tools/game-server/GameServer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct TestAppOptions {
    nlohmann::json settings = nlohmann::json::object(); // over the committed defaults
    bool https = false;                                 // serve https with a self-signed certificate the engine trusts
    bool server = true;                                 // start the stand-in server (server_host points at it)
    double wallStart = 1700000000;
    bool builtAssets = false; // the resource folder is the build's generated assets (screens)
};

class TestApp {
public:
    static constexpr double kFrameMs = 1000.0 / 60;

    explicit TestApp(TestAppOptions options = {});
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    App& app() { return *app_; }
    engine::Engine& engine() { return app_->engine(); }
    gameserver::GameServer& server() { return *server_; }
    const TempDir& dir() const { return dir_; }
    std::filesystem::path documents() const { return dir_ / "documents"; }

    // A new App on the same folders and server: the next launch of the game.
    void relaunch();

    // One frame of kFrameMs.
    void frame();
    void frames(int n);
    // At least ms of engine time, in whole frames.
    void advance(double ms);
    // Frames until pred() holds (checked after each frame); false when maxFrames ran out.
    bool pumpUntil(const std::function<bool()>& pred, int maxFrames);

    // Real milliseconds a frame may wait on running transfers (0: none). Tests that hold a
    // connection open across many virtual seconds lower it.
    int realWaitMs = 10;
    // The debug log of the current App (debug is on in tests).
    std::vector<std::string> log;

private:
    void build();

    TestAppOptions options_;
    TempDir dir_{"app"};
    std::unique_ptr<gameserver::GameServer> server_;
    std::unique_ptr<App> app_;
};

} // namespace testsupport
