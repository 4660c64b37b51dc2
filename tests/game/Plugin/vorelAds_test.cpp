// The own ad network's four panels with the recording web views: their geometry on screen, the
// link conventions of their pages, their "showed" and "closed", and the dispatcher taking the
// other slots down under the interstitial and bringing them back.
#include "Plugin/vorelAds.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Plugin/admob.h"
#include "Plugin/ads.h"
#include "Plugin/chartboost.h"
#include "Plugin/webViews.h"
#include "Plugin/webviewAds.h"
#include "engine/Engine.h"
#include "support/HttpWait.h"
#include "support/Away.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

using gameserver::Script;
using ojson = nlohmann::ordered_json;

// A new fixture is built for each test, so no panel, event or opened address carries over. The
// members initialise in the order they are declared: t builds the app, app refers into it, and W
// and H read from app, so moving one of them up would read something not yet built.
struct VorelAds : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    // Borrowed: the constructor hands the object to the web view plug-in and keeps this pointer
    // for the checks.
    platform::RecordingWebViews* views = nullptr;
    Plugin::ads* ads = nullptr;
    Plugin::vorelAds* own = nullptr;
    std::vector<std::string> heard; // "name phase" of the own network's events
    // The filter on "type" keeps other networks' events out of heard, which lets the tests compare
    // the whole list exactly.
    Listener listener = makeListener([this](Event& e) {
        if (e.has("type") && e.at("type") == "vorelAds")
            heard.push_back(e.name + " " + e.at("phase").get<std::string>());
    });
    const double W = app.g.W, H = app.g.H;

    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.builtAssets = true; // the panels' frames and close buttons
        return o;
    }

    // The recording plug-ins go in before ads->init() runs, so whatever the dispatcher shows ends
    // up in them.
    VorelAds() {
        app.require<Plugin::admob>().usePlugin(std::make_unique<platform::RecordingAdMob>());
        app.require<Plugin::chartboost>().usePlugin(std::make_unique<platform::RecordingChartboost>());
        auto v = std::make_unique<platform::RecordingWebViews>();
        // Taken before the move, because v is null afterwards.
        views = v.get();
        app.require<Plugin::webViews>().use(std::move(v));
        app.require<Plugin::webviewAds>();
        own = &app.require<Plugin::vorelAds>();
        ads = &app.require<Plugin::ads>();
        ads->addEventListener(listener);
        ojson rows = ojson::array();
        for (const char* kind : {"wall", "affiliate", "interstitial", "zunabi"})
            rows.push_back(
                {{"type", kind}, {"service", "vorel"}, {"url", std::string("http://own.example/") + kind + ".html"}});
        // One slot goes to another service, so there is something to take down when the
        // interstitial opens.
        rows.push_back({{"type", "footer"}, {"service", "nend"}, {"url", "http://ads.example/f.html"}});
        t.server().script("ads/init.php", Script::reply(200, ojson{{"ads", rows}}.dump()));
        ads->init();
        // EXPECT and not ASSERT, since a fatal assertion returns from its function and gtest does
        // not allow that in a constructor.
        EXPECT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return ads->ready(); }));
    }
    // Moves the engine's clock by hand, so the delays and animations below are checked to the
    // millisecond without real waiting.
    void play(double ms) { app.engine().advance(ms); }
    // Measures the group on screen and not the definition the view was made from, so panel offsets
    // and finished animations count.
    static engine::Bounds on(const std::shared_ptr<platform::RecordingWebView>& v) {
        return v->group()->contentBounds();
    }
    std::vector<std::string> opened() { return t.app().require<Plugin::browser>().opened(); }
};

// Takes a centre and a size, not edges. Centre (125, 142) with 196 x 180 means x from 27 to 223
// and y from 52 to 232. The tolerance absorbs rounding from scaling and halving.
void expectBox(const engine::Bounds& b, double cx, double cy, double w, double h) {
    EXPECT_NEAR((b.xMin + b.xMax) / 2, cx, 0.01);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, cy, 0.01);
    EXPECT_NEAR(b.width(), w, 0.01);
    EXPECT_NEAR(b.height(), h, 0.01);
}

