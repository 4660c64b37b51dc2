// The running game: owns the engine, the settings, the globals of the start-up settings and
// every module, each loaded once on first use (a later load returns the same module), in the
// order the game first asks for them, and torn down in reverse. No other global state exists:
// a test builds a fresh App in a temporary folder and throws it away.
//
// The teardown contract, for every module (and what it owns):
// - A module requires, in its constructor, every module it touches in its destructor. Those are
//   then loaded before it, so they are torn down after it: no module outlives what it uses.
// - The end of the run goes in reverse of its start: first the engine's scenes (the game's
//   scene objects are made after the modules they use), then what keepAlive holds, then the
//   modules from the last loaded to the first, and the engine last (every module may use it).
// - A destructor that requires a module already torn down, or not loaded, is a programming error
//   and ends the program (it would otherwise read a dead module or load one while tearing down).
#pragma once

#include "Module/globals.h"
#include "Module/print.h"
#include "Settings.h"
#include "engine/EngineConfig.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {
class Engine; // engine/Engine.h, included where the engine is used
}

struct AppConfig {
    engine::EngineConfig engine;
    Settings settings;
};

class App {
public:
    explicit App(AppConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Loads a module once: T is built as T(App&) on first use. A module that, while being
    // built, asks for itself again is a programming error, as is a load during the teardown.
    template <class T> T& require() { return *static_cast<T*>(load(typeid(T), &make<T>, &destroy<T>)); }
    template <class T> bool loaded() const { return find<T>() != nullptr; }
    // The module when it is loaded (and not being built), else nullptr; loads nothing.
    template <class T> const T* find() const {
        auto it = index_.find(std::type_index(typeid(T)));
        return it == index_.end() ? nullptr : static_cast<const T*>(it->second);
    }

    engine::Engine& engine() { return *engine_; }
    const Settings& settings() const { return settings_; }
    Settings& settings() { return settings_; }

    Module::Globals g; // the globals of the start-up settings and of main

    // Keeps a listener (or anything else) alive for the whole run, as start-up's are.
    void keepAlive(std::shared_ptr<void> thing) { kept_.push_back(std::move(thing)); }

    // The debug log (Module::print), with the caller's file and line.
    void print(std::initializer_list<Module::PrintValue> values,
               std::source_location where = std::source_location::current());

private:
    // A loaded module and how it goes. No class per module: require<T> instantiates two small
    // functions, not a holder with its virtual destructor, in every file that requires T.
    struct Loaded {
        std::type_index key;
        void* object;
        void (*destroy)(void* object);
    };
    template <class T> static void* make(App& app) { return new T(app); }
    template <class T> static void destroy(void* object) { delete static_cast<T*>(object); }
    // All of require but the building is here, once, not in every module's instantiation.
    void* load(std::type_index key, void* (*make)(App&), void (*destroy)(void*));

    Settings settings_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<Loaded> modules_; // in load order
    std::vector<std::shared_ptr<void>> kept_;
    std::unordered_map<std::type_index, void*> index_;
    bool tearingDown_ = false;
};
