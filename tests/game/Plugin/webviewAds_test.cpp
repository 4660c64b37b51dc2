// The web-view ads behind the dispatcher, with the recording web views: slots at their
// rectangles, the link conventions, the ad-wall host, the pages a web view may load, and the web
// rewarded video's launch and its return check through the system's "applicationOpen".
#include "Plugin/webviewAds.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Module/library.h"
#include "Plugin/admob.h"
#include "Plugin/ads.h"
#include "Plugin/chartboost.h"
#include "Plugin/webViews.h"
#include "platform/PageReader.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"
#include "tools/game-server/AdPages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using gameserver::Script;
using ojson = nlohmann::ordered_json;

// The constructor stops short of ads->init(), because each test names its own pages through
// start().
struct WebviewAds : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    platform::RecordingWebViews* views = nullptr;
    Plugin::ads* ads = nullptr;
    Plugin::webviewAds* web = nullptr;
    std::vector<std::string> heard; // "name phase ads_type" of every event the dispatcher passed on
    // Keys an event lacks are left out of its line: a slot's event reads "webviewAds showed
    // footer", while the video's outcome is the bare word "reward" or "failed".
    Listener listener = makeListener([this](Event& e) {
        std::string line = e.name;
        for (const char* k : {"phase", "ads_type"})
            if (e.has(k)) line += " " + e.at(k).get<std::string>();
        heard.push_back(line);
    });

    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        // Written in mixed case on purpose; the tests tap lower-case and upper-case forms of it.
        o.settings = {{"adwall_host", "AdNet.Example"}};
        return o;
    }
    WebviewAds() {
        app.require<Plugin::admob>().usePlugin(std::make_unique<platform::RecordingAdMob>());
        app.require<Plugin::chartboost>().usePlugin(std::make_unique<platform::RecordingChartboost>());
        auto v = std::make_unique<platform::RecordingWebViews>();
        views = v.get();
        app.require<Plugin::webViews>().use(std::move(v));
        web = &app.require<Plugin::webviewAds>();
        ads = &app.require<Plugin::ads>();
        ads->addEventListener(listener);
    }
    // The dispatcher's answer: each slot to "nend" with its page.
    void start(const ojson& pages) {
        ojson rows = ojson::array();
        for (const auto& [slot, url] : pages.items())
            rows.push_back({{"type", slot}, {"service", "nend"}, {"url", url}});
        // Scripted before init() so that the answer is waiting when the dispatcher asks.
        t.server().script("ads/init.php", Script::reply(200, ojson{{"ads", rows}, {"hidden_wall", false}}.dump()));
        ads->init();
        // A fatal failure here returns from start() alone; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return ads->ready(); }));
    }
    std::vector<std::string> opened() { return t.app().require<Plugin::browser>().opened(); }
    // The session id of the video under way, or empty when none is stored.
    std::optional<std::string> kept() { return app.require<Module::library>().readText("session_id.txt"); }
    // Counts whole lines, not parts of them. The cast to int lets the checks compare with plain
    // literals without a signed and unsigned mismatch.
    int count(const std::string& line) const { return static_cast<int>(std::count(heard.begin(), heard.end(), line)); }
};

