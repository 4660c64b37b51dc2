// The models' view of the game fixture: a real App on the headless engine and its virtual clock
// in a temporary folder (no server), time played frame by frame, the documents folder's files at
// hand, and a restart that builds a new App over the same folder (the next launch of the game).
#pragma once

#include "App.h"
#include "Module/object.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct ModelApp {
    static constexpr double kWall = 1700000000; // 2023-11-14, epoch seconds

    testsupport::TestApp t;
    App* app;
    std::vector<std::string>& log; // the debug log's lines

    // The models talk to no server; the seed makes the falling cats' draws repeatable.
    explicit ModelApp(nlohmann::json settings = {{"seed", 7}})
        : t(options(std::move(settings))), app(&t.app()), log(t.log) {}
    // The next launch: everything in memory is gone, the files stay.
    void restart() {
        t.relaunch();
        app = &t.app();
    }
    template <class T> T& get() { return app->require<T>(); }
    // Plays ms of engine time frame by frame, landing on it exactly.
    void play(double ms) { app->engine().advance(ms); }

    std::filesystem::path documents() const { return t.documents(); }
    std::string file(const std::string& name) const { return t.dir().read("documents/" + name); }
    void write(const std::string& name, const std::string& text) const { t.dir().write("documents/" + name, text); }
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
    static testsupport::TestAppOptions options(nlohmann::json settings) {
        testsupport::TestAppOptions o;
        o.settings = std::move(settings);
        o.server = false;
        o.wallStart = kWall;
        return o;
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
