// The ad dispatcher against the stand-in server's "ads/init.php" and the recording doubles of
// the two outside networks: the one request, the answer's routing and the services it starts,
// the early shows held back until the answer, the take-down under popups and full-screen panels.
#include "Plugin/ads.h"

#include "App.h"
#include "Plugin/adService.h"
#include "Plugin/admob.h"
#include "Plugin/chartboost.h"
#include "engine/Engine.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using gameserver::Script;
using ojson = nlohmann::ordered_json;

// The own network as the dispatcher sees it, until the real one exists: it records the calls and
// sends the full-screen events a panel would.
struct OwnNetwork : Plugin::adService {
    // Init, show and remove go into one list, so a test can check their order across the three.
    std::vector<std::string> calls;
    // Lets a test answer a remove while it is still running. It is empty in most tests, hence the
    // check before the call: calling an empty std::function throws.
    std::function<void(const std::string&)> onRemove;
    void init(const ojson&) override { calls.push_back("init"); }
    void show(const std::string& t, const ojson&) override { calls.push_back("show " + t); }
    void remove(const std::string& t) override {
        calls.push_back("remove " + t);
        if (onRemove) onRemove(t);
    }
    // The event is named after the slot and says "showed" or "closed" in its phase. It goes to
    // whoever listens to this service, just as a panel's own event would.
    void panel(const std::string& name, const char* phase) {
        dispatchEvent(Event(name, {{"type", "vorelAds"}, {"phase", phase}, {"name", name}}));
    }
};

// The smallest row that routes a slot: no id and no URL.
ojson row(const char* type, const char* service) { return {{"type", type}, {"service", service}}; }

struct Dispatcher : ::testing::Test {
    // Comes first because the references and pointers below lead into this app.
    testsupport::TestApp t{options()};
    App& app = t.app();
    platform::RecordingAdMob* admob = nullptr;
    platform::RecordingChartboost* chartboost = nullptr;
    Plugin::ads* ads = nullptr;
    OwnNetwork own;

    // Static, so it can feed the initializer of the first member, and so a test can build further
    // apps with the same settings.
    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.settings = {{"seed", 5}};
        return o;
    }
    Dispatcher() {
        auto am = std::make_unique<platform::RecordingAdMob>();
        // As with every double here, the pointer is taken before ownership moves to the wrapper,
        // and stays valid as long as the wrapper keeps it.
        admob = am.get();
        app.require<Plugin::admob>().usePlugin(std::move(am));
        auto cb = std::make_unique<platform::RecordingChartboost>();
        chartboost = cb.get();
        app.require<Plugin::chartboost>().usePlugin(std::move(cb));
        ads = &app.require<Plugin::ads>();
        // Only the service vorel gets an object here. Slots routed to nend have none behind them,
        // and the dispatcher logs that.
        ads->attach(Plugin::ads::PageService::vorel, own);
    }
    // The answer the server gives next, as JSON text.
    void answer(const std::string& body) { t.server().script("ads/init.php", Script::reply(200, body)); }
    void answer(const ojson& body) { answer(body.dump()); }
    // init, and the answer handled without a frame of engine time passing.
    void initAndWait() {
        // A body has to be scripted before this call, as the request goes out at once. A failed
        // ASSERT leaves only this helper, not the test that called it.
        ads->init();
        ASSERT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return ads->ready(); }));
    }
    // Moves the virtual clock on, and with it the retries and delays. Kept apart from the waiting
    // for the answer, it lets a test choose the moment at which the answer falls between two
    // attempts.
    void play(double ms) { app.engine().advance(ms); }
    bool logged(const std::string& part) const {
        return std::any_of(t.log.begin(), t.log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<std::string> up() const {
        std::vector<std::string> out;
        // An ordered_json keeps the order of insertion, so the list gives the slots in the order
        // they were shown, and the tests compare that order too.
        for (const auto& [k, v] : ads->showing_ads.items()) out.push_back(k);
        return out;
    }
    int count(const std::vector<std::string>& calls, const std::string& what) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), what));
    }
};

