// The rewarded video's wait of 180 s and its reward: "adsModel-show" {phase "wait", time, data}
// once a second while waiting, {phase "prepared", data {item}} when a video may be watched;
// show asks the ad dispatcher for "rewardedVideo"; the first "reward" from any ad service for a
// video pays "adsModel-reward" {item, result "success"} and starts the wait again (a second one
// for the same video pays nothing); a "failed" while a video was asked for tells the player, and
// a video closed without a reward is no longer asked for. Saves "ads.json" {"showTime"} at the
// first start and every reward.
#pragma once

#include "Model/waitModel.h"

#include <random>
#include <string>
#include <vector>

class App;

namespace Model {

class adsModel : public waitModel {
public:
    static constexpr const char* file = "ads.json";
    static constexpr double waitSeconds = 180;
    static constexpr const char* failedMessage = "今は広告がないみたい。。 。時間を少しおくと見れるかも！！";

    explicit adsModel(App& app);
    ~adsModel() override;

    // Loads the record (once per run) and starts the countdown afresh.
    void init();
    // Asks for the video.
    void show();
    // Nothing in the game calls these. remove does nothing; leave sends "adsModel-show"
    // {phase "leave", data} and starts the countdown again from the clock.
    void remove() {}
    void leave();

    const std::vector<std::string> items{"ticket"};   // what a video may pay
    const std::string& item() const { return item_; } // drawn when the video last became ready
    bool asked() const { return asked_; }

private:
    void waitStep(const std::string& time) override;
    void prepared() override;
    void onAds(Event& event);
    nlohmann::ordered_json data() const;

    std::string item_;
    bool asked_ = false; // a video was asked for and has not ended yet
    bool paid_ = false;  // the video asked for last has paid its bell
    Listener adsListener_;
    std::mt19937_64 random_;
};

} // namespace Model
