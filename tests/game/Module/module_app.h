// A fresh App for the framework's tests: headless engine on a virtual clock, every folder in
// its own temporary folder, and the debug log's lines collected instead of written.
#pragma once

#include "App.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

struct ModuleApp {
    testsupport::TempDir dir{"module"};
    std::unique_ptr<App> app;
    std::vector<std::string> lines; // the debug log

    explicit ModuleApp(nlohmann::json settings = {{"debug", true}}, double wall = 1700000000) {
        for (const char* sub : {"documents", "resource", "temporary"}) std::filesystem::create_directories(dir / sub);
        AppConfig config;
        config.engine.headless = true;
        config.engine.folders = {dir / "documents", dir / "resource", dir / "temporary"};
        config.engine.wallStart = wall;
        config.settings = Settings(std::move(settings));
        app = std::make_unique<App>(std::move(config));
        app->require<Module::print>().out = [this](const std::string& line) { lines.push_back(line); };
    }
    std::filesystem::path documents() const { return dir / "documents"; }
};