TEST_F(Dispatcher, AsksOnceWithItsFields) {
    ads->init();
    // The second call comes while the first request is still on its way and must not send another.
    ads->init();
    ASSERT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return ads->ready(); }));
    auto sent = t.server().requests("ads/init.php");
    ASSERT_EQ(sent.size(), 1u);
    const auto& f = sent[0].fields;
    EXPECT_EQ(f.at("platform"), "Android");
    EXPECT_EQ(f.at("language"), app.engine().device().language);
    EXPECT_EQ(f.at("height"), "1136");
    EXPECT_EQ(f.at("ver"), "1");
    // Form fields arrive as text. The number has to lie within 1 to 100, both ends included.
    const int login = std::stoi(f.at("login_num"));
    EXPECT_GE(login, 1);
    EXPECT_LE(login, 100);
}

TEST_F(Dispatcher, OneAnswerRoutesEachSlotAndStartsTheServicesInOrder) {
    // The last two rows, one without a type and one that is no object, must be passed over without
    // spoiling the others. Numbers may come as text: "3" is read as 3, while "x" falls back to 0.
    answer(
        ojson{{"ads",
               {{{"type", "interstitial"}, {"service", "chartboost"}, {"appID", "cb-id"}, {"appSignature", "cb-sig"}},
                {{"type", "footer"}, {"service", "admob"}, {"appID", "am-id"}, {"testMode", true}},
                {{"type", "zunabi"}, {"service", "vorel"}, {"url", "http://127.0.0.1/z"}},
                {{"type", "icon_top_left"}, {"service", "nend"}, {"url", "http://127.0.0.1/i"}},
                {{"type", "rewardedVideo"}, {"service", "elsewhere"}},
                {{"service", "admob"}},
                "not a row"}},
              {"hidden_wall", false},
              {"ads_stage", "3"},
              {"interstitial_stage", "x"}});
    initAndWait();
    // A network is started once, with the credentials of the row that names it.
    EXPECT_EQ(chartboost->calls, (std::vector<std::string>{"init cb-id cb-sig", "startSession cb-id cb-sig"}));
    ASSERT_EQ(admob->ops(), (std::vector<std::string>{"init admob"}));
    EXPECT_EQ(admob->calls[0].params.appId, "am-id");
    EXPECT_EQ(own.calls, (std::vector<std::string>{"init"}));
    EXPECT_TRUE(logged("web-view ads are not built in")) << "the defaults name nend and wallora";
    // The answer has no row for the header, so its default route stays.
    EXPECT_EQ(ads->serviceOf("header"), "nend");
    EXPECT_EQ(ads->serviceOf("rewardedVideo"), "elsewhere");
    EXPECT_EQ(ads->ads_stage, 3);
    EXPECT_EQ(ads->interstitial_stage, 0);
    EXPECT_EQ(ads->switch_, "banner");
    EXPECT_EQ(ads->option["nend_appID"], "am-id");

    ads->show("footer", {{"x", 0}, {"y", 1136 - 203}});
    // The service among the options of a show does not reroute it; the slot still goes to vorel.
    ads->show("zunabi", {{"x", 125}, {"y", 142}, {"service", "ignored"}});
    ads->show("rewardedVideo");
    ads->show("icon_top_left", {{"x", 514}, {"y", 110}});
    EXPECT_EQ(admob->ops(), (std::vector<std::string>{"init admob", "load banner"})) << "nothing loaded yet";
    EXPECT_EQ(own.calls.back(), "show zunabi");
    EXPECT_TRUE(logged("no service nend for icon_top_left"));
    EXPECT_EQ(up(), (std::vector<std::string>{"footer", "zunabi", "rewardedVideo", "icon_top_left"}))
        << "every shown slot counts as up, served or not";

    // The own network's interstitial opens 800 ms after its show.
    ads->option["service"]["interstitial"] = "vorel";
    // The route is looked up at each show, so the table changed after the answer counts at once.
    // At 790 ms the delay is still running, at 810 it is over.
    ads->show("interstitial");
    play(790);
    EXPECT_EQ(count(own.calls, "show interstitial"), 0);
    play(20);
    EXPECT_EQ(count(own.calls, "show interstitial"), 1);
}

