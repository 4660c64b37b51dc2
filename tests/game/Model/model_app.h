// A fresh game for the models' tests: a real App on a headless engine with a virtual clock in a
// temporary folder, the debug log collected, time played frame by frame, and a restart that
// builds a new App over the same documents folder (as the next launch of the game would).
#pragma once

#include "App.h"
#include "Module/object.h"
#include "support/Frames.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct ModelApp {
    static constexpr double kWall = 1700000000; // 2023-11-14, epoch seconds

    testsupport::TempDir dir{"model"};
    nlohmann::json settings;
    std::unique_ptr<App> app;
    std::vector<std::string> log; // the debug log's lines

    explicit ModelApp(nlohmann::json s = {{"debug", true}, {"seed", 7}}) : settings(std::move(s)) {
        for (const char* sub : {"documents", "resource", "temporary"}) std::filesystem::create_directories(dir / sub);
        start();
    }
    // The next launch: everything in memory is gone, the files stay.
    void restart() {
        const double wall = app->engine().clock.wallSeconds();
        app.reset();
        start(wall);
    }
    template <class T> T& get() { return app->require<T>(); }
    void play(double ms) { testsupport::advance(app->engine(), ms); }

    std::filesystem::path documents() const { return dir / "documents"; }
    std::string file(const std::string& name) const { return dir.read("documents/" + name); }
    void write(const std::string& name, const std::string& text) const { dir.write("documents/" + name, text); }
    bool exists(const std::string& name) const { return std::filesystem::exists(documents() / name); }
    // Names of the documents folder's entries that start with prefix.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(documents()))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
    bool logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    void start(double wall = kWall) {
        AppConfig config;
        config.engine.headless = true;
        config.engine.folders = {dir / "documents", dir / "resource", dir / "temporary"};
        config.engine.wallStart = wall;
        config.settings = Settings(settings);
        app = std::make_unique<App>(std::move(config));
        app->require<Module::print>().out = [this](const std::string& line) { log.push_back(line); };
    }
};

// Records every event a dispatcher sends, in order.
struct Recorder {
    std::vector<Event> events;
    Listener listener = makeListener([this](Event& e) { events.push_back(e); });
    Module::object* source = nullptr;

    explicit Recorder(Module::object& o) : source(&o) { o.addEventListener(listener); }
    ~Recorder() {
        if (source) source->removeEventListener(listener);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : events) n.push_back(e.name);
        return n;
    }
    std::vector<Event> named(const std::string& name) const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.name == name) out.push_back(e);
        return out;
    }
    void clear() { events.clear(); }
};
