// The second outside ad network's plug-in, in the form the game's wrapper talks to: init with an
// app id, a signature and a listener, a session, cache and show of a kind ("interstitial",
// "rewardedVideo", "moreApps"), close of the impression that shows. It reports on the engine's
// thread as events {response, type}: "cached", "willDisplay", "didDisplay", "closed",
// "clicked", "reward", "failed" {info}. A rewarded video ends in "reward" then "closed"; a skip
// gives "closed" only. A network without a session (no app id or signature) answers "failed".
// DesktopChartboost draws placeholder panels; RecordingChartboost records calls for tests.
#pragma once

#include "platform/AdMob.h"

#include <set>
#include <string>
#include <vector>

namespace platform {

class Chartboost {
public:
    virtual ~Chartboost() = default;
    virtual void init(const std::string& appID, const std::string& appSignature, AdNetworkListener listener) = 0;
    virtual void startSession(const std::string& appID, const std::string& appSignature) = 0;
    virtual void cache(const std::string& kind) = 0;
    virtual void show(const std::string& kind) = 0;
    virtual void closeImpression() = 0;
};

class DesktopChartboost : public Chartboost {
public:
    DesktopChartboost(engine::Engine& engine, FakeAdNetworkSetup setup);
    ~DesktopChartboost() override;
    void init(const std::string& appID, const std::string& appSignature, AdNetworkListener listener) override;
    // Without an app id and a signature no session opens: every cache and show then fails.
    void startSession(const std::string& appID, const std::string& appSignature) override;
    void cache(const std::string& kind) override;
    void show(const std::string& kind) override;
    void closeImpression() override;

    // The panel that shows now (interstitial, more apps or video), for tests and screenshots.
    std::shared_ptr<engine::Group> panel() const {
        auto p = panel_.lock();
        return p && !p->removed() ? p : nullptr;
    }

private:
    void send(const std::string& response, const std::string& kind);
    void after(std::function<void()> fn); // one load's latency
    void display(const std::string& kind);
    void close(bool rewarded);

    engine::Engine& engine_;
    FakeAdNetworkSetup setup_;
    AdNetworkListener listener_;
    std::set<std::string> cached_;
    std::vector<engine::TimerId> timers_;
    engine::Handle<engine::Group> panel_;
    std::string showing_; // the kind of the panel up
    bool session_ = false;
};

class RecordingChartboost : public Chartboost {
public:
    void init(const std::string& appID, const std::string& appSignature, AdNetworkListener listener) override {
        listener_ = std::move(listener);
        calls.push_back("init " + appID + " " + appSignature);
    }
    void startSession(const std::string& appID, const std::string& appSignature) override {
        calls.push_back("startSession " + appID + " " + appSignature);
    }
    void cache(const std::string& kind) override { calls.push_back("cache " + kind); }
    void show(const std::string& kind) override { calls.push_back("show " + kind); }
    void closeImpression() override { calls.push_back("closeImpression"); }

    // Sends an event as the network would.
    void emit(nlohmann::ordered_json fields) {
        if (listener_) listener_({"chartboost", std::move(fields)});
    }
    std::vector<std::string> calls;

private:
    AdNetworkListener listener_;
};

} // namespace platform
