/*
 * Drives the phone's game network through start-up, login, screens and requests. Requests need
 * initialised and otherwise run init with login as the continuation; the screens need logined and
 * otherwise lead to the login. Request answers share one path: listener drops those that come
 * after the wrapper is gone, and requestListener updates logined and dispatches the rest as
 * events.
 */
#include "Plugin/gamecenter/gamecenter.h"

#include "App.h"

#include <stdexcept>

namespace Plugin::gamecenter {

gamecenter::gamecenter(App& app) : app_(app) {
    platform = app.g.platform == "iPhone OS" ? "iOS" : app.g.platform == "Android" ? "Android" : "";
    network_ = std::make_unique<platform::LocalGameNetwork>(platform::LocalGameNetworkSetup{
        .folder = app.engine().folders.documents / ".platform",
        .platformName = app.g.platform,
        .failInit = app.settings().flag("game_network_fail"),
        .engine = &app.engine()});
    showRankingBoard = [this](const boardOptions& o) { _showRankingBoard(o); };
}

gamecenter::~gamecenter() { *alive_ = false; }

platform::GameNetworkListener gamecenter::listener() {
    // alive_ is the only strong reference, so this weak copy expires with the wrapper and a late
    // answer doesn't touch this.
    std::weak_ptr<bool> alive = alive_;
    return [this, alive](const nlohmann::json& e) {
        if (!alive.expired()) requestListener(e);
    };
}

void gamecenter::init(std::function<void()> continuation) {
    app_.print({"gamecenter init"});
    // An unsupported platform ends here: the continuation is not called and initialised stays as
    // it was.
    if (platform.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    network_->init(platform == "iOS" ? "gamecenter" : "google", [this, alive, continuation](const nlohmann::json& e) {
        if (alive.expired()) return;
        if (platform == "Android") {
            if (e.value("isError", false)) {
                app_.engine().showAlert({"Failed!", e.value("errorMessage", ""), {"OK"}, {}});
                app_.print({"Error Code:", e.contains("errorCode") ? e["errorCode"].dump() : std::string("none")});
                return;
            }
            // On Android this marks start-up alone; logined waits for an answer of type login in
            // requestListener.
            initialised = true;
            if (continuation) continuation();
        } else {
            // A request to show the sign-in is not yet an outcome. Start-up and login both count
            // as done once an event brings non-null data.
            if (e.value("type", "") == "showSignIn") return;
            if (e.contains("data") && !e["data"].is_null()) {
                initialised = true;
                logined = true;
                if (continuation) continuation();
            }
        }
    });
}

void gamecenter::login() {
    // init sets initialised before it runs the continuation, so the second login passes this check
    // and sends the request instead of starting over.
    if (!initialised) return init([this] { login(); });
    if (platform == "iOS") network_->request("loadLocalPlayer", nlohmann::json::object(), listener());
    else if (platform == "Android") network_->request("login", {{"userInitiated", true}}, listener());
}

void gamecenter::loginAlert(const std::string& title) {
    if (platform == "iOS") app_.engine().showAlert({title, "GameCenterにログインして下さい。", {"OK"}, {}});
}

void gamecenter::_showRankingBoard(const boardOptions& options) {
    if (logined.value_or(false)) {
        options_ = options;
        std::weak_ptr<bool> alive = alive_;
        network_->show("leaderboards", [this, alive](const nlohmann::json& e) {
            if (alive.expired() || e.value("type", "") != "leaderboards") return;
            // The options leave options_ before the callback, so an onCompleted that opens the
            // board again keeps its new ones. The reset is needed because a moved-from optional
            // still holds a value.
            auto o = std::move(options_);
            options_.reset();
            if (o && o->onCompleted) o->onCompleted();
        });
        return;
    }
    loginAlert("ランキング");
    login();
}

void gamecenter::showAchievements() {
    if (logined.value_or(false)) {
        network_->show("achievements", {});
        return;
    }
    loginAlert("業績");
    login();
}

void gamecenter::setHighScore(double score) {
    if (!initialised) return init([this] { login(); });
    if (!category) return;
    network_->request("setHighScore", {{"localPlayerScore", {{"category", *category}, {"value", score}}}}, listener());
}

void gamecenter::setAchievements(const std::string& identifier) {
    // Tested ahead of start-up, so an empty identifier throws whether or not the network has
    // started.
    if (identifier.empty()) throw std::logic_error("Fatal error : not found identifier");
    if (!initialised) return init([this] { login(); });
    network_->request("unlockAchievement",
                      {{"achievement", {{"identifier", identifier}, {"percentComplete", 100}, {"showsCompletionBanner", true}}}},
                      listener());
}

void gamecenter::getAchievements() {
    if (!initialised) return init([this] { login(); });
    network_->request(platform == "iOS" ? "loadAchievementDescriptions" : "loadAchievements", nlohmann::json::object(),
                      listener());
}

void gamecenter::requestListener(const nlohmann::json& e) {
    // Set before the dispatch, so listeners that hear the login event already find logined true.
    if (e.value("type", "") == "login" && !e.value("isError", false)) logined = true;
    // The dump and parse turn the answer into the ordered_json an event takes; the name gamecenter
    // stands when there is no type.
    Event out("gamecenter", nlohmann::ordered_json::parse(e.dump()));
    if (e.contains("type") && e["type"].is_string()) out.name = e["type"].get<std::string>();
    dispatchEvent(out);
}

} // namespace Plugin::gamecenter
