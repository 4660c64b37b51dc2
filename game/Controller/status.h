// The status scene ("Controller.status"), an overlay over the game scene that the tab bar opens:
// a fresh status page at every opening, filled by asking the score ledger to send its statistics
// again; it answers the page's review area (the store page, once paid with a fever bell) and its
// share buttons (a share of the score that earns nothing). Saves nothing itself.
#pragma once

#include "Module/object.h"
#include "Plugin/share.h"
#include "View/statusView.h"

#include "engine/scene/Scene.h"

#include <memory>
#include <string>

class App;

namespace Controller {

class status : public engine::Scene {
public:
    static constexpr const char* sceneName = "Controller.status";
    static constexpr const char* sharePicture = "share/share/1.jpg"; // under the image folder
    static constexpr const char* reviewMessage = "レビューする";

    explicit status(App& app);
    ~status() override;

    // Registers this module as the scene of its name with the engine's scene manager (once).
    static void registerScene(App& app);

    // show "will": a new page, the view listener, then every statistic sent again.
    // hide "will": the listener goes and the page stops listening; hide "did": the page
    // leaves the screen. A second hide changes nothing.
    void create(engine::SceneEvent&) override {}
    void show(engine::SceneEvent& event) override;
    void hide(engine::SceneEvent& event) override;
    void destroy(engine::SceneEvent&) override {}

    std::shared_ptr<View::statusView::page> pageView; // the page of the latest opening
    const Listener& viewListener() const { return view_; }

    // The share of the status screen: the score's message with the status picture when the
    // build has it (without a picture otherwise), the download link, no listener.
    Plugin::share_option shareOption() const;

private:
    void onView(Event& e);
    void review();
    void storeStep();
    void share(const std::string& type);

    App& app_;
    Listener view_;
};

} // namespace Controller