TEST_F(WebviewAds, SlotsSitAtTheirRectanglesAndLoadTheirPages) {
    const double W = app.g.W, H = app.g.H;
    start({{"footer", "http://ads.example/f.html"},
           {"icon", "http://ads.example/i.html"},
           {"header", "http://ads.example/h.html"},
           {"icon_footer1", "http://ads.example/1.html"}});
    struct Case {
        const char* slot;
        ojson opts;
        double left, top, width, height;
    };
    // The cases differ in how much the caller gives: the footer its place, the icon nothing, the
    // header a width, the last one all four values. What is not given comes from the slot's
    // defaults.
    const Case cases[] = {
        {"footer", {{"x", 0}, {"y", H - 203}}, 0, H - 203, W, 100},
        {"icon", ojson::object(), 0, H / 2 + 10, W, 120},
        {"header", {{"width", 300}}, 0, 0, 300, 100},
        {"icon_footer1", {{"x", 10}, {"y", 900}, {"width", 150}, {"height", 150}}, 10, 900, 150, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ads->show(c.slot, c.opts);
        auto v = views->up(c.slot);
        ASSERT_TRUE(v);
        // Options give the left top corner, but a view is defined by its centre. The last case,
        // left 10 and width 150, gives 85.
        EXPECT_DOUBLE_EQ(v->def().x, c.left + c.width / 2);
        EXPECT_DOUBLE_EQ(v->def().y, c.top + c.height / 2);
        EXPECT_DOUBLE_EQ(v->def().width, c.width);
        EXPECT_DOUBLE_EQ(v->def().height, c.height);
        EXPECT_TRUE(v->def().transparent);
        EXPECT_EQ(v->requests, std::vector<std::string>{web->slots().at(c.slot).url});
        EXPECT_EQ(count(std::string("webviewAds showed ") + c.slot), 1);
    }
    // A slot of no default size needs all four values: a programming error otherwise.
    try {
        // The call must throw, so getting to the line after it is the failure.
        web->show("icon_footer1", {{"x", 1}});
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error&) {}
    ads->remove("footer");
    EXPECT_FALSE(views->up("footer"));
    EXPECT_FALSE(web->slots().at("footer").isVisible);
}

TEST_F(WebviewAds, ASlotWithoutAPageFailsAndLeavesNoWaitBehind) {
    start({{"icon", "http://ads.example/i.html"}});
    ads->show("footer", {{"x", 0}, {"y", 0}});
    // The failure is reported within show() itself; no clock or network step is needed before the
    // check.
    EXPECT_EQ(count("webviewAds fail footer"), 1);
    EXPECT_FALSE(views->up("footer"));
    ads->prepare("icon"); // another slot's "prepared" must not bring the footer up
    EXPECT_EQ(count("webviewAds prepared icon"), 1);
    EXPECT_FALSE(views->up("footer"));
    // Stronger than the check above it: withTag() includes removed views, so this proves that no
    // footer view was ever made.
    EXPECT_TRUE(views->withTag("footer").empty());
}

TEST_F(WebviewAds, ShowingAShownSlotReplacesItsView) {
    start({{"icon", "http://ads.example/i.html"}});
    ads->show("icon");
    auto first = views->up("icon");
    ads->show("icon");
    // Both views are on record, the replaced one included; up() below gives the one now standing.
    ASSERT_EQ(views->withTag("icon").size(), 2u);
    EXPECT_TRUE(first->removed());
    EXPECT_FALSE(views->up("icon")->removed());
}

TEST_F(WebviewAds, TappedLinksOpenTheBrowserAndAFreshAdTakesTheSlot) {
    start({{"icon", "http://ads.example/i.html"}});
    const ojson at = {{"x", 0}, {"y", 400}, {"width", 640}, {"height", 120}};
    ads->show("icon", at);
    auto first = views->up("icon");
    // load() is the page's own navigation and tap() the player's. Both give true while the address
    // stays within the page.
    EXPECT_TRUE(first->load("http://ads.example/i.html"));     // the page's own load stays inside
    EXPECT_TRUE(first->tap("http://ads.example/i.html#more")); // a jump inside the page too
    EXPECT_TRUE(opened().empty());

    EXPECT_FALSE(first->tap("http://shop.example/app?id=1"));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://shop.example/app?id=1"});
    // The tap itself removes the old view and puts up the new one, so a view pointer held from
    // before the tap is stale.
    EXPECT_TRUE(first->removed());
    auto fresh = views->up("icon");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    // The top of 400 plus half of the height of 120 gives 460. Without the remembered options the
    // icon would be back at its default place.
    EXPECT_DOUBLE_EQ(fresh->def().y, 400 + 60.0); // with the remembered options
}

TEST_F(WebviewAds, PagesOfTheWallHostShowOnlyWhileAWallIsOpen) {
    start({{"icon", "http://ads.example/i.html"}, {"wall", "http://adnet.example/w.html"}});
    ads->show("wall");
    EXPECT_FALSE(views->up("wall")); // the flag is down
    ads->show("icon");
    auto icon = views->up("icon");
    // Only the exact host counts, letter case aside.
    EXPECT_FALSE(icon->tap("http://adnet.example.evil.test/wall.html"));
    EXPECT_FALSE(web->wallOpen);
    // Fetched again, because the link that went to the browser replaced the icon's view.
    icon = views->up("icon");
    // Neither the letter case nor the port changes which host this is, so the view may load the
    // page and the flag goes up.
    EXPECT_TRUE(icon->tap("http://ADNET.example:8080/wall.html")); // Android: a tapped wall link opens it
    EXPECT_TRUE(web->wallOpen);
    // The same call that did nothing at the start of the test now gives a view, since the flag is
    // up.
    ads->show("wall");
    ASSERT_TRUE(views->up("wall"));
    // An "open" link goes to the browser, and the wall and the interstitial go.
    EXPECT_FALSE(views->up("wall")->tap("http://adnet.example/open?app=3"));
    EXPECT_EQ(opened().back(), "http://adnet.example/open?app=3");
    EXPECT_FALSE(web->wallOpen);
    EXPECT_FALSE(views->up("wall"));
    EXPECT_TRUE(views->up("icon")); // the slot that opened the wall stays
    // A failed load lowers the flag as well.
    icon = views->up("icon");
    EXPECT_TRUE(icon->tap("http://adnet.example/wall.html"));
    EXPECT_FALSE(icon->fail(404));
    EXPECT_FALSE(web->wallOpen);
}

// The wall host is judged by the URL reader every request of the game goes through: an address
// that hides where it leads (user info, a backslash, a bad port) is no page of the wall.
TEST_F(WebviewAds, OnlyAnAddressThatReallyLeadsToTheWallHostOpensTheWall) {
    start({{"icon", "http://ads.example/i.html"}});
    ads->show("icon");
    // Each address departs from a plain one in a single way. Port 99999 is above the limit of
    // 65535, "8o" ends in a letter, and the last two have no scheme and a scheme that is not a web
    // one. Most of them still contain the wall host's name, so a mere text search would accept
    // them.
    for (const char* url :
         {"http://evil.example\\@adnet.example/wall.html", "http://evil.example@adnet.example/wall.html",
          "http://adnet.example:99999/wall.html", "http://adnet.example:8o/wall.html",
          "http://adnet.example%2e/wall.html", "http:\\\\adnet.example/wall.html", "adnet.example/wall.html",
          "ftp://adnet.example/wall.html"}) {
        SCOPED_TRACE(url);
        // Looked up in every round, since the tap of the round before replaced the view.
        auto icon = views->up("icon");
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->tap(url)); // an address elsewhere: the browser, and a fresh ad in the slot
        EXPECT_FALSE(web->wallOpen);
    }
    // A single dot at the end is the fully qualified form of the same host name, so it counts as
    // the wall's host, while the encoded "%2e" above does not.
    EXPECT_TRUE(views->up("icon")->tap("http://adnet.example./wall.html"));
    EXPECT_TRUE(web->wallOpen);
}

