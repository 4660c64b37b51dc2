/*
 * Replaces the wrapper's board with an alert and routes the answer to the game network or the
 * social service. showRankingBoard stores the options and choose reads them back. On the service's
 * path the slots that ads.showing names move to kept_ and are taken down, until onClient_ hears a
 * cancel or a closed board and showKept hands them back.
 */
#include "Plugin/gamecenter/gamecenter_v1.h"

#include "App.h"
#include "Plugin/ads.h"
#include "Plugin/murmura/murmura.h"

namespace Plugin::gamecenter {

gamecenter_v1::gamecenter_v1(App& app)
    : wrapper(app.require<gamecenter>()), client(app.require<murmura::murmura>()), app_(app) {
    auto& dispatcher = app.require<Plugin::ads>();
    ads.showing = [] { return nlohmann::json::object(); };
    ads.show = [&dispatcher](const std::string& name, const nlohmann::json&) { dispatcher.show(name); };
    ads.prepare = [](const std::string&) {};
    ads.remove = [&dispatcher](const std::string& name) { dispatcher.remove(name); };
    wrapper.showRankingBoard = [this](const boardOptions& o) { showRankingBoard(o); };
    onClient_ = makeListener([this](Event& e) {
        if (e.name == "murmura-btn-tap" && e.has("value") && e["value"] == "cancel") {
            showKept();
        } else if (e.name == "murmura-hideLeaderboard-finish" || e.name == "murmura-hideNoLeaderboard-finish") {
            showKept();
            // Moved out and reset before the call, so an onCompleted that asks for the board again
            // doesn't lose its new options.
            auto o = std::move(options_);
            options_.reset();
            if (o && o->onCompleted) o->onCompleted();
        }
    });
    client.addEventListener(onClient_);
}

gamecenter_v1::~gamecenter_v1() {
    client.removeEventListener(onClient_);
    // The wrapper isn't owned here, so its board gets back a function that holds the wrapper and
    // no longer this object.
    wrapper.showRankingBoard = [w = &wrapper](const boardOptions& o) { w->_showRankingBoard(o); };
}

void gamecenter_v1::showRankingBoard(const boardOptions& options) {
    options_ = options;
    if (options.show_ads) {
        if (app_.g.platform == "Android") {
            ads.show("interstitial", nlohmann::json::object());
        } else {
            ads.prepare("interstitial");
            // Written to the stored copy, because choose passes options_ to the wrapper; the
            // caller's options stay unchanged.
            options_->onCompleted = [this] { ads.show("interstitial", nlohmann::json::object()); };
        }
    }
    app_.engine().showAlert({"ランキング", "どちらのランキングを見ますか？", {"世界ランキング", "ムルムランキング"},
                             [this](int button) { choose(button); }});
}

void gamecenter_v1::choose(int button) {
    const boardOptions o = options_.value_or(boardOptions{});
    if (button == 1) {
        wrapper._showRankingBoard(o);
    } else if (button == 2) {
        const nlohmann::json showing = ads.showing ? ads.showing() : nlohmann::json::object();
        for (auto& [slot, slotOptions] : showing.items()) {
            app_.print({"ads_keep : " + slot});
            kept_[slot] = slotOptions;
            ads.remove(slot);
        }
        client.showRankingBoard();
    }
    if (o.onStarted) o.onStarted();
}

void gamecenter_v1::showKept() {
    // Shown again once: a later return has nothing of this board's left to bring back.
    auto kept = std::move(kept_);
    // A moved-from map is valid but its contents are unspecified, so the clear is what guarantees
    // an empty one.
    kept_.clear();
    for (auto& [slot, slotOptions] : kept) ads.show(slot, slotOptions);
}

} // namespace Plugin::gamecenter
