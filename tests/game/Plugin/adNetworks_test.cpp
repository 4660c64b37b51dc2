// The wrappers of the two outside ad networks over their recording doubles (the slot-to-kind
// tables, the load-then-show of the first, the quiet refusals), and the desktop fakes a player
// runs: their cards and panels on the stage and the events they send, on the virtual clock.
#include "Plugin/admob.h"
#include "Plugin/chartboost.h"

#include "App.h"
#include "Plugin/ads.h"
#include "Plugin/sample.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using ojson = nlohmann::ordered_json;

testsupport::TestAppOptions noServer(ojson settings = ojson::object()) {
    testsupport::TestAppOptions o;
    o.server = false;
    o.settings = settings;
    return o;
}

TEST(AdNetworks, EachWrapperServesItsOwnKindsOfSlot) {
    struct Case {
        const char* slot;
        std::optional<std::string> admob, chartboost;
    };
    // Several slots can share one kind: banner, header and footer are all "banner" to the first
    // network, wall and moreApps are both "moreApps" to the second. Only the interstitial is
    // served by both, and nullopt means that the wrapper refuses the slot.
    const std::vector<Case> cases = {
        {"interstitial", "interstitial", "interstitial"},
        {"banner", "banner", std::nullopt},
        {"header", "banner", std::nullopt},
        {"footer", "banner", std::nullopt},
        {"rewardedVideo", std::nullopt, "rewardedVideo"},
        {"wall", std::nullopt, "moreApps"},
        {"moreApps", std::nullopt, "moreApps"},
        {"footer_idol", std::nullopt, std::nullopt},
        {"icon_top_left", std::nullopt, std::nullopt},
        {"zunabi", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Plugin::admob::kind(c.slot), c.admob);
        EXPECT_EQ(Plugin::chartboost::kind(c.slot), c.chartboost);
    }
}

struct Wrappers : ::testing::Test {
    testsupport::TestApp t{noServer()};
    App& app = t.app();
    Plugin::admob& admob = app.require<Plugin::admob>();
    Plugin::chartboost& chartboost = app.require<Plugin::chartboost>();
    // Plain pointers into doubles that the wrappers own once usePlugin has taken them; the tests
    // read the recorded calls and send events through them.
    platform::RecordingAdMob* am = nullptr;
    platform::RecordingChartboost* cb = nullptr;
    std::vector<Event> heard;
    Listener listener = makeListener([this](Event& e) { heard.push_back(e); });

    Wrappers() {
        auto a = std::make_unique<platform::RecordingAdMob>();
        // The pointer has to be taken before the move, which leaves the unique_ptr null.
        am = a.get();
        admob.usePlugin(std::move(a));
        auto c = std::make_unique<platform::RecordingChartboost>();
        cb = c.get();
        chartboost.usePlugin(std::move(c));
        admob.addEventListener(listener);
        chartboost.addEventListener(listener);
    }
    // The listener writes into heard, and both are destroyed before the app, which is declared
    // first and so goes last. Taking the listener off here, while every member still lives, keeps
    // the wrappers from calling into a dead vector.
    ~Wrappers() override {
        admob.removeEventListener(listener);
        chartboost.removeEventListener(listener);
    }
    // The fields of one event of the first network, here for the kind "banner". Listeners of the
    // wrapper hear it under the name "adsRequest".
    ojson adsRequest(const char* phase, bool error = false) {
        return {{"provider", "AdMobProvider"}, {"phase", phase}, {"type", "banner"}, {"isError", error}};
    }
};

