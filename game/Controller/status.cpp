// The status scene's page: the wallpaper, which swallows taps, and the title on its ribbon.
#include "Controller/status.h"

#include "App.h"
#include "Module/display.h"
#include "Module/displayutil.h"

namespace Controller {

void status::registerScene(App& app) {
    auto& scenes = app.engine().scenes;
    if (scenes.has(sceneName)) return;
    // The module is the scene; the manager only borrows it.
    scenes.add(sceneName, [&app] { return std::shared_ptr<engine::Scene>(std::shared_ptr<void>(), &app.require<status>()); });
}

void status::show(engine::SceneEvent& event) {
    if (event.phase != engine::ScenePhase::Will) return;
    if (pageView) pageView->removeSelf();
    const auto& g = app_.g;
    pageView = view->newGroup();
    pageView->name = "statusPage";

    engine::DisplayObjectRef background =
        app_.require<Module::display>().newImage(*pageView, g.ImgDir + "store/background.png");
    if (background) {
        background->setSize(g.W, g.H);
        background->setTopLeft(0, 0);
    } else {
        background = Module::createBlackFilter(0, 0, g.W, g.H, *pageView, engine::Color{255, 246, 227, 255});
    }
    background->name = "background";
    background->on("touch", Module::returnTrue);
    background->on("tap", Module::returnTrue);

    // The title on a ribbon just under the header.
    engine::RoundedRectDef ribbon;
    ribbon.width = 360;
    ribbon.height = 70;
    ribbon.left = (g.W - ribbon.width) / 2;
    ribbon.top = 103 + 40 + g.SH;
    ribbon.radius = 35;
    ribbon.fill = {92, 196, 138, 255};
    ribbon.stroke = {74, 46, 35, 255};
    ribbon.strokeWidth = 4;
    pageView->newRoundedRect(ribbon)->name = "ribbon";
    engine::TextDef def;
    def.text = title;
    def.size = 36;
    def.bold = true;
    def.color = {255, 255, 255, 255};
    auto t = pageView->newText(def);
    t->name = "title";
    t->x = g.W / 2;
    t->y = ribbon.top + ribbon.height / 2;
}

void status::hide(engine::SceneEvent& event) {
    // The page stays while the overlay fades out, then goes.
    if (event.phase != engine::ScenePhase::Did || !pageView) return;
    pageView->removeSelf();
    pageView.reset();
}

} // namespace Controller
