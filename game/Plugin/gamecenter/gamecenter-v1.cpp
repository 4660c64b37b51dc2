/*
 * Puts an alert in front of the two ranking boards and takes the showing ads down for the
 * service's board. showRankingBoard stores the options in choice_, chosen opens a board by the
 * button number, and onService later brings the ads back and runs onCompleted. choice_ has to last
 * until the finish event, so chosen only copies it.
 */
#include "Plugin/gamecenter/gamecenter-v1.h"

#include "App.h"
#include "Plugin/ads.h"
#include "Plugin/murmura/murmura.h"

namespace Plugin {

gamecenter_v1::gamecenter_v1(App& app)
    : app_(app), wrapper_(app.require<gamecenter>()), ads_(app.require<ads>()),
      client_(app.require<murmura::murmura>()), serviceListener_(makeListener([this](Event& e) { onService(e); })) {
    wrapper_.replaceBoard([this](const boardOptions& options) { showRankingBoard(options); });
    serviceRanking = [this] { client_.showRankingBoard(); };
    client_.addEventListener(serviceListener_);
}

gamecenter_v1::~gamecenter_v1() {
    *alive_ = false;
    wrapper_.replaceBoard({});
    client_.removeEventListener(serviceListener_);
}

void gamecenter_v1::showRankingBoard(const boardOptions& options) {
    choice_ = options; // a second call before the first board closed replaces it
    if (options.show_ads) {
        if (wrapper_.platform() == "Android") {
            ads_.show("interstitial");
        } else {
            // Elsewhere the interstitial waits for the board to close, whichever board it was.
            ads_.prepare("interstitial");
            ads* dispatcher = &ads_;
            // Takes the place of any onCompleted the caller gave. It holds the dispatcher and not
            // this object, so it doesn't depend on the chooser still being there.
            choice_->onCompleted = [dispatcher] { dispatcher->show("interstitial"); };
        }
    }
    std::weak_ptr<bool> alive = alive_;
    app_.engine().showAlert({"ランキング",
                             "どちらのランキングを見ますか？",
                             {"世界ランキング", "ムルムランキング"},
                             [this, alive](int button) {
                                 // The alert may be answered after this object is gone; alive_
                                 // went with it, so the weak pointer has expired.
                                 if (!alive.expired()) chosen(button);
                             }});
}

void gamecenter_v1::chosen(int button) {
    const boardOptions options = choice_.value_or(boardOptions{});
    if (button == 1) {
        wrapper_._showRankingBoard(options);
    } else if (button == 2) {
        const auto showing = ads_.showing_ads; // remove changes the dispatcher's table
        for (const auto& [slot, slotOptions] : showing.items()) {
            app_.print({"ads_keep : ", slot});
            kept_[slot] = slotOptions;
            ads_.remove(slot);
        }
        if (serviceRanking) serviceRanking();
        else app_.print({"gamecenter-v1 : no social service ranking"});
    }
    if (options.onStarted) options.onStarted();
}

// If one visit keeps "banner" and the next keeps "wall", the second return shows both.
void gamecenter_v1::showKept() {
    // Not emptied: each later return shows every slot kept so far once more.
    const auto kept = kept_; // show may reach back into this module
    for (const auto& [slot, slotOptions] : kept.items()) ads_.show(slot, slotOptions);
}

void gamecenter_v1::onService(Event& event) {
    if (event.name == "murmura-btn-tap") {
        // A cancel brings the ads back but leaves choice_ alone, and onCompleted does not run.
        if (event.has("value") && event.at("value") == "cancel") showKept();
        return;
    }
    if (event.name != "murmura-hideLeaderboard-finish" && event.name != "murmura-hideNoLeaderboard-finish") return;
    showKept();
    // Copied out and cleared before the call, because done may open the chooser again and store a
    // new choice_ that a later reset would wipe.
    auto done = choice_ ? choice_->onCompleted : nullptr;
    choice_.reset();
    if (done) done();
}

} // namespace Plugin