TEST_F(Wrappers, TheFirstNetworkLoadsThenShowsAndLoadsTheNext) {
    EXPECT_THROW(admob.show("footer"), std::logic_error) << "before init";
    // The records are keyed by slot, and the record's own appId, not the "app-1" given first, is
    // what the load carries.
    admob.init("app-1", {{"footer", {{"appId", "slot-id"}, {"testMode", true}}}});
    EXPECT_THROW(admob.show(""), std::logic_error);
    admob.show("footer", {{"x", 0}, {"y", 933}});
    // Nothing is loaded yet, so the show is only remembered and a load goes out in its place.
    EXPECT_TRUE(admob.pendingShow);
    ASSERT_EQ(am->ops(), (std::vector<std::string>{"init admob", "load banner"}));
    EXPECT_EQ(am->calls[1].params.appId, "slot-id");
    EXPECT_TRUE(am->calls[1].params.testMode);

    am->loaded.insert("banner");
    // The event of the load sets off the remembered show, with the point given to the first call:
    // the game does not have to ask again.
    am->emit(adsRequest("loaded"));
    ASSERT_EQ(am->ops().back(), "show banner");
    EXPECT_EQ(am->calls.back().params.x, 0);
    EXPECT_EQ(am->calls.back().params.y, 933);
    am->emit(adsRequest("shown"));
    EXPECT_EQ(am->ops().back(), "load banner") << "the next ad of the same slot";
    am->emit({{"name", "other"}});
    // Three events were sent and three heard, so the one without a phase is passed on too, though
    // it starts neither a load nor a show.
    ASSERT_EQ(heard.size(), 3u) << "every adsRequest goes on, unchanged";
    EXPECT_EQ(heard[1].name, "adsRequest");
    EXPECT_EQ(heard[1].at("phase"), "shown");

    // The header is a "banner" as well, but records are looked up by slot, so the footer's record
    // does not serve it.
    admob.show("header"); // no record: nothing shows
    EXPECT_EQ(am->ops().back(), "load banner");
    admob.remove();
    EXPECT_EQ(am->ops().back(), "hide");
}

TEST_F(Wrappers, AShowWaitingForItsLoadIsDroppedByRemoveAndByAFailedLoad) {
    admob.init("app-1", {{"footer", {{"appId", "x"}}}, {"interstitial", {{"appId", "y"}}}});
    admob.show("footer");
    // Forgets the waiting show as well as hiding. Otherwise the load that arrives next would put a
    // banner on a screen that has already let go of it.
    admob.remove();
    am->loaded.insert("banner");
    am->emit(adsRequest("loaded"));
    EXPECT_EQ(am->ops().back(), "hide") << "removed: the load that comes in shows nothing";

    am->loaded.clear();
    admob.show("interstitial");
    // This failure names no type and still drops the waiting show. The banner load that follows
    // then finds nothing to show, so the interstitial's load stays the last call.
    am->emit({{"provider", "AdMobProvider"}, {"phase", "failed"}, {"isError", true}});
    EXPECT_FALSE(admob.pendingShow);
    am->loaded.insert("banner");
    am->emit(adsRequest("loaded"));
    EXPECT_EQ(am->ops().back(), "load interstitial");
}

