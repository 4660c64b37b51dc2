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
        const std::type_index key = modules_.back()->key;
        modules_.pop_back(); // while it goes, it still finds itself and what was loaded before it
        index_.erase(key);
    }
}

void App::print(std::initializer_list<Module::PrintValue> values, std::source_location where) {
    require<Module::print>()(values, where);
}
