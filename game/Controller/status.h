// The status scene ("Controller.status"), an overlay over the game scene that the tab bar opens.
// For now its page is the wallpaper and the screen's title; the play statistics, the review and
// the share buttons join it later. Saves nothing, listens to nothing.
#pragma once

#include "engine/scene/Scene.h"

#include <memory>

class App;

namespace Controller {

class status : public engine::Scene {
public:
    static constexpr const char* sceneName = "Controller.status";
    static constexpr const char* title = "ステータス";

    explicit status(App& app) : app_(app) {}

    // Registers this module as the scene of its name with the engine's scene manager (once).
    static void registerScene(App& app);

    // show "will" builds a fresh page; hide "did" takes it down (a second hide is harmless).
    void create(engine::SceneEvent&) override {}
    void show(engine::SceneEvent& event) override;
    void hide(engine::SceneEvent& event) override;
    void destroy(engine::SceneEvent&) override {}

    std::shared_ptr<engine::Group> pageView; // the page of the latest opening

private:
    App& app_;
};

} // namespace Controller