TEST_F(Wrappers, TheSecondNetworkStartsWithTheEmptyTextForMissingCredentials) {
    struct Case {
        ojson credentials;
        const char* calls;
    };
    // A missing text is passed as an empty one, which leaves two spaces in "init  ". A signature
    // that is a number, such as 7, counts as missing too: "init a ".
    for (const auto& c : {Case{ojson::object(), "init  |startSession  |show rewardedVideo"},
                          Case{{{"chartboost_appID", ""}, {"chartboost_appSignature", "s"}},
                               "init  s|startSession  s|show rewardedVideo"},
                          Case{{{"chartboost_appID", "a"}, {"chartboost_appSignature", 7}},
                               "init a |startSession a |show rewardedVideo"}}) {
        SCOPED_TRACE(c.credentials.dump());
        // The rows share one wrapper and one double, so the calls of the row before have to go
        // first.
        cb->calls.clear();
        chartboost.init(c.credentials);
        EXPECT_TRUE(chartboost.initialized);
        chartboost.show("rewardedVideo"); // the network's own "failed" answers it
        std::string calls;
        for (const auto& call : cb->calls) calls += (calls.empty() ? "" : "|") + call;
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(Wrappers, TheSecondNetworksAnswersGoOnByName) {
    chartboost.init({{"chartboost_appID", "a"}, {"chartboost_appSignature", "s"}});
    chartboost.show("wall");
    chartboost.show("rewardedVideo");
    chartboost.prepare("interstitial");
    chartboost.show("footer"); // refused with a log line
    chartboost.remove();
    // "wall" arrives as moreApps, prepare as cache and remove as closeImpression, while the
    // refused footer leaves no call at all.
    EXPECT_EQ(cb->calls, (std::vector<std::string>{"init a s", "startSession a s", "show moreApps",
                                                   "show rewardedVideo", "cache interstitial", "closeImpression"}));
    // The response becomes the name of the event, and the type is left out of what listeners get.
    cb->emit({{"response", "closed"}, {"type", "interstitial"}});
    cb->emit({{"response", "failed"}, {"info", "no fill"}});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "closed");
    EXPECT_TRUE(heard[0].fields.empty()) << "no other field";
    EXPECT_EQ(heard[1].name, "failed");
    bool said = false;
    // A failure is written to the log as well as sent on.
    for (const auto& l : t.log) said |= l.find("chartboost : 失敗しました。") != std::string::npos;
    EXPECT_TRUE(said);
}

// --- the desktop fakes -----------------------------------------------------------------------

struct Fakes : ::testing::Test {
    std::vector<std::string> events;
    // Shortens an event to one word, so a whole run compares as a list: the response for the
    // second network, the phase for the first, with "!" added when isError is set.
    static std::string describe(const platform::AdNetworkEvent& e) {
        if (e.name == "chartboost") return e.fields["response"].get<std::string>();
        return e.fields["phase"].get<std::string>() + (e.fields["isError"].get<bool>() ? "!" : "");
    }
    // The fakes are locals of the test body, so the vector they write to outlives them.
    platform::AdNetworkListener recorder() {
        return [this](const platform::AdNetworkEvent& e) { events.push_back(describe(e)); };
    }
};

TEST_F(Fakes, TheFirstNetworksBannerIsACardAtItsPoint) {
    testsupport::TestApp t{noServer()};
    auto& e = t.engine();
    platform::DesktopAdMob fake(e, {.fill = true, .loadMs = 300});
    fake.init("admob", "id", recorder());
    fake.load("banner", {});
    // 290 ms falls short of the 300 ms load time; the next 20 ms make 310 and pass it.
    e.advance(290);
    EXPECT_FALSE(fake.isLoaded("banner"));
    e.advance(20);
    EXPECT_TRUE(fake.isLoaded("banner"));
    platform::AdMobParams at;
    at.y = 933;
    fake.show("banner", at);
    auto card = fake.bannerCard();
    ASSERT_TRUE(card);
    auto b = card->contentBounds();
    // The point is the card's upper left corner: with y = 933 and a height of 100 it reaches down
    // to about 1033. No x is set, and the card starts at the left edge.
    EXPECT_NEAR(b.xMin, 0, 2);
    EXPECT_NEAR(b.yMin, 933, 2);
    EXPECT_NEAR(b.width(), 640, 4);
    EXPECT_NEAR(b.height(), 100, 4);
    fake.hide();
    EXPECT_FALSE(fake.bannerCard());
    // Hiding takes the card away without sending an event.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "shown"}));

    // With fill off the load ends in a "failed" event that carries the error flag, hence the "!".
    platform::DesktopAdMob empty(e, {.fill = false, .loadMs = 100});
    events.clear();
    empty.init("admob", "id", recorder());
    empty.load("interstitial", {});
    e.advance(110);
    EXPECT_EQ(events, (std::vector<std::string>{"failed!"}));
}

TEST_F(Fakes, TheSecondNetworksVideoCountsDownToItsReward) {
    testsupport::TestApp t{noServer()};
    auto& e = t.engine();
    platform::DesktopChartboost fake(e, {.fill = true, .loadMs = 300, .videoSeconds = 15});
    fake.init("a", "s", recorder());
    fake.startSession("a", "s");
    fake.show("rewardedVideo");
    // The video opens after its 300 ms load and runs for 15 s, so it ends at about 15300 ms. The
    // steps below stop at 14310, where the panel is still up, and at 15310, where it is gone. The
    // reward comes before "closed".
    e.advance(310);
    ASSERT_TRUE(fake.panel());
    EXPECT_EQ(events, (std::vector<std::string>{"willDisplay", "didDisplay"}));
    e.advance(14000);
    EXPECT_TRUE(fake.panel());
    e.advance(1000);
    EXPECT_FALSE(fake.panel());
    EXPECT_EQ(events, (std::vector<std::string>{"willDisplay", "didDisplay", "reward", "closed"}));

    // A skip: "closed" only.
    events.clear();
    fake.show("rewardedVideo");
    e.advance(310);
    ASSERT_TRUE(fake.panel());
    auto skip = fake.panel();
    std::shared_ptr<engine::DisplayObject> box;
    // The skip button is looked up by name among the panel's direct children. The tap then uses
    // the button's own x and y, so it relies on the panel's coordinates matching those of the
    // stage.
    for (const auto& c : skip->children())
        if (c->name == "スキップ") box = c;
    ASSERT_TRUE(box);
    e.tap(box->x, box->y);
    EXPECT_FALSE(fake.panel());
    EXPECT_EQ(events, (std::vector<std::string>{"willDisplay", "didDisplay", "closed"}));
    // Longer than the 15 s of the video: the countdown of a skipped one must not pay out a reward
    // or report a second close.
    e.advance(20000);
    EXPECT_EQ(events.size(), 3u);

    platform::DesktopChartboost empty(e, {.fill = false, .loadMs = 100});
    events.clear();
    empty.init("a", "s", recorder());
    empty.startSession("a", "s");
    // A show and a cache are answered separately, so the network without ads gives two failures.
    empty.show("interstitial");
    empty.cache("moreApps");
    e.advance(110);
    EXPECT_EQ(events, (std::vector<std::string>{"failed", "failed"}));

    // Without credentials no session opens: a filling network fails all the same.
    platform::DesktopChartboost unstarted(e, {.fill = true, .loadMs = 100});
    events.clear();
    unstarted.init("", "", recorder());
    unstarted.startSession("", "");
    unstarted.show("rewardedVideo");
    e.advance(110);
    EXPECT_FALSE(unstarted.panel());
    EXPECT_EQ(events, (std::vector<std::string>{"failed"}));
}

TEST(AdSample, WithoutAnAnswerItsShowsAreDroppedAfterTheirAttempts) {
    testsupport::TestApp t{noServer()};
    Plugin::sample s(t.app());
    auto& ads = t.app().require<Plugin::ads>();
    // Held shows are tried again every 100 ms, so two seconds outlast all the attempts allowed.
    t.engine().advance(2000);
    EXPECT_FALSE(ads.ready());
    EXPECT_EQ(ads.attempts("rewardedVideo"), Plugin::ads::retryLimit) << "held, then dropped";
    EXPECT_EQ(ads.attempts("header"), 1) << "its remove cancelled the retry at once";
    EXPECT_TRUE(ads.showing_ads.empty());
    EXPECT_EQ(s.rewards, 0);
}

TEST(AdSample, ItsVideoReachesTheNetworkOnceTheAnswerCameAndItHearsTheReward) {
    testsupport::TestApp t;
    // The table and the double must both be in place before the sample is built, because building
    // it sets off the request and the first shows.
    std::filesystem::create_directories(t.dir() / "server");
    std::ofstream(t.dir() / "server" / "ads_table.json")
        << R"({"ads":[{"type":"rewardedVideo","service":"chartboost","appID":"a","appSignature":"s"},
                      {"type":"interstitial","service":"chartboost","appID":"a","appSignature":"s"}]})";
    auto cb = std::make_unique<platform::RecordingChartboost>();
    auto* network = cb.get();
    t.app().require<Plugin::chartboost>().usePlugin(std::move(cb));
    Plugin::sample s(t.app());
    auto& ads = t.app().require<Plugin::ads>();
    // Being ready is not enough to wait for: a show held back goes through only at its next
    // attempt after the answer, so the slot has to be up as well.
    ASSERT_TRUE(t.pumpUntil([&] { return ads.ready() && ads.showing_ads.contains("rewardedVideo"); }, 600));
    // However many attempts were held back, the network sees a single show.
    EXPECT_EQ(std::count(network->calls.begin(), network->calls.end(), "show rewardedVideo"), 1);
    EXPECT_EQ(std::count(network->calls.begin(), network->calls.end(), "show interstitial"), 0)
        << "the interstitial was taken down before the answer";
    // The reward enters at the network's double and has to travel through the wrapper and the
    // dispatcher to reach the sample's counter.
    network->emit({{"response", "reward"}, {"type", "rewardedVideo"}});
    EXPECT_EQ(s.rewards, 1);
}

} // namespace
