#include "App.h"

#include "Module/main_config.h"
#include "engine/Engine.h"

App::App(AppConfig config)
    : settings_(std::move(config.settings)),
      engine_(std::make_unique<engine::Engine>(std::move(config.engine))) {
    Module::main_config::apply(*this);
}

App::~App() {
    // Modules go in reverse load order: later modules may still talk to earlier ones.
    kept_.clear();
    while (!modules_.empty()) modules_.pop_back();
}

void App::print(std::initializer_list<Module::PrintValue> values, std::source_location where) {
    require<Module::print>()(values, where);
}
