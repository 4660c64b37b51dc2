// The share's wait of 5400 s between two shares that earn a fever bell: "shareModel-show"
// {phase "wait", time} once a second while waiting ("90:00" right after a share), {phase
// "prepared"} when it is over. Saves "share.json" {"showTime"} at the first start and every post.
#pragma once

#include "Model/waitModel.h"

class App;

namespace Model {

class shareModel : public waitModel {
public:
    static constexpr const char* file = "share.json";
    static constexpr double waitSeconds = 5400;

    explicit shareModel(App& app) : waitModel(app, file, waitSeconds) {}

    // Loads the record (once per run) and starts the countdown.
    void init() {
        load();
        start();
    }
    // A share was reported as sent: the full wait starts again from now.
    void post() { restart(); }
    void showEvent() { dispatchEvent(Event("shareModel-show", {{"phase", "prepared"}})); }

private:
    void waitStep(const std::string& time) override {
        dispatchEvent(Event("shareModel-show", {{"phase", "wait"}, {"time", time}}));
    }
    void prepared() override { showEvent(); }
};

} // namespace Model
