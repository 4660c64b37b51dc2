#include "support/TestApp.h"

#include "engine/Engine.h"
#include "tools/game-server/Certificate.h"

#include <cmath>
#include <stdexcept>

namespace testsupport {

TestApp::TestApp(TestAppOptions options) : options_(std::move(options)) {
    for (const char* sub : {"documents", "resource", "temporary", "server"}) std::filesystem::create_directories(dir_ / sub);
    gameserver::GameServerConfig c;
    c.dataDir = dir_ / "server";
    if (options_.https) {
        std::string why;
        if (!gameserver::writeSelfSignedCertificate(dir_ / "server" / "cert.pem", dir_ / "server" / "key.pem", &why))
            throw std::runtime_error("no certificate: " + why);
        c.certFile = dir_ / "server" / "cert.pem";
        c.keyFile = dir_ / "server" / "key.pem";
    }
    server_ = std::make_unique<gameserver::GameServer>(c);
    if (options_.server && !server_->start()) throw std::runtime_error("stand-in server: " + server_->error());
    build();
}

TestApp::~TestApp() {
    app_.reset(); // its transfers and timers go before the server does
    server_.reset();
}

void TestApp::build() {
    Settings settings;
    settings.mergeFile(std::filesystem::path(MIKEDAMA_SOURCE_DIR) / "config" / "settings.json");
    settings.set("debug", true);
    if (options_.server) {
        settings.set("server_host", server_->address());
        settings.set("server_scheme", options_.https ? "https" : "http");
        if (options_.https) settings.set("server_ca_file", (dir_ / "server" / "cert.pem").string());
    }
    // Applied last, so a test's own settings win even over the server address set above.
    for (auto& [k, v] : options_.settings.items()) settings.set(k, v);

    AppConfig config;
    config.engine.headless = true;
    config.engine.folders = {dir_ / "documents",
                             options_.builtAssets ? std::filesystem::path(MIKEDAMA_BUILD_DIR) / "assets"
                                                  : dir_ / "resource",
                             dir_ / "temporary"};
    config.engine.wallStart = options_.wallStart;
    config.settings = std::move(settings);
    app_ = std::make_unique<App>(std::move(config));
    log.clear();
    app_->require<Module::print>().out = [this](const std::string& line) { log.push_back(line); };
}

void TestApp::relaunch() {
    // The old App goes before the new one is made. The assignment in build() alone would construct
    // the second while the first still used the same folders.
    app_.reset();
    build();
}

void TestApp::frame() {
    engine::Engine& e = engine();
    // Between frames, as the window's idle wait does: real answers get a moment to arrive.
    if (realWaitMs > 0 && e.http.running() > 0) e.http.wait(realWaitMs);
    e.advance(kFrameMs);
}

void TestApp::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

// The 1e-9 keeps a rounding error from adding a frame: 50 ms is 3 frames, and a quotient a hair
// above 3 must not become 4.
void TestApp::advance(double ms) { frames(static_cast<int>(std::ceil(ms / kFrameMs - 1e-9))); }

bool TestApp::pumpUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        frame();
    }
    // The last frame may have made pred() true, so it is asked once more. With maxFrames 0 it is
    // asked once and no frame runs.
    return pred();
}

} // namespace testsupport