TEST_F(WebviewAds, WebViewsLoadOnlyWebAddressesAndPagesInsideTheResources) {
    { std::ofstream(t.dir() / "resource" / "ad.html") << "<a href=\"#close\">x</a>"; }
    // The block above closes the stream, so the page is written out before a view asks for it. The
    // header's page lies inside the resources, the footer's path climbs out of them, and the other
    // two use schemes that are not for the web.
    start({{"header", "ad.html"},
           {"footer", "../documents/x.html"},
           {"icon", "file:///etc/passwd"},
           {"banner", "javascript:alert(1)"}});
    ads->show("header");
    auto v = views->up("header");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->requests, std::vector<std::string>{"ad.html"}); // the view reads it from the resources
    for (const char* slot : {"footer", "icon", "banner"}) {
        SCOPED_TRACE(slot);
        // All four values are given, so a missing size cannot be the reason that no view appears.
        ads->show(slot, {{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}});
        EXPECT_TRUE(views->withTag(slot).empty());
    }
}

// The hash the stand-in's video page puts in its return link: SHA-256 of session + solt, worked
// out by the server's code, not by the game's.
std::string standInsHash(const std::string& session, const std::string& solt) {
    const std::string link = gameserver::videoReturn(session, solt);
    // The 6 is the length of "&hash=", which puts from on the first digit of the hash.
    const size_t from = link.find("&hash=") + 6;
    // Relies on the session following the hash in the link; the distance between the two is the
    // length to cut.
    return link.substr(from, link.find("&session=") - from);
}

