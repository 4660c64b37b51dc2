// The store scene: its page, the popup's purchase requests and the models' answers.
#include "Controller/store.h"

#include "App.h"
#include "Controller/moduleScene.h"
#include "Model/reward.h"
#include "Model/scoreModel.h"
#include "Model/spModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "Module/lua.h"
#include "Plugin/analytics.h"
#include "engine/Engine.h"

namespace Controller {

namespace {

bool isSuccess(const Event& e) { return e.text("result") == "success"; }

} // namespace

store::store(App& app) : app_(app) {
    app_.require<Model::scoreModel>();
    app_.require<Model::ticketModel>();
    app_.require<Model::spModel>();
    app_.require<Model::stageModel>();
    app_.require<Model::reward>();
    app_.require<Plugin::analytics>();
    app_.require<View::storeView>();
    view_ = makeListener([this](Event& e) { onView(e); });
    model_ = makeListener([this](Event& e) { onModel(e); });
}

store::~store() {
    stopListening();
    if (pageView) pageView->remove();
}

void store::registerScene(App& app) {
    addModuleScene(app, sceneName, [&app]() -> engine::Scene& { return app.require<store>(); });
}

void store::show(engine::SceneEvent& event) {
    if (event.phase != engine::ScenePhase::Will) return;
    if (pageView) pageView->remove(); // a page left from an opening that never hid
    // The page listens to the models first; the controller registers after it.
    pageView = app_.require<View::storeView>().newPage(*view);
    auto& ticket = app_.require<Model::ticketModel>();
    auto& sp = app_.require<Model::spModel>();
    auto& stage = app_.require<Model::stageModel>();
    sp.addEventListener(model_);
    ticket.addEventListener(model_);
    stage.addEventListener(model_);
    app_.require<Model::reward>().addEventListener(model_);
    app_.require<View::storeView>().addEventListener(view_);
    ticket.get();
    sp.getStoreInfo();
    stage.get();
}

void store::hide(engine::SceneEvent& event) {
    stopListening();
    if (!pageView) return;
    pageView->destroy(); // stops listening, takes its popup down
    // The page stays while the overlay fades out, then goes.
    if (event.phase == engine::ScenePhase::Did) {
        pageView->remove();
        pageView.reset();
    }
}

void store::stopListening() {
    // Removing what is not registered changes nothing, so a second hide is harmless.
    app_.require<Model::spModel>().removeEventListener(model_);
    app_.require<Model::ticketModel>().removeEventListener(model_);
    app_.require<Model::stageModel>().removeEventListener(model_);
    app_.require<Model::reward>().removeEventListener(model_);
    app_.require<View::storeView>().removeEventListener(view_);
}

void store::onView(Event& e) {
    if (e.name != "store-pointBuy") return;
    const std::string type = e.text("type");
    const int id = static_cast<int>(e.number("id"));
    const double gold = app_.require<Model::scoreModel>().get();
    if (type == "spitem") app_.require<Model::spModel>().buy(gold); // always the next teaser
    else if (type == "spbox") app_.require<Model::spModel>().buyBox(id, gold);
    else if (type == "stage") app_.require<Model::stageModel>().buy(id, gold);
}

void store::onModel(Event& e) {
    if (e.name == "reward") {
        rewardVisit(isSuccess(e));
        return;
    }
    if (!isSuccess(e)) return;
    auto& score = app_.require<Model::scoreModel>();
    if (e.name == "sp-buy" || e.name == "spbox-buy") {
        score.add(-e.number("cost"));
    } else if (e.name == "stage-buy") {
        score.add(-e.number("cost"));
        score.setTapScore(); // the new tool's cats per tap
    }
}

void store::rewardVisit(bool first) {
    app_.require<Plugin::analytics>().logEvent(first ? "shop_reward" : "shop_reward_twice");
    // The player is off in the browser: the answer waits a second, and comes even when the
    // store has closed meanwhile.
    App& app = app_;
    app_.engine().timers.after(rewardAlertDelayMs, [&app, first](engine::TimerEvent&) {
        if (first) {
            app.engine().showAlert({"", rewardMessage, {"OK"}, {}});
            app.require<Model::ticketModel>().addNumber();
        } else {
            app.engine().showAlert({"", rewardTwiceMessage, {"OK"}, {}});
        }
    });
}

} // namespace Controller
