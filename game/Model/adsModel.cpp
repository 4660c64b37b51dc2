#include "Model/adsModel.h"

#include "App.h"
#include "Module/seeded.h"
#include "Plugin/ads.h"
#include "engine/Engine.h"

namespace Model {

namespace {
constexpr uint64_t kTag = 0x6164734d6f64ULL; // "adsMod"
}

adsModel::adsModel(App& app) : waitModel(app, file, waitSeconds), random_(Module::seeded(app, kTag)) {
    adsListener_ = makeListener([this](Event& e) { onAds(e); });
    app_.require<Plugin::ads>().addEventListener(adsListener_);
}

adsModel::~adsModel() { app_.require<Plugin::ads>().removeEventListener(adsListener_); }

void adsModel::init() {
    load();
    start();
}

void adsModel::show() {
    asked_ = true;
    paid_ = false;
    app_.require<Plugin::ads>().show("rewardedVideo");
}

void adsModel::leave() {
    dispatchEvent(Event("adsModel-show", {{"phase", "leave"}, {"data", data()}}));
    start();
}

nlohmann::ordered_json adsModel::data() const {
    nlohmann::ordered_json d = nlohmann::ordered_json::object();
    if (!item_.empty()) d["item"] = item_;
    return d;
}

void adsModel::waitStep(const std::string& time) {
    dispatchEvent(Event("adsModel-show", {{"phase", "wait"}, {"time", time}, {"data", data()}}));
}

void adsModel::prepared() {
    item_ = items[Module::randomInt(random_, 0, static_cast<int>(items.size()) - 1)];
    dispatchEvent(Event("adsModel-show", {{"phase", "prepared"}, {"data", data()}}));
}

void adsModel::onAds(Event& e) {
    if (e.name == "reward") {
        asked_ = false;
        if (paid_) return; // one bell a video, however often its network says so
        paid_ = true;
        dispatchEvent(Event("adsModel-reward", {{"item", item_}, {"result", "success"}}));
        restart(); // a new wait from now: "03:00"
    } else if (e.name == "closed") {
        asked_ = false; // closed, rewarded or not: a later failure is another ad's
    } else if (e.name == "failed") {
        // Only a video the player asked for: another ad's failure is not the video's.
        if (!asked_) return;
        asked_ = false;
        app_.engine().showAlert({"", failedMessage, {"OK"}});
    }
}

} // namespace Model
