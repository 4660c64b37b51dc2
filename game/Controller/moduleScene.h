// A scene that is a module itself (the status, store and cat list screens): the scene manager
// makes it by loading the module when the scene first opens and only borrows it, so the module
// lives on with the App and comes back as it was. Owns nothing.
#pragma once

#include <functional>
#include <string>

class App;

namespace engine {
class Scene;
}

namespace Controller {

// Adds the scene name, made by load() (App::require of the module), unless one of that name is
// there already.
void addModuleScene(App& app, const std::string& name, std::function<engine::Scene&()> load);

} // namespace Controller
