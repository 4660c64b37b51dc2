// The store scene ("Controller.store"), an overlay over the game scene: a fresh page at every
// opening, dropped when it hides; it passes the popup's purchase requests to the teaser and tool
// models with the current gold and deducts a price only after the model reports success; a
// promoted app's first visit earns a fever bell a second later.
#pragma once

#include "Module/object.h"
#include "View/storeView.h"

#include "engine/scene/Scene.h"

#include <memory>

class App;

namespace Controller {

class store : public engine::Scene {
public:
    static constexpr const char* sceneName = "Controller.store";
    static constexpr double rewardAlertDelayMs = 1000; // from a promoted app's visit to its answer
    static constexpr const char* rewardMessage = "フィーバー鈴を１枚GETしました！！";
    static constexpr const char* rewardTwiceMessage = "同じアプリでは１度しかフィーバー鈴をもらえないよ。。";

    explicit store(App& app);
    ~store() override;

    // Registers this module as the scene of its name with the engine's scene manager (once).
    static void registerScene(App& app);

    // show "will": a new page, the listeners, then the three models asked for their data.
    // hide "will": the page stops listening (its popup goes) and so do the listeners; hide
    // "did": the page leaves the screen. A second hide changes nothing.
    void create(engine::SceneEvent&) override {}
    void show(engine::SceneEvent& event) override;
    void hide(engine::SceneEvent& event) override;
    void destroy(engine::SceneEvent&) override {}

    std::shared_ptr<View::storeView::page> pageView; // the page of the latest opening

    // The two listeners, registered only while the store is shown.
    const Listener& viewListener() const { return view_; }
    const Listener& modelListener() const { return model_; }

private:
    void onView(Event& e);
    void onModel(Event& e);
    void stopListening();
    // A promoted app's visit was reported: the first of its app earns a bell.
    void rewardVisit(bool first);

    App& app_;
    Listener view_, model_;
};

} // namespace Controller
