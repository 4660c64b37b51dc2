// game-server: the stand-in game server for local play.
//   game-server --port PORT --data DIR [--host 127.0.0.1] [--base /side/pawstack/] [--tls]
// Port 0 picks a free port. The first line on stdout is "listening HOST:PORT" (with --tls a second
// line "certificate FILE" names the self-signed certificate to trust). Stops on SIGINT or SIGTERM.
#include "tools/game-server/Certificate.h"
#include "tools/game-server/GameServer.h"
#include "tools/game-server/Players.h"
#include "tools/game-server/Social.h"
#include "tools/game-server/Store.h"

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: game-server --port PORT --data DIR [--host HOST] [--base PATH] [--tls]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    gameserver::GameServerConfig config;
    bool tls = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--port") {
            const char* v = value();
            if (!v) return usage();
            try {
                config.port = std::stoi(v);
            } catch (...) { return usage(); }
            if (config.port < 0 || config.port > 65535) return usage();
        } else if (a == "--data") {
            const char* v = value();
            if (!v) return usage();
            config.dataDir = v;
        } else if (a == "--host") {
            const char* v = value();
            if (!v) return usage();
            config.host = v;
        } else if (a == "--base") {
            const char* v = value();
            if (!v) return usage();
            config.basePath = v;
        } else if (a == "--tls") {
            tls = true;
        } else {
            return usage();
        }
    }
    if (config.dataDir.empty()) return usage();
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    if (tls) {
        config.certFile = config.dataDir / "cert.pem";
        config.keyFile = config.dataDir / "key.pem";
        std::string why;
        if (!gameserver::ensureSelfSignedCertificate(config.certFile, config.keyFile, &why)) {
            std::fprintf(stderr, "game-server: %s\n", why.c_str());
            return 1;
        }
    }

    // Every thread started from here on leaves SIGINT and SIGTERM to the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Bodies of many megabytes come and go on many threads: fixed thresholds give each back to
    // the system when freed instead of leaving it in a thread's arena (glibc raises its mmap
    // threshold to the largest block freed), and the arenas stay few.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    mallopt(M_ARENA_MAX, 4);

    std::unique_ptr<gameserver::GameServer> opened;
    try {
        opened = std::make_unique<gameserver::GameServer>(config);
    } catch (const gameserver::StoreError& e) {
        std::fprintf(stderr, "game-server: %s\n", e.what());
        return 1;
    }
    gameserver::GameServer& server = *opened;
    if (!server.start()) {
        std::fprintf(stderr, "game-server: %s\n", server.error().c_str());
        return 1;
    }
    std::cout << "listening " << server.address() << std::endl;
    if (tls) std::cout << "certificate " << config.certFile.string() << std::endl;
    if (!server.players().keptAside().empty())
        std::cerr << "game-server: players file was unreadable, kept as " << server.players().keptAside() << std::endl;
    if (!server.social().keptAside().empty())
        std::cerr << "game-server: social file was unreadable, kept as " << server.social().keptAside() << std::endl;

    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
