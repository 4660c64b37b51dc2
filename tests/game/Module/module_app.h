// A fresh App for the framework's tests: headless engine on a virtual clock, every folder in
// its own temporary folder, and the debug log's lines collected instead of written.
#pragma once

#include "App.h"
#include "support/AppOnFolders.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

struct ModuleApp {
    testsupport::TempDir dir{"module"};
    std::unique_ptr<App> app;
    std::vector<std::string> lines; // the debug log

    explicit ModuleApp(nlohmann::json settings = {{"debug", true}}, double wall = 1700000000)
        : settings_(std::move(settings)), wall_(wall) {
        launch();
    }
    // A new App on the same folders: the next start of the game.
    void relaunch() {
        app.reset();
        lines.clear();
        launch();
    }
    std::filesystem::path documents() const { return dir / "documents"; }

private:
    void launch() {
        AppConfig config = testsupport::appOnFolders(dir.path(), {.wallStart = wall_});
        config.settings = Settings(settings_);
        app = std::make_unique<App>(std::move(config));
        app->require<Module::print>().out = [this](const std::string& line) { lines.push_back(line); };
    }
    nlohmann::json settings_;
    double wall_;
};
