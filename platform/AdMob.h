// The first outside ad network's plug-in, in the form the game's wrapper talks to: init with a
// provider name, an application id and a listener; load an ad of a kind ("banner",
// "interstitial"); show a loaded one at a point; hide what shows. It reports on the engine's
// thread as events named "adsRequest" {provider "AdMobProvider", phase "loaded", "shown" or (an
// interstitial the player closed) "closed", type, isError}; a failed load is {phase "failed",
// isError true, response}.
// DesktopAdMob draws placeholder cards; RecordingAdMob records calls and sends what a test says.
#pragma once

#include "platform/AdCards.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace platform {

// One event of an outside network's plug-in: a name and its fields.
struct AdNetworkEvent {
    std::string name;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
};
using AdNetworkListener = std::function<void(const AdNetworkEvent&)>;

// What load and show carry of the slot's record.
struct AdMobParams {
    std::string appId;
    bool testMode = false;
    double x = 0, y = 0; // show only: the top-left corner of a banner, content units
};

class AdMob {
public:
    static constexpr const char* provider = "AdMobProvider"; // the events' provider field
    virtual ~AdMob() = default;
    virtual void init(const std::string& providerName, const std::string& appId, AdNetworkListener listener) = 0;
    virtual void load(const std::string& kind, const AdMobParams& params) = 0;
    virtual bool isLoaded(const std::string& kind) const = 0;
    // Shows the loaded ad of kind (and uses it up).
    virtual void show(const std::string& kind, const AdMobParams& params) = 0;
    // Takes down whatever shows.
    virtual void hide() = 0;
};

class DesktopAdMob : public AdMob {
public:
    static constexpr double bannerHeight = 100; // content units; the banner is the screen's width

    DesktopAdMob(engine::Engine& engine, FakeAdNetworkSetup setup);
    ~DesktopAdMob() override;
    void init(const std::string& providerName, const std::string& appId, AdNetworkListener listener) override;
    void load(const std::string& kind, const AdMobParams& params) override;
    bool isLoaded(const std::string& kind) const override { return loaded_.count(kind) > 0; }
    void show(const std::string& kind, const AdMobParams& params) override;
    void hide() override;

    // What shows now, for tests and the headless state.
    std::shared_ptr<engine::Group> bannerCard() const { return up(banner_); }
    std::shared_ptr<engine::Group> interstitialCard() const { return up(interstitial_); }

private:
    static std::shared_ptr<engine::Group> up(const engine::Handle<engine::Group>& h) {
        auto g = h.lock();
        return g && !g->removed() ? g : nullptr;
    }
    void send(const std::string& phase, const std::string& kind, bool error = false);

    engine::Engine& engine_;
    FakeAdNetworkSetup setup_;
    AdNetworkListener listener_;
    std::set<std::string> loaded_;
    std::vector<engine::TimerId> loads_;
    engine::Handle<engine::Group> banner_, interstitial_;
};

// Records every call; a test says what the network answers with emit().
class RecordingAdMob : public AdMob {
public:
    struct Call {
        std::string op; // "init", "load", "show", "hide"
        std::string kind;
        AdMobParams params;
    };
    void init(const std::string& providerName, const std::string& appId, AdNetworkListener listener) override {
        listener_ = std::move(listener);
        calls.push_back({"init", providerName, {appId}});
    }
    void load(const std::string& kind, const AdMobParams& params) override { calls.push_back({"load", kind, params}); }
    bool isLoaded(const std::string& kind) const override { return loaded.count(kind) > 0; }
    void show(const std::string& kind, const AdMobParams& params) override {
        loaded.erase(kind);
        calls.push_back({"show", kind, params});
    }
    void hide() override { calls.push_back({"hide", "", {}}); }

    // Sends an event as the network would ("adsRequest" with the given fields).
    void emit(nlohmann::ordered_json fields) {
        if (listener_) listener_({"adsRequest", std::move(fields)});
    }
    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.kind.empty() ? c.op : c.op + " " + c.kind);
        return out;
    }

    std::vector<Call> calls;
    std::set<std::string> loaded; // kinds a test marks as loaded

private:
    AdNetworkListener listener_;
};

} // namespace platform
