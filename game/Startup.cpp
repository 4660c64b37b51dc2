#include "Startup.h"

#include "App.h"
#include "View/ads.h"
#include "Controller/game.h"
#include "Controller/level.h"
#include "Controller/review.h"
#include "Module/sound.h"
#include "Controller/status.h"
#include "Controller/store.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/store_model.h"
#include "Model/tutorialModel.h"
#include "Model/userModel.h"
#include "Module/library.h"
#include "Module/mrutil.h"
#include "Module/network.h"
#include "Module/remotePopup.h"
#include "Module/lua.h"
#include "Module/number.h"
#include "Plugin/ads.h"
#include "Plugin/vorelAds.h"
#include "Plugin/webviewAds.h"
#include "Plugin/analytics.h"
#include "Plugin/browser.h"
#include "Plugin/notification/notification.h"
#include "Plugin/share.h"
#include "View/headerView.h"
#include "View/menuView.h"
#include "View/notificationBanner.h"
#include "View/tutorialView.h"
#include "engine/Engine.h"

namespace Startup {

namespace {

// The framework modules, loaded once in their fixed order (the debug log first).
void loadFramework(App& app) {
    app.require<Module::print>();
    app.require<Module::mrutil>();
    // Saves of play land in the frame after the one that made them, each file once.
    app.require<Module::library>().coalesceWrites();
    app.require<Module::network>();                   // fnetwork
    auto& popup = app.require<Module::remotePopup>(); // answers' "remote_popup"
    // A popup shows over the home screen with its ads down (the ad layout is loaded when first
    // asked for).
    popup.adsDown = [&app] { app.require<View::ads>().remove(); };
    popup.adsUp = [&app] { app.require<View::ads>().live(); };
    // Its pages open in the browser's card (loaded when first asked for).
    popup.openScheme = [&app](const std::string& url) { app.require<Plugin::browser>().open(url); };
}

// The score ledger hears the system's start, suspend, resume and exit (it plans and settles
// the visits and keeps its file).
void listenToSystem(App& app) {
    auto& score = app.require<Model::scoreModel>();
    auto listener =
        std::make_shared<std::function<void(const engine::SystemEvent&)>>([&score](const engine::SystemEvent& e) {
            if (e.type == "applicationStart") score.onStart();
            else if (e.type == "applicationSuspend") score.onSuspend();
            else if (e.type == "applicationResume") score.onResume();
            else if (e.type == "applicationExit") score.onExit();
        });
    app.engine().runtime.addSystem(listener);
    app.keepAlive(listener);
}

// The review prompt opens when the score ledger says it is due (the prompt is loaded when first
// asked for and decides itself whether to appear).
void listenToReviewDue(App& app) {
    auto listener = makeListener([&app](Event& e) {
        if (e.name == "review-due") app.require<Controller::review>().show();
    });
    app.require<Model::scoreModel>().addEventListener(listener);
    app.keepAlive(listener);
}

// The ad configuration's answer: the developed flag and the share templates.
void listenToAdConfiguration(App& app, Plugin::ads& ads) {
    auto listener = makeListener([&app, &ads](Event& e) {
        const auto answer = readAdConfiguration(e);
        if (!answer) return;
        app.g.isDeveloped = answer->developed;
        if (answer->developed) ads.show("interstitial");
        app.g.share_data = answer->share;
    });
    ads.addEventListener(listener);
    app.keepAlive(listener);
}

// The own ad network's full-screen ad takes the home screen's slots down while it shows.
void listenToOwnInterstitial(App& app, Plugin::ads& ads) {
    auto listener = makeListener([&app](Event& e) {
        app.print({"ads:", e.name});
        switch (ownAdStep(e)) {
        case OwnAdStep::RemoveSlots: app.require<View::ads>().remove(); break;
        case OwnAdStep::PlaceSlots: app.require<View::ads>().live(); break;
        case OwnAdStep::None: break;
        }
    });
    ads.addEventListener(listener);
    app.keepAlive(listener);
}

// Opens the tutorial overlay of the step saved; step 4 (or anything else) opens none.
void resumeTutorial(App& app, View::tutorialView& view) {
    switch (app.require<Model::tutorialModel>().get()) {
    case 0: view.tuto1(); break;
    case 1: view.tuto2(); break;
    case 2: view.tuto3(); break;
    case 3: view.tuto4(); break;
    default: break;
    }
}

// Moves the tutorial on. Registered before any screen exists, so it is the cat model's first
// listener: a successful unlock at step 2 moves the step before the screens hear of it.
void listenToTutorial(App& app, View::tutorialView& view) {
    auto& step = app.require<Model::tutorialModel>();
    auto& analytics = app.require<Plugin::analytics>();
    auto listener = makeListener([&app, &view, &step, &analytics](Event& e) {
        if (e.name == "tutorial-finish1") {
            step.tutorial(1);
            view.tuto2();
            analytics.logEvent("tutorial1_finish");
        } else if (e.name == "tutorial-finish2") {
            step.tutorial(2);
            view.tuto3();
            app.require<Model::scoreModel>().addAndSave(100); // the second cat's price, kept at once
            analytics.logEvent("tutorial2_finish");
        } else if (e.name == "tutorial-finish3") {
            step.tutorial(3);
            analytics.logEvent("tutorial3_finish");
        } else if (e.name == "tutorial-finish4") {
            step.tutorial(4);
            analytics.logEvent("tutorial4_finish");
        } else if (e.name == "chara-open" && step.get() == 2 && e.has("result") && e.at("result") == "success") {
            step.tutorial(3);
            view.tuto4();
        }
    });
    view.addEventListener(listener);
    app.require<Model::charaModel>().addEventListener(listener);
    app.keepAlive(listener);
}

// The push keys are settings of the build (empty on this desktop unless given); never logged.
void startNotifications(App& app) {
    app.require<Plugin::notification>().init({{"one_signal_application_key", app.settings().text("push_app_key")},
                                              {"google_product_number", app.settings().text("push_sender")}});
    app.require<View::notificationBanner>();
}

} // namespace

std::optional<AdConfiguration> readAdConfiguration(const Event& e) {
    if (e.name != "hidden_wall") return std::nullopt;
    AdConfiguration answer;
    answer.developed = e.has("result") && lua::truthy(e.at("result"));
    if (e.has("share")) answer.share = nlohmann::json(e.at("share"));
    return answer;
}

OwnAdStep ownAdStep(const Event& e) {
    if (e.name != "interstitial" || e.text("type") != "vorelAds") return OwnAdStep::None;
    const std::string phase = e.text("phase");
    if (phase == "showed") return OwnAdStep::RemoveSlots;
    if (phase == "closed") return OwnAdStep::PlaceSlots;
    return OwnAdStep::None;
}

void main(App& app) {
    auto& g = app.g;
    loadFramework(app);                     // 1. framework modules
    g.isDeveloped = true;                   // 3.
    auto& ads = app.require<Plugin::ads>(); // 4. the ad dispatcher
    app.require<Plugin::webviewAds>();      //    its page services attach themselves
    app.require<Plugin::vorelAds>();
    listenToAdConfiguration(app, ads); // 5. listening before the request goes out
    ads.init();
    app.require<Plugin::analytics>(); // 6.
    startNotifications(app);          // 7. push registration and the banner
    auto& share = app.require<Plugin::share>(); // 8. sharing, the sound bank, the player model
    // A post's "@score": the score as last loaded, without loading the score model.
    share.score = [&app] { return Model::scoreModel::current(app); };
    app.require<Module::sound>();
    auto& users = app.require<Model::userModel>();
    users.restore();                                                          // 9. restore the player or register anew
    app.require<View::menuView>().create()->y = g.H - View::menuView::height; // 10. the tab bar
    app.require<View::headerView>().create();                                 // 11. the score header, above every scene
    app.require<Model::charaModel>();                                         // 12.
    app.require<Model::scoreModel>();
    listenToReviewDue(app);
    listenToSystem(app);
    auto& tutorialView = app.require<View::tutorialView>(); // 13.
    app.require<Model::tutorialModel>().init();
    resumeTutorial(app, tutorialView);             // 14.
    listenToTutorial(app, tutorialView);           // 15. first listener of the cat model
    app.require<Model::store_model>().getReward(); // 16. the promoted-app offer, once
    app.require<Controller::review>().prepare();   // 17. the review picture
    app.engine().physics.start();                  // 18. the physics world runs until the end
    Controller::level::registerScene(app);         // the overlays the tab bar opens
    Controller::store::registerScene(app);
    Controller::status::registerScene(app);
    Controller::game::registerScene(app); // 19. enter the game scene, no effect
    app.engine().scenes.gotoScene(Controller::game::sceneName);
    listenToOwnInterstitial(app, ads); // 20.
}

} // namespace Startup
