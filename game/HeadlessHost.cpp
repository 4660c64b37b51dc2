#include "HeadlessHost.h"

#include "App.h"
#include "View/chara.h"
#include "Controller/game.h"
#include "Model/enemyModel.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Model/tutorialModel.h"
#include "Plugin/ads.h"
#include "Plugin/browser.h"
#include "Plugin/share.h"
#include "engine/data/Json.h"

#include <fstream>

namespace {

// The platform's panel that is up, topmost first: "page" (a page card), "video" (a rewarded
// video), "interstitial" (a full-screen ad), "share" (the share sheet); "" when none.
std::string platformPanel(App& app) {
    auto& e = app.engine();
    for (auto* layer : {&e.display.alertLayer(), &e.stage()}) {
        const auto& kids = layer->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            const std::string& n = (*it)->name;
            if (n == "pageCard") return "page";
            if (n == "adVideo") return "video";
            if (n == "adFullScreen") return "interstitial";
        }
    }
    if (app.loaded<Plugin::share>())
        if (auto* sheet = dynamic_cast<platform::DesktopShareSheet*>(&app.require<Plugin::share>().sheet());
            sheet && sheet->panel())
            return "share";
    return "";
}

} // namespace

nlohmann::ordered_json gameState(App& app) {
    auto& e = app.engine();
    nlohmann::ordered_json s;
    s["score"] = Model::scoreModel::current(app);
    s["rate"] = app.loaded<Model::scoreModel>() ? app.require<Model::scoreModel>().autoRate() : 0.0;
    s["tutorial"] = app.loaded<Model::tutorialModel>() ? app.require<Model::tutorialModel>().get() : 0;
    s["bells"] = app.loaded<Model::ticketModel>() ? app.require<Model::ticketModel>().getNumber() : 0;
    s["scene"] = e.scenes.current();
    s["overlay"] = e.scenes.overlay();
    auto alerts = nlohmann::ordered_json::array();
    for (const auto& a : e.alerts())
        alerts.push_back({{"title", a.title}, {"message", a.message}, {"buttons", a.buttons}});
    s["alerts"] = alerts;
    s["engineMs"] = e.clock.nowMs();
    s["wall"] = e.clock.wallEpoch();
    s["developed"] = app.g.isDeveloped;
    s["registered"] = app.g.userInfoData.contains("id");
    // The play field: the fever, the music chosen last, the falling cats and the visitor.
    const auto* scene = Controller::game::find(app);
    s["fever"] = scene && scene->feverRunning();
    s["music"] = scene ? scene->music() : "";
    s["cats"] = app.loaded<View::chara>() ? app.require<View::chara>().live().size() : 0;
    s["visitor"] = app.loaded<Model::enemyModel>() && app.require<Model::enemyModel>().present() != nullptr;
    // What the platform puts over the game: the page card the player is away on, or a panel.
    auto* page = app.loaded<Plugin::browser>() ? app.require<Plugin::browser>().page() : nullptr;
    s["away"] = e.away();
    s["page"] =
        page ? nlohmann::ordered_json{{"title", page->title()}, {"url", page->url()}} : nlohmann::ordered_json(nullptr);
    s["panel"] = platformPanel(app);
    // The ad slots up, each with the service that fills it (a slot no service serves shows nothing).
    auto ads = nlohmann::ordered_json::array();
    if (app.loaded<Plugin::ads>()) {
        const auto& dispatcher = app.require<Plugin::ads>();
        for (const auto& [slot, option] : dispatcher.showing_ads.items())
            if (const std::string service = dispatcher.serviceOf(slot); !service.empty())
                ads.push_back({{"slot", slot}, {"service", service}});
    }
    s["ads"] = ads;
    return s;
}

void HeadlessHost::wait(double ms) {
    // Frame by frame on the engine's exact clock, so answers of a real server (another process)
    // get a moment of real time to arrive between virtual frames while a connection to it is
    // under way; an idle game, and one whose server's name does not resolve (its requests fail
    // and are tried again all the time), runs at full speed.
    auto& e = app_.engine();
    e.advance(ms, [&e] {
        if (e.http.connecting() > 0) e.http.wait(10);
        if (e.pageHttp.connecting() > 0) e.pageHttp.wait(10);
    });
}

void HeadlessHost::away(double seconds) {
    auto& e = app_.engine();
    e.suspend();
    e.clock.advanceWall(seconds);
    e.resume();
    e.advance(0); // the frame after coming back
}

void HeadlessHost::tap(double x, double y) {
    app_.engine().tap(x, y);
    app_.engine().advance(0);
}

bool HeadlessHost::press(int button, std::string& error) {
    auto alerts = app_.engine().alerts();
    if (alerts.empty()) {
        error = "press: no alert is open";
        return false;
    }
    if (button < 1 || button > static_cast<int>(alerts.back().buttons.size())) {
        error = "press: the alert has no button " + std::to_string(button);
        return false;
    }
    app_.engine().pressAlert(button);
    app_.engine().advance(0);
    return true;
}

bool HeadlessHost::shot(const std::string& file, std::string& error) {
    if (app_.engine().screenshot(file)) return true;
    error = "shot: cannot write " + file;
    return false;
}

bool HeadlessHost::state(const std::string& file, std::string& error) {
    std::ofstream out(file);
    if (out) {
        out << engine::dumpJson(gameState(app_), 2) << "\n";
        out.close(); // the last bytes reach the file here: a full disk shows now
    }
    if (out) return true;
    error = "state: cannot write " + file;
    return false;
}

void HeadlessHost::suspend() { app_.engine().suspend(); }
void HeadlessHost::resume() { app_.engine().resume(); }
void HeadlessHost::exit() { app_.engine().exit(); }
bool HeadlessHost::finished() const { return app_.engine().exited(); }
