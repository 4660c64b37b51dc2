#include "App.h"

#include "Module/main_config.h"
#include "engine/Engine.h"

App::App(AppConfig config)
    : settings_(std::move(config.settings)), engine_(std::make_unique<engine::Engine>(std::move(config.engine))) {
    Module::main_config::apply(*this);
}

App::~App() {
    // In reverse of the start (the contract in App.h).
    tearingDown_ = true;
    engine_->scenes.clear();
    kept_.clear();
    while (!modules_.empty()) {
        const Loaded last = modules_.back();
        last.destroy(last.object); // while it goes, it still finds itself and what was loaded before it
        modules_.pop_back();
        index_.erase(last.key);
    }
}

void* App::load(std::type_index key, void* (*make)(App&), void (*destroy)(void*)) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        if (!it->second) throw std::logic_error(std::string("ERROR : module loads itself: ") + key.name());
        return it->second;
    }
    if (tearingDown_)
        throw std::logic_error(std::string("ERROR : module required during teardown, not loaded before: ") +
                               key.name());
    index_[key] = nullptr; // loading
    void* object = nullptr;
    try {
        object = make(*this);
        modules_.push_back({key, object, destroy});
    } catch (...) {
        if (object) destroy(object);
        index_.erase(key); // not loaded: a later require tries again
        throw;
    }
    index_[key] = object;
    return object;
}

void App::print(std::initializer_list<Module::PrintValue> values, std::source_location where) {
    require<Module::print>()(values, where);
}
