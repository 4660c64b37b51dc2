// The game scene: the one scene start-up enters, never hidden; every other screen opens as an
// overlay above it. For now it holds the play field's backdrop; the play field, the taps, the
// falling cats, the fever and the visitors come with the play field itself.
#pragma once

#include "engine/scene/Scene.h"

class App;

namespace Controller {

class game : public engine::Scene {
public:
    static constexpr const char* sceneName = "Controller.game";
    explicit game(App& app) : app_(app) {}
    // Registers the scene with the engine's scene manager (once).
    static void registerScene(App& app);

    void create(engine::SceneEvent& event) override;
    void show(engine::SceneEvent& event) override;

private:
    App& app_;
};

} // namespace Controller
