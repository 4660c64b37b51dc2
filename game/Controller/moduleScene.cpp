#include "Controller/moduleScene.h"

#include "App.h"
#include "engine/Engine.h"

namespace Controller {

void addModuleScene(App& app, const std::string& name, std::function<engine::Scene&()> load) {
    auto& scenes = app.engine().scenes;
    if (scenes.has(name)) return;
    // A pointer that owns nothing: the module stays the App's.
    scenes.add(name,
               [load = std::move(load)] { return std::shared_ptr<engine::Scene>(std::shared_ptr<void>(), &load()); });
}

} // namespace Controller
