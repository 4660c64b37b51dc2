// The rewarded video's wait of 180 s and its reward: "adsModel-show" {phase "wait", time, data}
// once a second while waiting, {phase "prepared", data {item}} when a video may be watched;
// show asks the ad dispatcher for "rewardedVideo"; a "reward" from any ad service pays
// "adsModel-reward" {item, result "success"} and starts the wait again; a "failed" while a video
// was asked for tells the player. Saves "ads.json" {"showTime"} at the first start and every reward.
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
    // Nothing in the game calls these; they do nothing.
    void remove() {}

    const std::vector<std::string> items{"ticket"}; // what a video may pay
    const std::string& item() const { return item_; } // drawn when the video last became ready
    bool asked() const { return asked_; }

private:
    void waitStep(const std::string& time) override;
    void prepared() override;
    void onAds(Event& event);
    nlohmann::ordered_json data() const;

    std::string item_;
    bool asked_ = false; // a video was asked for and has not ended yet
    Listener adsListener_;
    std::mt19937_64 random_;
};

} // namespace Model
