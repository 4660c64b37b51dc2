// The configuration every test, fuzz target and benchmark starts an App from: its documents,
// resource and temporary folders below one folder (made here), the headless engine on its
// virtual clock. Header only, so the benchmarks use it without the test support library (the
// including target defines MIKEDAMA_BUILD_DIR, the build tree with the generated assets).
#pragma once

#include "App.h"

#include <filesystem>

namespace testsupport {

struct AppFolders {
    bool builtAssets = false; // the resource folder is the build's generated pictures and sounds
    double wallStart = 1700000000;
};

inline AppConfig appOnFolders(const std::filesystem::path& dir, const AppFolders& options = {}) {
    for (const char* sub : {"documents", "resource", "temporary"}) std::filesystem::create_directories(dir / sub);
    AppConfig config;
    config.engine.headless = true;
    config.engine.folders = {dir / "documents",
                             options.builtAssets ? std::filesystem::path(MIKEDAMA_BUILD_DIR) / "assets"
                                                 : dir / "resource",
                             dir / "temporary"};
    config.engine.wallStart = options.wallStart;
    return config;
}

} // namespace testsupport
