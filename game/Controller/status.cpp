// The status scene: its page, the review area and the share buttons.
#include "Controller/status.h"

#include "App.h"
#include "Controller/moduleScene.h"
#include "Plugin/browser.h"
#include "Controller/game.h"
#include "Controller/review.h"
#include "Model/resultModel.h"
#include "Model/reviewModel.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Module/lua.h"

#include "engine/Engine.h"
#include "engine/Files.h"

namespace Controller {

status::status(App& app) : app_(app) {
    app_.require<Model::scoreModel>();
    app_.require<Model::resultModel>();
    app_.require<Model::reviewModel>();
    app_.require<Model::ticketModel>();
    app_.require<Controller::review>();
    app_.require<Plugin::share>();
    app_.require<View::statusView>();
    view_ = makeListener([this](Event& e) { onView(e); });
}

status::~status() {
    app_.require<View::statusView>().removeEventListener(view_);
    if (pageView) pageView->drop();
}

void status::registerScene(App& app) {
    addModuleScene(app, sceneName, [&app]() -> engine::Scene& { return app.require<status>(); });
}

void status::show(engine::SceneEvent& event) {
    if (event.phase != engine::ScenePhase::Will) return;
    if (pageView) pageView->drop(); // a page left from an opening that never hid
    auto& statusView = app_.require<View::statusView>();
    pageView = statusView.newPage();
    pageView->create(*view);
    statusView.addEventListener(view_);
    app_.require<Model::resultModel>().get();
    // Every row is filled before the screen is seen.
    auto& score = app_.require<Model::scoreModel>();
    score.setMaxScore();
    score.setTotalScore();
    score.setStartedDate();
    score.setTotalTap();
    score.setTotalEnemy();
    score.setTotalEnemyAtack();
    score.setTotalRejectIdol();
    score.setTotalSpNum();
}

void status::hide(engine::SceneEvent& event) {
    app_.require<View::statusView>().removeEventListener(view_);
    if (!pageView) return;
    pageView->remove();
    // The page stays while the overlay fades out, then goes.
    if (event.phase == engine::ScenePhase::Did) {
        pageView->drop();
        pageView.reset();
    }
}

void status::onView(Event& e) {
    if (e.name == "statusView-review") {
        review();
    } else if (e.name == "statusView-share") {
        share(e.text("type"));
    }
}

void status::review() {
    if (app_.g.isDeveloped) {
        app_.engine().showAlert({"", reviewMessage, {"今すぐレビューする", "今はしない"}, [this](int button) {
                                     if (button == 1) storeStep();
                                 }});
        return;
    }
    if (!app_.require<Model::reviewModel>().get()) {
        app_.require<Controller::review>().show(); // the game scene answers the prompt's taps
        return;
    }
    storeStep();
}

void status::storeStep() {
    const std::string url = game::storePageUrl(app_);
    if (!url.empty() && !app_.require<Plugin::browser>().open(url)) app_.print({"status: the store page did not open"});
    auto& flag = app_.require<Model::reviewModel>();
    // Paid once: only while the player has never been sent to the store page.
    if (!flag.get()) app_.require<Model::ticketModel>().addNumber();
    flag.review();
}

Plugin::share_option status::shareOption() const {
    Plugin::share_option option;
    const std::string picture = app_.g.ImgDir + sharePicture;
    // A build without the picture shares the text and the link alone.
    if (engine::files::probe(app_.engine().folders.resource, picture) == engine::files::State::File)
        option.image = picture;
    else app_.print({"status: no share picture", picture});
    option.message = game::shareText(app_);
    option.url = app_.settings().text("download_page");
    option.type = "status";
    return option; // no listener: a share from here earns nothing and starts no wait
}

void status::share(const std::string& type) {
    auto& share = app_.require<Plugin::share>();
    if (type == "twitter") share.twitter(shareOption());
    else if (type == "line") share.line(shareOption());
}

} // namespace Controller