TEST_F(VorelAds, TheInterstitialOpensOnceGrowsToItsRectangleAndClosesFromItsPage) {
    // Shown first with a size of its own, to prove that these options do not leak into the
    // interstitial's defaults below.
    own->show("zunabi", {{"x", 125}, {"y", 142}, {"width", 180}, {"height", 150}});
    ads->show("interstitial");
    ads->show("interstitial");
    // One millisecond short of the delay; together with the next step the clock stands at 1799,
    // past both the delay and the growing.
    play(799);
    EXPECT_TRUE(views->withTag("interstitial").empty()); // 800 ms after the show
    play(1000);
    // Two shows within the delay must end in a single view and a single "showed".
    ASSERT_EQ(views->withTag("interstitial").size(), 1u);
    EXPECT_EQ(heard, (std::vector<std::string>{"zunabi showed", "interstitial showed"}));
    // Its own defaults, whatever the zunabi panel was given.
    auto v = views->up("interstitial");
    expectBox(on(v), W / 2, H / 2 + 75, 600, 500);
    EXPECT_EQ(v->requests, std::vector<std::string>{"http://own.example/interstitial.html"});

    // tap() answers whether the view itself may follow the link: true for a jump inside the page,
    // false once the panel has dealt with it.
    EXPECT_TRUE(v->tap("http://own.example/interstitial.html#top"));
    EXPECT_TRUE(own->is_shown_interstitial);
    EXPECT_FALSE(v->tap("http://own.example/interstitial.html#close"));
    EXPECT_FALSE(own->is_shown_interstitial);
    EXPECT_EQ(heard.back(), "interstitial closed");
    // The flag, the event and the panel pointer change at the tap, while the view lives on until
    // its fade ends. Code that asks whether the panel is up must not wait for the view to go.
    ASSERT_TRUE(own->interstitialPanel() == nullptr);
    play(300);
    EXPECT_TRUE(v->removed()); // faded out, then gone
    // A link away from the page goes to the browser and the panel closes.
    own->show("interstitial", {{"x", 300}, {"y", 500}});
    // Asked of the network directly, the panel needs no 800 ms wait. Only the position was given,
    // so the size stays at the default 600 x 500.
    play(300);
    auto again = views->up("interstitial");
    expectBox(on(again), 300, 500, 600, 500);
    EXPECT_FALSE(again->tap("http://shop.example/app"));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://shop.example/app"});
    EXPECT_FALSE(own->is_shown_interstitial);
    // Closing what is not up sends nothing.
    heard.clear();
    own->removeInterstitial();
    EXPECT_TRUE(heard.empty());
}

