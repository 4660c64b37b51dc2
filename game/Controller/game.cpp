#include "Controller/game.h"

#include "App.h"

namespace Controller {

void game::registerScene(App& app) {
    auto& scenes = app.engine().scenes;
    if (!scenes.has(sceneName)) scenes.add(sceneName, [&app] { return std::make_shared<game>(app); });
}

void game::create(engine::SceneEvent&) {
    // A warm floor colour under everything until the play field's pictures are drawn.
    engine::RectDef def;
    def.left = 0;
    def.top = 0;
    def.width = app_.g.W;
    def.height = app_.g.H;
    def.fill = {255, 236, 210, 255};
    auto backdrop = view->newRect(def);
    backdrop->name = "backdrop";
}

void game::show(engine::SceneEvent&) {}

} // namespace Controller