// A plain TEST, since proof() is static and needs no app.
TEST(WebviewAdsProof, IsTheHexSha256OfTheSessionFollowedByTheSolt) {
    struct Case {
        const char* session;
        const char* solt;
        const char* hex;
    };
    // The first case splits "abc" into "a" and "bc", so it fails if anything is put between the
    // two parts or if they are swapped.
    for (auto [session, solt, hex] :
         {Case{"a", "bc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
          Case{"k3x9q2m", "a1b2c3", "b4914233521314d1ddff8e4c59fa39b6ba6c8648d24b0224c4f8c926f7c211f4"},
          Case{"", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}}) {
        SCOPED_TRACE(std::string(session) + solt);
        // The game's code and the server's are both held against fixed digits. Comparing them just
        // with each other would miss a mistake they share.
        EXPECT_EQ(Plugin::webviewAds::proof(session, solt), hex);
        EXPECT_EQ(standInsHash(session, solt), hex);
    }
}

TEST_F(WebviewAds, TheVideoOpensWithAFreshSessionAndPaysOnceForAGoodProof) {
    // The address already has a query, so the session has to be joined with "&" and the "lang"
    // value must survive.
    start({{"rewardedVideo", "http://video.example/watch?lang=ja"}});
    ads->show("rewardedVideo");
    ASSERT_EQ(opened().size(), 1u);
    const std::string url = opened()[0];
    const std::string prefix = "http://video.example/watch?lang=ja&session=";
    // Fatal, because the substr() below throws when the address is shorter than the prefix.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string id = url.substr(prefix.size());
    EXPECT_TRUE(std::regex_match(id, std::regex("^[a-z0-9]{7}$"))) << id;
    EXPECT_EQ(kept(), id);
    ads->show("rewardedVideo"); // a second video: a new id replaces the old
    // opened() keeps addresses in order, so index 1 is the second video's.
    const std::string id2 = opened()[1].substr(prefix.size());
    EXPECT_NE(id2, id);
    EXPECT_EQ(kept(), id2);

    const std::string solt = "a1b2c3";
    std::string hash = standInsHash(id2, solt);
    auto upper = hash;
    // The step through unsigned char is needed because std::toupper is undefined for negative
    // values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* what;
        std::string url;
        const char* outcome;
    };
    // The order matters: every case runs against the same stored id. The failures come first and
    // must leave it in place, the good link then uses it up, and the same link fails after that.
    // "old session" has a correct hash for the first id, which the second video replaced. The
    // cases with another scheme or host carry the right proof, so the address alone turns them
    // down.
    const Case cases[] = {
        {"wrong hash", "mikedama://video?solt=" + solt + "&hash=" + std::string(64, 'a') + "&session=" + id2, "failed"},
        {"old session", "mikedama://video?solt=" + solt + "&hash=" + standInsHash(id, solt) + "&session=" + id,
         "failed"},
        {"wrong session", "mikedama://video?solt=" + solt + "&hash=" + hash + "&session=zzzzzzz", "failed"},
        {"no session", "mikedama://video?solt=" + solt + "&hash=" + hash, "failed"},
        {"no solt", "mikedama://video?hash=" + hash + "&session=" + id2, "failed"},
        {"solt twice", "mikedama://video?solt=x&solt=" + solt + "&hash=" + hash + "&session=" + id2, "failed"},
        {"another scheme and host", "https://elsewhere.example/x?session=" + id2 + "&hash=" + hash + "&solt=" + solt,
         "failed"},
        {"the game's name as a host", "http://mikedama/video?session=" + id2 + "&hash=" + hash + "&solt=" + solt,
         "failed"},
        {"a scheme that starts like the game's", "mikedamax://video?session=" + id2 + "&hash=" + hash + "&solt=" + solt,
         "failed"},
        {"good, upper-case hash, keys in another order",
         "mikedama://video?session=" + id2 + "&hash=" + upper + "&solt=" + solt, "reward"},
        {"the same again", "mikedama://video?session=" + id2 + "&hash=" + hash + "&solt=" + solt, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        app.engine().openWith(c.url);
        // Exactly one event for each return, so a failure can never come along with a reward.
        EXPECT_EQ(heard, std::vector<std::string>{c.outcome});
        // The id stays after a failed return and is gone once the reward is paid, which is why the
        // repeated link finds nothing to match.
        EXPECT_EQ(kept().has_value(), std::string(c.outcome) == "failed" && std::string(c.what) != "the same again");
    }
}

TEST_F(WebviewAds, TheStandInsVideoPageBringsThePlayerBackWithAProofThatPays) {
    start({{"rewardedVideo", t.server().url("ads/video.html")}});
    ads->show("rewardedVideo");
    ASSERT_EQ(opened().size(), 1u);
    engine::HttpRequest get;
    get.url = opened()[0];
    // Fetches the opened address as the browser would, session included, so the page can work out
    // its proof for this very video.
    auto page = testsupport::fetch(app.engine().http, get);
    ASSERT_EQ(page.status, 200);
    auto links = platform::readPage(page.body, opened()[0]).links;
    ASSERT_EQ(links.size(), 2u);
    heard.clear();
    // The link without a proof goes first, to show that coming back without watching does not use
    // up the session: the other link still pays.
    app.engine().openWith(links[1].url); // "見ないでもどる": no proof
    app.engine().openWith(links[0].url);
    EXPECT_EQ(heard, (std::vector<std::string>{"failed", "reward"}));
    EXPECT_FALSE(kept());
}

TEST_F(WebviewAds, APreparedSlotTakesItsPageFromTheServer) {
    // The dispatcher's answer names no pages, so the address the slot ends up with must come from
    // the request that prepare_prev() makes.
    start(ojson::object());
    web->prepare_prev("icon_top_left");
    ASSERT_TRUE(
        testsupport::pumpHttpUntil(app.engine().http, [&] { return count("webviewAds prepared icon_top_left") == 1; }));
    auto req = t.server().requests("ads/get.php");
    // One preparation makes one request; a second would mean that the slot asked again while
    // waiting.
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].fields["type"], "icon_top_left");
    EXPECT_EQ(req[0].fields["platform"], "Android");
    EXPECT_EQ(web->slots().at("icon_top_left").url, t.server().url("ads/slot.html?slot=icon_top_left"));
    EXPECT_TRUE(web->slots().at("icon_top_left").prepared);
}

} // namespace