TEST_F(VorelAds, TheZunabiPanelSitsInItsFrameAndKeepsItsPlaceForPlainLinks) {
    own->show("zunabi", {{"x", 125}, {"y", 142}, {"width", 180}, {"height", 150}});
    auto v = views->up("zunabi");
    ASSERT_TRUE(v);
    // The frame is centred on the given point and the page sits 14 lower: 142 + 14 = 156. The
    // frame is larger by 16 and 30, so 180 x 150 becomes 196 x 180.
    expectBox(on(v), 125, 156, 180, 150);
    auto panel = own->zunabiPanel();
    ASSERT_TRUE(panel);
    expectBox(panel->child(0)->contentBounds(), 125, 142, 196, 180); // the frame picture
    EXPECT_FALSE(v->tap("http://shop.example/app"));
    EXPECT_EQ(opened(), std::vector<std::string>{"http://shop.example/app"});
    // Unlike the interstitial, this panel stays up after a link has gone to the browser; it takes
    // "#close" to end it here.
    EXPECT_TRUE(own->zunabiPanel());
    EXPECT_FALSE(v->tap("http://own.example/zunabi.html#close"));
    EXPECT_FALSE(own->zunabiPanel());
    // No time has been played since the tap, so this panel goes without a fade.
    EXPECT_TRUE(v->removed());
    EXPECT_EQ(heard, (std::vector<std::string>{"zunabi showed", "zunabi closed"}));
    ads->remove("zunabi"); // not up: nothing more
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(VorelAds, TheWallSlidesInFromItsDirectionAndClosesOnlyFromItsPage) {
    struct Case {
        const char* direction;
        double x, y;
    };
    // Each start is the screen's centre moved by one whole screen. From the right, centre 1.5 W
    // with width W covers W to 2 W, just outside the edge.
    const Case cases[] = {
        {"right", 1.5 * W, H / 2}, {"left", -W / 2, H / 2}, {"top", W / 2, -H / 2}, {"bottom", W / 2, 1.5 * H}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        heard.clear();
        own->show("wall", {{"direction", c.direction}});
        auto v = views->up("wall");
        ASSERT_TRUE(v);
        // Read before the clock moves, so this is still the starting place.
        EXPECT_DOUBLE_EQ(v->group()->x, c.x);
        EXPECT_DOUBLE_EQ(v->group()->y, c.y);
        EXPECT_DOUBLE_EQ(v->def().width, W);
        EXPECT_DOUBLE_EQ(v->def().height, H);
        EXPECT_FALSE(v->def().transparent);
        own->show("wall", ojson::object()); // a second wall while one is up: ignored
        ads->remove("wall");                // nor does a remove close it
        play(250);
        // withTag() also counts removed views, so the total is the case's index plus one: "top"
        // has index 2 and expects 3. An ignored second show must not add to it.
        EXPECT_EQ(views->withTag("wall").size(), static_cast<size_t>(&c - cases + 1));
        EXPECT_DOUBLE_EQ(v->group()->x, W / 2);
        EXPECT_DOUBLE_EQ(v->group()->y, H / 2);
        EXPECT_FALSE(v->tap("http://own.example/wall.html#close"));
        play(100);
        EXPECT_FALSE(v->removed()); // still sliding out
        // 100 + 150 makes the 250 ms of the slide, which ends where the wall came in.
        play(150);
        EXPECT_TRUE(v->removed());
        EXPECT_DOUBLE_EQ(v->group()->x, c.x);
        EXPECT_EQ(heard, (std::vector<std::string>{"wall showed", "wall closed"}));
    }
    // A "store" link goes to the browser and the wall goes at once; a failed page closes it too.
    own->show("wall", ojson::object());
    EXPECT_FALSE(views->up("wall")->tap("http://own.example/store.php?app=1"));
    EXPECT_FALSE(views->up("wall"));
    EXPECT_EQ(opened().back(), "http://own.example/store.php?app=1");
    own->show("wall", ojson::object());
    // Cleared after the show, so what remains is the closing event alone.
    heard.clear();
    views->up("wall")->fail(500);
    EXPECT_FALSE(views->up("wall"));
    EXPECT_EQ(heard, std::vector<std::string>{"wall closed"});
}

TEST_F(VorelAds, TheAffiliatePanelGrowsOverAVeilAndClosesFromItsButtonOrPage) {
    own->show("affiliate", ojson::object());
    auto v = views->up("affiliate");
    ASSERT_TRUE(v);
    // The growth starts at a tenth of the size, visible only before the clock moves.
    EXPECT_DOUBLE_EQ(v->group()->xScale, 0.1);
    play(250);
    // In edges, the full panel runs from 50 to W - 50 across and from 150 to H - 50 down.
    expectBox(on(v), W / 2, H / 2 + 50, W - 100, H - 200);
    // The test keeps its own handle, because affiliatePanel() is empty right after the tap while
    // the panel itself still has 250 ms of closing to run.
    auto panel = own->affiliatePanel();
    EXPECT_NEAR(panel->child(0)->alpha, 1, 1e-9);
    // The close button at (W - 90, 60).
    app.engine().tap(W - 90, 60);
    EXPECT_FALSE(own->affiliatePanel());
    EXPECT_EQ(heard, (std::vector<std::string>{"affiliate showed", "affiliate closed"}));
    EXPECT_FALSE(panel->removed());
    play(250);
    EXPECT_TRUE(panel->removed());
    // Options for one showing only; a "product" link opens the browser and closes.
    own->show("affiliate", {{"width", 300}, {"height", 200}});
    play(250);
    expectBox(on(views->up("affiliate")), W / 2, H / 2 + 50, 300, 200);
    EXPECT_FALSE(views->up("affiliate")->tap("http://own.example/product.php?id=1"));
    EXPECT_EQ(opened().back(), "http://own.example/product.php?id=1");
    ASSERT_TRUE(testsupport::tapBack(t.app())); // back from the product's page
    own->show("affiliate", ojson::object());
    play(250);
    expectBox(on(views->up("affiliate")), W / 2, H / 2 + 50, W - 100, H - 200);
    EXPECT_FALSE(views->up("affiliate")->tap("http://own.example/affiliate.html#close"));
    EXPECT_FALSE(own->affiliatePanel());
}

TEST_F(VorelAds, KindsItDoesNotServeOrHasNoPageForShowNothing) {
    // An empty kind is a programming error and throws; a kind that is named but not served is
    // merely logged, as the footer shows next.
    EXPECT_THROW(own->show("", ojson::object()), std::logic_error);
    t.log.clear();
    own->show("footer", ojson::object());
    EXPECT_TRUE(std::any_of(t.log.begin(), t.log.end(), [](const std::string& l) {
        return l.find("ads_typeが対応していません") != std::string::npos;
    }));
    // A second init() replaces the pages given by the constructor: the interstitial and the wall
    // had one and now have none.
    own->init({{"zunabi", "http://own.example/z.html"}});
    own->show("interstitial", ojson::object());
    own->show("wall", ojson::object());
    EXPECT_TRUE(views->withTag("interstitial").empty());
    EXPECT_TRUE(views->withTag("wall").empty());
    EXPECT_TRUE(heard.empty());
}

TEST_F(VorelAds, TheOtherSlotsGoDownUnderTheInterstitialAndComeBackOnce) {
    ads->show("footer", {{"x", 0}, {"y", H - 203}});
    ASSERT_TRUE(views->up("footer"));
    ads->show("interstitial");
    // Past the 800 ms delay, so the interstitial is up and has taken the footer down.
    play(900);
    EXPECT_FALSE(views->up("footer"));
    ASSERT_TRUE(own->interstitialPanel());
    own->removeInterstitial();
    play(400);
    EXPECT_FALSE(views->up("footer"));
    play(200); // 500 ms after the close
    ASSERT_TRUE(views->up("footer"));
    // The definition holds the centre: the footer's old top, H - 203, plus half its height of 100.
    // It returns with the options of its first show.
    EXPECT_DOUBLE_EQ(views->up("footer")->def().y, H - 203 + 50);
    play(2000);
    // The first footer and one return make two; the long wait proves that no further return is
    // pending.
    EXPECT_EQ(views->withTag("footer").size(), 2u);
}

} // namespace