TEST_F(Dispatcher, ASlotRoutedToANetworkThatCantServeItIsRefusedWithALogLine) {
    answer(ojson{{"ads",
                  {{{"type", "icon_top_left"}, {"service", "admob"}, {"appID", "a"}},
                   {{"type", "footer_idol"}, {"service", "chartboost"}, {"appID", "c"}, {"appSignature", "s"}}}}});
    initAndWait();
    // A bad route comes from the server and must not stop the game, so it costs a log line and no
    // call to the network. An empty slot name comes from the game's own code and throws, as below.
    EXPECT_NO_THROW(ads->show("icon_top_left", {{"x", 0}, {"y", 0}}));
    EXPECT_NO_THROW(ads->show("footer_idol"));
    EXPECT_TRUE(logged("admob : 存在しないads_typeです"));
    EXPECT_TRUE(logged("chartboost : 存在しないads_typeです"));
    EXPECT_EQ(admob->ops(), (std::vector<std::string>{"init admob"}));
    EXPECT_EQ(count(chartboost->calls, "show footer_idol"), 0);
    EXPECT_THROW(ads->show(""), std::logic_error) << "a missing slot name is the game's own error";
}

TEST_F(Dispatcher, TheHiddenWallEventFollowsTheAnswer) {
    struct Case {
        const char* what;
        std::string body;
        bool event;
        ojson result;
    };
    // The event goes out whenever the answer has a list of ads, even an empty one. Its result is
    // the value as sent, without conversion: 0 stays a number and "false" a text, and a missing
    // value is announced as false. A body without the list sends no event.
    const std::vector<Case> cases = {
        {"absent", R"({"ads":[]})", true, false},
        {"false", R"({"ads":[],"hidden_wall":false,"share":{"game":{"comment":"c"}}})", true, false},
        {"0", R"({"ads":[],"hidden_wall":0})", true, 0},
        {"\"false\"", R"({"ads":[],"hidden_wall":"false"})", true, "false"},
        {"true", R"({"ads":[],"hidden_wall":true})", true, true},
        {"no list", R"({"hidden_wall":true})", false, nullptr},
        {"not an object", R"([1,2])", false, nullptr},
        {"not JSON", "<html>", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dispatcher asks only once, so each body needs an app of its own.
        testsupport::TestApp fresh{options()};
        auto& a = fresh.app().require<Plugin::ads>();
        std::vector<Event> heard;
        auto l = makeListener([&](Event& e) {
            if (e.name == "hidden_wall") heard.push_back(e);
        });
        a.addEventListener(l);
        fresh.server().script("ads/init.php", Script::reply(200, c.body));
        a.init();
        // Even a body that is not JSON makes the dispatcher ready; shows then run on the default
        // routes and do not wait for ever.
        ASSERT_TRUE(testsupport::pumpHttpUntil(fresh.engine().http, [&] { return a.ready(); }));
        ASSERT_EQ(heard.size(), c.event ? 1u : 0u);
        if (!c.event) {
            EXPECT_EQ(a.serviceOf("footer"), "nend") << "the defaults stay";
            // Nothing was heard in these rows, so heard[0] below would read past the end.
            continue;
        }
        EXPECT_EQ(heard[0].at("result"), c.result);
        EXPECT_EQ(heard[0].has("share"), std::string(c.what) == "false");
        // The event says false for a missing value, while the member stays null, so the two can
        // still be told apart there.
        EXPECT_EQ(a.hidden_wall, std::string(c.what) == "absent" ? ojson() : c.result);
    }
}

TEST_F(Dispatcher, EarlyShowsWaitForTheAnswerInStepsOf100Ms) {
    answer(ojson{{"ads", {{{"type", "footer"}, {"service", "admob"}, {"appID", "a"}}}}});
    // With the banner already loaded, the wrapper shows at once, and no "load banner" gets in
    // between.
    admob->loaded.insert("banner");
    ads->show("footer", {{"x", 0}, {"y", 933}});
    // The first attempt is the call itself, the others fall at 100, 200 and 300 ms, which makes
    // four.
    play(350); // four attempts, 100 ms apart (each on the frame it falls due)
    EXPECT_EQ(ads->attempts("footer"), 4);
    initAndWait(); // the answer at 350 ms
    // The answer alone shows nothing; the held show waits for its next attempt, due at 400 ms.
    EXPECT_EQ(admob->ops(), (std::vector<std::string>{"init admob"}));
    play(100); // the next attempt, on the frame after it falls due
    EXPECT_EQ(admob->ops(), (std::vector<std::string>{"init admob", "show banner"}));
    EXPECT_EQ(admob->calls.back().params.y, 933);
    // A show that went through sets the count back to zero, so a later one starts afresh.
    EXPECT_EQ(ads->attempts("footer"), 0);
}

TEST_F(Dispatcher, AnEarlyShowIsDroppedAfterItsTenthAttempt) {
    answer(ojson{{"ads", {{{"type", "footer"}, {"service", "admob"}, {"appID", "a"}}}}});
    admob->loaded.insert("banner");
    ads->show("footer");
    // The tenth attempt falls at about 900 ms. The count then stays at ten and is not cleared,
    // which is why the next show before the answer is dropped without a retry.
    play(2000);
    EXPECT_EQ(ads->attempts("footer"), 10);
    ads->show("footer"); // between the tenth attempt and the answer: dropped at once
    play(500);
    initAndWait();
    play(500);
    EXPECT_EQ(admob->ops(), (std::vector<std::string>{"init admob"})) << "nothing shows until the next show";
    // Once the answer is there, the used-up count no longer stands in the way.
    ads->show("footer");
    EXPECT_EQ(admob->ops(), (std::vector<std::string>{"init admob", "show banner"}));
}

TEST_F(Dispatcher, AnOwnFullScreenPanelTakesTheOthersDownAndBringsThemBackOnce) {
    answer(ojson{{"ads",
                  {{{"type", "footer"}, {"service", "admob"}, {"appID", "a"}},
                   row("interstitial", "vorel"),
                   row("zunabi", "vorel")}}});
    initAndWait();
    ads->show("footer", {{"x", 0}, {"y", 933}});
    ads->show("zunabi", {{"x", 125}, {"y", 142}});
    // Forgets the calls of the set-up, so that the counts below belong to the panel's events
    // alone.
    own.calls.clear();
    admob->calls.clear();

    own.panel("zunabi", "showed"); // the small panel takes nothing down
    own.panel("zunabi", "closed");
    EXPECT_TRUE(own.calls.empty());

    // The event itself takes the slots down; no show of the interstitial has to come before it.
    own.panel("interstitial", "showed");
    EXPECT_TRUE(ads->showing_fads);
    EXPECT_TRUE(up().empty());
    EXPECT_EQ(count(own.calls, "remove zunabi"), 1);
    own.panel("interstitial", "closed");
    // The flag falls as soon as the panel closes, though the slots are still down for another half
    // second.
    EXPECT_FALSE(ads->showing_fads);
    play(490);
    EXPECT_EQ(count(own.calls, "show zunabi"), 0) << "the slots wait 500 ms";
    play(20);
    EXPECT_EQ(count(own.calls, "show zunabi"), 1);
    // They return in the order in which they were first shown.
    EXPECT_EQ(up(), (std::vector<std::string>{"footer", "zunabi"}));
    play(2000);
    EXPECT_EQ(count(own.calls, "show zunabi"), 1) << "exactly once";
}

TEST_F(Dispatcher, ARemovedSlotNeverComesBackLater) {
    answer(ojson{{"ads", {row("interstitial", "vorel"), row("zunabi", "vorel"), row("icon_top_left", "vorel")}}});
    initAndWait();
    // A show deferred by a full-screen panel, and the own interstitial's 800 ms: remove cancels both.
    ads->show("icon_top_left");
    // Each remove below meets a different wait: zunabi is held back by the open panel, the icon is
    // on its way back after the close, and the interstitial is in its own delay before opening.
    own.panel("interstitial", "showed");
    ads->show("zunabi");
    ads->remove("zunabi");
    own.panel("interstitial", "closed");
    ads->remove("icon_top_left");
    ads->show("interstitial");
    ads->remove("interstitial");
    own.calls.clear();
    // Well past both the 500 ms of the return and the 800 ms of the interstitial, so anything
    // still waiting would have fired.
    play(3000);
    EXPECT_TRUE(own.calls.empty());

    // A screen that removes a hidden slot: display does not bring it back.
    ads->show("zunabi");
    ads->show("icon_top_left");
    ads->hide();
    ads->remove("zunabi");
    own.calls.clear();
    // The hidden slots are a separate memory from the timers above, and a remove has to clear a
    // slot from there as well.
    ads->display();
    EXPECT_EQ(own.calls, (std::vector<std::string>{"show icon_top_left"}));
}

TEST_F(Dispatcher, HideAndDisplayBringBackWhatWasUpExceptTheVideo) {
    answer(ojson{{"ads", {row("zunabi", "vorel"), row("icon_top_left", "vorel"), row("rewardedVideo", "vorel")}}});
    initAndWait();
    ads->show("zunabi");
    ads->show("rewardedVideo");
    ads->hide("zunabi");
    ads->show("icon_top_left");
    // The second hide adds to what the first one put away and does not replace it. Were it to
    // start a new set, zunabi would be lost and only the icon would come back.
    ads->hide(); // twice before display
    EXPECT_TRUE(up().empty());
    own.calls.clear();
    ads->display();
    // The video is taken down like the rest but is not shown again: bringing it back would start
    // it anew.
    EXPECT_EQ(own.calls, (std::vector<std::string>{"show zunabi", "show icon_top_left"}));
    // Display uses the set up, so a second display has nothing left to show.
    EXPECT_TRUE(ads->hiddenSet().empty());
}

TEST_F(Dispatcher, ARemoveThatHearsItsOwnClosedDoesNotRunAgain) {
    answer(ojson{{"ads", {row("interstitial", "vorel")}}});
    initAndWait();
    int removes = 0;
    // Closes the panel from inside the remove, so "closed" arrives before the first call has
    // returned.
    own.onRemove = [&](const std::string& slot) {
        ++removes;
        own.panel(slot, "closed"); // the panel closes and says so
    };
    auto again = makeListener([&](Event& e) {
        // Answers the event with another remove of the same slot. Without a guard in the
        // dispatcher the two would call each other without end; the counter shows that the service
        // is reached once.
        if (e.name == "interstitial") ads->remove("interstitial");
    });
    ads->addEventListener(again);
    ads->remove("interstitial");
    EXPECT_EQ(removes, 1);
}

TEST_F(Dispatcher, OnIosAnOutsideInterstitialKeepsTheOthersDownForHalfASecond) {
    // Set before init, so the whole run takes place on this platform. Elsewhere the outside
    // interstitial leaves the other slots up, as the last test shows.
    app.g.platform = "iPhone OS";
    answer(ojson{{"ads", {{{"type", "footer"}, {"service", "admob"}, {"appID", "a"}}, row("zunabi", "vorel")}}});
    initAndWait();
    ads->show("zunabi");
    own.calls.clear();
    std::vector<std::string> heard;
    auto l = makeListener([&](Event& e) { heard.push_back(e.name); });
    ads->addEventListener(l);

    admob->emit({{"provider", "AdMobProvider"}, {"phase", "shown"}, {"type", "banner"}, {"isError", false}});
    EXPECT_TRUE(own.calls.empty()) << "a banner takes nothing down";
    admob->emit({{"provider", "AdMobProvider"}, {"phase", "shown"}, {"type", "interstitial"}, {"isError", false}});
    EXPECT_EQ(own.calls, (std::vector<std::string>{"remove zunabi"}));
    // The 500 ms count from the "shown" event: the slot returns without any word that the
    // interstitial was closed.
    play(510);
    EXPECT_EQ(own.calls, (std::vector<std::string>{"remove zunabi", "show zunabi"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"adsRequest", "adsRequest"})) << "each event goes on unchanged";
}

TEST_F(Dispatcher, AnOutsideFullScreenAdThatEndedIsNoLongerUp) {
    answer(ojson{{"ads",
                  {{{"type", "interstitial"}, {"service", "chartboost"}, {"appID", "a"}, {"appSignature", "s"}},
                   row("rewardedVideo", "chartboost"),
                   {{"type", "footer"}, {"service", "admob"}, {"appID", "b"}},
                   row("zunabi", "vorel")}}});
    initAndWait();
    struct Case {
        const char* what;
        std::function<void()> end; // what the network says when its ad is over
    };
    // Each row ends the same interstitial in another way. A failure counts as an end too, since
    // nothing is on the screen after it.
    const std::vector<Case> cases = {
        {"closed",
         [&] {
             chartboost->emit({{"response", "closed"}, {"type", "interstitial"}});
         }},
        {"failed",
         [&] {
             chartboost->emit({{"response", "failed"}, {"type", "interstitial"}, {"info", "busy"}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ads->show("zunabi");
        ads->show("footer", {{"x", 0}, {"y", 933}});
        ads->show("interstitial");
        // The video runs on the same network as the interstitial, so the dispatcher must drop only
        // the slot that ended and not all the slots of that network.
        ads->show("rewardedVideo");
        c.end();
        EXPECT_EQ(up(), (std::vector<std::string>{"zunabi", "footer", "rewardedVideo"}))
            << "only the interstitial ended: the video and the banner are still up";
        // A popup's hide and display bring back what is up, not the ended interstitial.
        chartboost->calls.clear();
        // If the ended interstitial were still counted as up, hide would remember it and display
        // would open it again unasked.
        ads->hide();
        ads->display();
        EXPECT_EQ(count(chartboost->calls, "show interstitial"), 0);
        // Empties the list for the next row, which expects the same slots in the same order.
        ads->remove("rewardedVideo");
        ads->remove("zunabi");
        ads->remove("footer");
    }
    // A banner's own events change nothing.
    ads->show("footer");
    // The same phase that ends an interstitial leaves a banner's slot up.
    admob->emit({{"provider", "AdMobProvider"}, {"phase", "closed"}, {"type", "banner"}, {"isError", false}});
    EXPECT_EQ(up(), std::vector<std::string>{"footer"});
}

TEST_F(Dispatcher, TheFirstNetworksClosedInterstitialIsNoLongerUp) {
    answer(ojson{{"ads", {{{"type", "interstitial"}, {"service", "admob"}, {"appID", "b"}}, row("zunabi", "vorel")}}});
    initAndWait();
    ads->show("zunabi");
    ads->show("interstitial");
    // Being shown takes nothing down here, zunabi included; only the close below ends the
    // interstitial.
    admob->emit({{"provider", "AdMobProvider"}, {"phase", "shown"}, {"type", "interstitial"}, {"isError", false}});
    EXPECT_EQ(up(), (std::vector<std::string>{"zunabi", "interstitial"}));
    admob->emit({{"provider", "AdMobProvider"}, {"phase", "closed"}, {"type", "interstitial"}, {"isError", false}});
    EXPECT_EQ(up(), std::vector<std::string>{"zunabi"});
    admob->calls.clear();
    ads->hide();
    ads->display();
    // Nothing is in the double's loaded set, so an interstitial brought back would be recorded as
    // a load, not as a show.
    for (const auto& call : admob->ops()) EXPECT_NE(call, "load interstitial");
}

} // namespace
