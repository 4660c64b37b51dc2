// The cat list scene: the page, the popup's requests and the cat model's answers.
#include "Controller/level.h"

#include "App.h"
#include "Controller/game.h"
#include "Controller/moduleScene.h"
#include "View/ads.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Module/lua.h"
#include "Plugin/share.h"
#include "View/charaPopupView.h"
#include "engine/Engine.h"

#include <cmath>

namespace Controller {

level::level(App& app) : app_(app) {
    app_.require<Model::charaModel>();
    app_.require<Model::scoreModel>();
    app_.require<Module::sound>();
    app_.require<View::ads>();
    app_.require<Plugin::share>();
    app_.require<View::charaPopupView>();
    app_.require<View::levelView>();
    view_ = makeListener([this](Event& e) { onView(e); });
    model_ = makeListener([this](Event& e) { onModel(e); });
}

level::~level() {
    app_.require<View::levelView>().removeEventListener(view_);
    app_.require<View::charaPopupView>().removeEventListener(view_);
    app_.require<Model::charaModel>().removeEventListener(model_);
    if (pageView) pageView->remove();
}

void level::registerScene(App& app) {
    addModuleScene(app, sceneName, [&app]() -> engine::Scene& { return app.require<level>(); });
}

void level::create(engine::SceneEvent&) {
    if (pageView) pageView->remove(); // a scene made anew builds a new page
    pageView = app_.require<View::levelView>().newPage(*view);
}

void level::show(engine::SceneEvent&) {
    if (pageView) pageView->setCellsEnabled(true);
    // Both phases come here; the second registration is refused (-1) and adds nothing.
    app_.require<View::levelView>().addEventListener(view_);
    app_.require<View::charaPopupView>().addEventListener(view_);
    app_.require<Model::charaModel>().addEventListener(model_);
}

void level::hide(engine::SceneEvent&) {
    // From the start of the fade-out on, a cell opens nothing: its popup's requests would go
    // to a scene that no longer listens.
    if (pageView) pageView->setCellsEnabled(false);
    // Removing what is not registered changes nothing, so a second hide is harmless.
    app_.require<View::levelView>().removeEventListener(view_);
    app_.require<View::charaPopupView>().removeEventListener(view_);
    app_.require<Model::charaModel>().removeEventListener(model_);
}

void level::destroy(engine::SceneEvent&) {
    // The page goes with the scene, and its cells stop listening with it.
    if (pageView) pageView->remove();
    pageView.reset();
}

void level::alert(const std::string& message) { app_.engine().showAlert({"", message, {"OK"}, {}}); }

void level::onView(Event& e) {
    auto& model = app_.require<Model::charaModel>();
    if (e.name == "level_up") {
        const int id = static_cast<int>(e.number("id"));
        const double gold = app_.require<Model::scoreModel>().get();
        if (e.has("opened") && lua::truthy(e.fields["opened"])) model.levelUp(gold, id);
        else model.open(gold, id);
    } else if (e.name == "item_buy") {
        const auto& it = e.fields.contains("item") ? e.fields["item"] : nlohmann::ordered_json();
        if (!it.is_object()) return;
        const double gold = app_.require<Model::scoreModel>().get();
        // The model does not look at the score for items: the price is tested here.
        if (gold >= lua::numberAt(it, "cost"))
            model.buyItem(static_cast<int>(lua::numberAt(it, "charaId")), static_cast<int>(lua::numberAt(it, "id")));
        else alert("お金が足りません");
    } else if (e.name == "charaPopup-share") {
        shareChara(e.text("type"), static_cast<int>(e.number("id")));
    } else if (e.name == "charaPopup") {
        const std::string phase = e.text("phase");
        auto& ads = app_.require<View::ads>();
        if (phase == "showed") ads.remove();
        else if (phase == "close" && !(e.has("open") && lua::truthy(e.fields["open"]))) ads.idol();
        // Closed by an unlock: the list stays without slots until the next placement.
    }
}

void level::onModel(Event& e) {
    const bool success = e.text("result") == "success";
    const std::string reason = e.text("reason");
    auto& score = app_.require<Model::scoreModel>();
    auto pay = [&] {
        score.add(-e.number("cost"));
        score.getAutoIncrementRate();
    };
    if (e.name == "chara-levelup") {
        if (success) pay();
        else alert("お金が足りません");
    } else if (e.name == "chara-open") {
        if (success) {
            pay();
            auto& s = app_.require<Module::sound>();
            s.play(s.open);
        } else if (reason == "chara") {
            alert("ねこを順番に開放していきましょう！");
        } else {
            alert("お金が足りません");
        }
    } else if (e.name == "chara-buyItem") {
        if (success) {
            pay();
            alert("アイテムを開放しました！");
        } else if (reason == "cost") alert("お金が足りません");
        else if (reason == "chara") alert("まずはねこを開放しましょう！");
        else if (reason == "level") alert("レベルが足りません");
        else alert("既に解放済みです");
    }
}

Plugin::share_option level::charaShareOption(int id) const {
    Plugin::share_option option;
    option.image = app_.g.ImgDir + "share/chara/" + std::to_string(id) + ".jpg";
    option.message = game::shareText(app_);
    option.url = app_.settings().text("download_page");
    option.type = "chara";
    return option;
}

void level::shareChara(const std::string& type, int id) {
    if (!app_.require<Model::charaModel>().getFromId(id)) return;
    const Plugin::share_option option = charaShareOption(id);
    auto& share = app_.require<Plugin::share>();
    if (type == "twitter") share.twitter(option);
    else if (type == "line") share.line(option);
}

} // namespace Controller
