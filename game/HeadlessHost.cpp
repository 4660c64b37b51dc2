#include "HeadlessHost.h"

#include "App.h"
#include "Controller/chara.h"
#include "Controller/game.h"
#include "Model/enemyModel.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Model/tutorialModel.h"
#include "engine/Engine.h"

#include <fstream>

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
    s["cats"] = app.loaded<Controller::chara>() ? app.require<Controller::chara>().live().size() : 0;
    s["visitor"] = app.loaded<Model::enemyModel>() && app.require<Model::enemyModel>().present() != nullptr;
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
        out << gameState(app_).dump(2) << "\n";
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
