#include "Startup.h"

#include "App.h"
#include "Controller/game.h"
#include "Controller/sound.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/tutorialModel.h"
#include "Model/userModel.h"
#include "Module/library.h"
#include "Module/mrutil.h"
#include "Module/network.h"
#include "Module/number.h"

namespace Startup {

namespace {

// The framework modules, loaded once in their fixed order (the debug log first).
void loadFramework(App& app) {
    app.require<Module::print>();
    app.require<Module::mrutil>();
    app.require<Module::library>();
    app.require<Module::network>(); // fnetwork
}

// The score ledger hears the system's start, suspend, resume and exit (it plans and settles
// the visits and keeps its file).
void listenToSystem(App& app) {
    auto& score = app.require<Model::scoreModel>();
    auto listener = std::make_shared<std::function<void(const engine::SystemEvent&)>>(
        [&score](const engine::SystemEvent& e) {
            if (e.type == "applicationStart") score.onStart();
            else if (e.type == "applicationSuspend") score.onSuspend();
            else if (e.type == "applicationResume") score.onResume();
            else if (e.type == "applicationExit") score.onExit();
        });
    app.engine().runtime.addSystem(listener);
    app.keepAlive(listener);
}

} // namespace

void main(App& app) {
    auto& g = app.g;
    loadFramework(app);                        // 1. framework modules
    g.isDeveloped = true;                      // 3.
    app.require<Controller::sound>();          // 8. sound bank, then the player model
    auto& users = app.require<Model::userModel>();
    users.restore();                           // 9. restore the player or register anew
    app.require<Model::charaModel>();          // 12.
    app.require<Model::scoreModel>();
    listenToSystem(app);
    app.require<Model::tutorialModel>().init(); // 13.
    app.engine().physics.start();              // 18. the physics world runs until the end
    Controller::game::registerScene(app);      // 19. enter the game scene, no effect
    app.engine().scenes.gotoScene(Controller::game::sceneName);
}

} // namespace Startup
