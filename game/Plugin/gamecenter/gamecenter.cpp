/*
 * Starts the phone's game network on demand, logs the player in, and passes scores, achievements
 * and screens to one replaceable network object. Requests need a finished start-up: made earlier,
 * they run init with login as its continuation. The two screens look at logined instead and turn
 * into a login while it isn't true. Answers return through listeners that hold a weak copy of
 * alive_, so one that arrives after teardown is dropped. Request answers go out as events named by
 * their type.
 */
#include "Plugin/gamecenter/gamecenter.h"

#include "App.h"
#include "Module/lua.h"
#include "engine/Engine.h"

#include <stdexcept>

namespace Plugin {

namespace {

constexpr const char* kFolder = ".platform"; // the platform's own data, inside the documents folder

// The lambdas hold plain pointers, so the app and its engine must outlive the returned network.
std::unique_ptr<platform::GameNetwork> desktopNetwork(App& app) {
    platform::DesktopGameNetworkSetup s;
    s.folder = app.engine().folders.documents / kFolder;
    s.forceError = app.settings().flag("game_network_error", false);
    engine::Engine* e = &app.engine();
    s.wallNow = [e] { return e->clock.wallSeconds(); };
    App* a = &app;
    s.log = [a](const std::string& line) { a->print({line}); };
    return std::make_unique<platform::DesktopGameNetwork>(app.engine(), std::move(s));
}

// A missing key counts as false, and so does an answer that isn't a JSON object, since find then
// yields end().
bool truthy(const nlohmann::ordered_json& answer, const char* key) {
    auto it = answer.find(key);
    return it != answer.end() && lua::truthy(*it);
}

} // namespace

gamecenter::gamecenter(App& app) : app_(app), network_(desktopNetwork(app)) {
    const auto& name = app.g.platform; // "iPhone OS" or "Android"
    if (name == "iPhone OS") platform_ = "iOS";
    else if (name == "Android") platform_ = "Android";
}

// Listeners test whether their weak pointer has expired, not the value set here. alive_ is the
// last member, so it is destroyed first, before network_.
gamecenter::~gamecenter() { *alive_ = false; }

platform::GameNetworkListener gamecenter::requestListener() {
    std::weak_ptr<bool> alive = alive_;
    return [this, alive](const platform::GameNetworkAnswer& answer) {
        if (alive.expired()) return;
        onRequest(answer);
    };
}

void gamecenter::onRequest(const platform::GameNetworkAnswer& answer) {
    const std::string type = answer.value("type", std::string());
    // Set before the event goes out, so a listener for "login" already sees the new state.
    if (type == "login" && !truthy(answer, "isError")) logined = true;
    Event event(type, answer);
    dispatchEvent(event);
}

void gamecenter::init(std::function<void()> continuation) {
    app_.print({"gamecenter init"});
    // The continuation is dropped here, so initialised_ stays false and later calls end at this
    // line too.
    if (platform_.empty()) return; // no game network on this platform
    std::weak_ptr<bool> alive = alive_;
    auto listener = [this, alive, continuation = std::move(continuation)](const platform::GameNetworkAnswer& answer) {
        if (alive.expired()) return;
        if (platform_ == "Android") {
            if (!truthy(answer, "isError")) {
                // Must come before the continuation: login is passed as one, and would call init
                // again if this were still false.
                initialised_ = true;
                if (continuation) continuation();
                return;
            }
            app_.engine().showAlert({"Failed!", answer.value("errorMessage", std::string()), {"OK"}, {}});
            app_.print({"Error Code:", answer.value("errorCode", nlohmann::ordered_json())});
            return;
        }
        // This answer settles nothing; the listener waits for one with data, which counts as
        // start-up and login at once.
        if (answer.value("type", std::string()) == "showSignIn") return;
        if (truthy(answer, "data")) {
            initialised_ = true;
            logined = true;
            if (continuation) continuation();
        }
    };
    network_->init(platform_ == "iOS" ? "gamecenter" : "google", std::move(listener));
}

void gamecenter::login() {
    if (!initialised_) {
        init([this] { login(); });
        return;
    }
    // initialised_ is true here, so platform_ is "iOS" or "Android" and the else branch means
    // Android.
    if (platform_ == "iOS") network_->request("loadLocalPlayer", nlohmann::ordered_json::object(), requestListener());
    else network_->request("login", {{"userInitiated", true}}, requestListener());
}

void gamecenter::loginAlert(const std::string& title) {
    if (platform_ == "iOS") app_.engine().showAlert({title, "GameCenterにログインして下さい。", {"OK"}, {}});
    login();
}

void gamecenter::showRankingBoard(const boardOptions& options) {
    if (replaced_) replaced_(options);
    else _showRankingBoard(options);
}

void gamecenter::_showRankingBoard(const boardOptions& options) {
    // Unset counts as not logged in. The options aren't kept for after the login.
    if (!logined.value_or(false)) {
        loginAlert("ランキング");
        return;
    }
    board_ = options;
    std::weak_ptr<bool> alive = alive_;
    network_->show("leaderboards", {{"leaderboard", {{"timeScope", "AllTime"}}}},
                   [this, alive](const platform::GameNetworkAnswer& answer) {
                       if (alive.expired() || answer.value("type", std::string()) != "leaderboards") return;
                       auto done = board_ ? board_->onCompleted : nullptr;
                       // Cleared before the callback runs, so a callback that opens the board
                       // again doesn't lose its new options.
                       board_.reset();
                       if (done) done();
                   });
}

void gamecenter::showAchievements() {
    if (!logined.value_or(false)) {
        loginAlert("業績");
        return;
    }
    network_->show("achievements", nlohmann::ordered_json::object(), {});
}

void gamecenter::setHighScore(double score) {
    if (!initialised_) {
        // The continuation only logs in; it doesn't send this score.
        init([this] { login(); });
        return;
    }
    if (!category) return;
    network_->request("setHighScore", {{"localPlayerScore", {{"category", *category}, {"value", score}}}},
                      requestListener());
}

void gamecenter::setAchievements(const std::string& identifier) {
    // Checked before the start-up state, so a wrong call fails the same way whether or not the
    // network is ready.
    if (identifier.empty()) throw std::logic_error("Fatal error : not found identifier");
    if (!initialised_) {
        init([this] { login(); });
        return;
    }
    network_->request(
        "unlockAchievement",
        {{"achievement", {{"identifier", identifier}, {"percentComplete", 100}, {"showsCompletionBanner", true}}}},
        requestListener());
}

void gamecenter::getAchievements() {
    if (!initialised_) {
        init([this] { login(); });
        return;
    }
    network_->request(platform_ == "iOS" ? "loadAchievementDescriptions" : "loadAchievements",
                      nlohmann::ordered_json::object(), requestListener());
}

} // namespace Plugin
