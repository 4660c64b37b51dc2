// The cat list scene ("Controller.level"), an overlay over the game scene: it builds the list
// page once and carries out what the cat popup asks (unlock, level-up, item, share), deducting a
// price only after the cat model reports success. Saves nothing itself; shows every refusal.
#pragma once

#include "Module/object.h"
#include "Plugin/share.h"
#include "View/levelView.h"

#include "engine/scene/Scene.h"

#include <memory>
#include <string>

class App;

namespace Controller {

class level : public engine::Scene {
public:
    static constexpr const char* sceneName = "Controller.level";

    explicit level(App& app);
    ~level() override;

    // Registers this module as the scene of its name with the engine's scene manager (once).
    static void registerScene(App& app);

    // create builds the page; show (each phase) registers the view listener on the list view
    // and the cat popup and the model listener on the cat model; hide (each phase) removes
    // them; destroy takes the page down.
    void create(engine::SceneEvent& event) override;
    void show(engine::SceneEvent& event) override;
    void hide(engine::SceneEvent& event) override;
    void destroy(engine::SceneEvent& event) override;

    std::shared_ptr<View::levelView::page> pageView; // the list page, from create on

    // What the share of cat id sends: its share picture, the score without its fraction, the
    // download link; no listener, no fever bell.
    Plugin::share_option charaShareOption(int id) const;

    // The two listeners, registered only while the list is shown.
    const Listener& viewListener() const { return view_; }
    const Listener& modelListener() const { return model_; }

private:
    void onView(Event& e);
    void onModel(Event& e);
    void shareChara(const std::string& type, int id);
    void alert(const std::string& message);

    App& app_;
    Listener view_, model_;
};

} // namespace Controller
