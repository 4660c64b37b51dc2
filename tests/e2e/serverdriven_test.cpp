// What the game server drives, through the real start-up against the stand-in server, with a
// player made by the game's own registration: the remote popup (asked with the player, built,
// shown over the ads, closed, the ads back; a page it names opens in the browser), and the ads
// routed by the server's table: a closed interstitial never comes back with a popup, a watched
// video pays one bell without a failure alert, and a video routed to a network without
// credentials tells the player there is none;
// and what start-up asks besides: push registration, the review picture, the share templates
// and, at the next start, the promoted-app offer with the player.
// Each test sets the table it needs in the server's "ads_table.json". Screenshots go to the
// build's "shots" folder.
#include "App.h"
#include "View/ads.h"
#include "Controller/review.h"
#include "Model/store_model.h"
#include "Plugin/share.h"
#include "Startup.h"
#include "platform/ShareSheet.h"
#include "Model/adsModel.h"
#include "Model/ticketModel.h"
#include "Module/lua.h"
#include "Module/remotePopup.h"
#include "Plugin/admob.h"
#include "Plugin/ads.h"
#include "Plugin/browser.h"
#include "Plugin/chartboost.h"
#include "View/adsView.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The footer on the first network, the full-screen ads on the second (credentials as given).
std::string adsTable(const std::string& chartboostCredentials) {
    return R"({"hidden_wall":false,"ads":[{"type":"footer","service":"admob","appID":"am-1"},
        {"type":"interstitial","service":"chartboost")" +
           chartboostCredentials + R"(},
        {"type":"rewardedVideo","service":"chartboost")" +
           chartboostCredentials + R"(}]})";
}

struct ServerDriven : testsupport::GameFixture {
    ServerDriven() : GameFixture(17) { liveAds = true; }

    App& app() { return t.app(); }
    engine::Engine& engine() { return t.engine(); }
    double H() { return app().g.H; }
    void serverFile(const char* name, const std::string& text) { std::ofstream(t.dir() / "server" / name) << text; }
    platform::DesktopAdMob& admob() {
        return dynamic_cast<platform::DesktopAdMob&>(app().require<Plugin::admob>().plugin());
    }
    platform::DesktopChartboost& chartboost() {
        return dynamic_cast<platform::DesktopChartboost&>(app().require<Plugin::chartboost>().plugin());
    }
    void tapCentre(const engine::DisplayObject& o) {
        const auto b = o.contentBounds();
        engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // The close box of a full-screen card.
    std::shared_ptr<engine::DisplayObject> closeBox(const engine::Group& card) {
        for (const auto& c : card.children())
            if (c->name == "×") return c;
        return nullptr;
    }
    void configured() {
        ASSERT_TRUE(t.pumpUntil([&] { return app().require<Plugin::ads>().ready(); }, 600));
        ASSERT_TRUE(t.pumpUntil([&] { return app().g.userInfoData.contains("id"); }, 600)) << "registered";
        t.advance(1500); // the slots held back come out, the banner loads
    }
    void tapVideo() { engine().tap(388 + 55, H() - 314 + 55); }
    void watch() { engine().tap(app().g.W / 2, H() / 2 + 130); }
    void closeVideoPopup() { engine().tap(app().g.W / 2 + 245, H() / 2 - 160); }
    // The remote popup's group once it is up: the stage's group holding its title.
    std::shared_ptr<engine::Group> popup() {
        for (const auto& c : engine().stage().children()) {
            auto g = std::dynamic_pointer_cast<engine::Group>(c);
            if (!g || !g->isVisible) continue;
            for (const auto& k : g->children())
                if (auto text = std::dynamic_pointer_cast<engine::Text>(k); text && text->text() == "おしらせ")
                    return g;
        }
        return nullptr;
    }
};

// --- the remote popup ------------------------------------------------------------------------

struct RemotePopupAtRegistration : ServerDriven {
    void SetUp() override {
        serverFile("ads_table.json", adsTable(R"(,"appID":"cb-1","appSignature":"sig")"));
        serverFile("remote_popup.json", R"({"paths":["user/register.php"],"popup":[
            {"type":"rect","x":60,"y":300,"width":520,"height":460,"r":255,"g":248,"b":232},
            {"type":"image","normalImage":"local://Images/game/feverCount.png","x":268,"y":350},
            {"type":"text","str":"おしらせ","x":240,"y":480,"size":40,"r":90,"g":60,"b":20},
            {"type":"text","str":"あたらしいねこが来たよ！","x":110,"y":570,"size":32,"r":90,"g":60,"b":20},
            {"type":"rect","name":"close","x":200,"y":650,"width":240,"height":80,"r":240,"g":130,"b":60,
             "releaseAction":"close"},
            {"type":"text","str":"とじる","x":272,"y":670,"size":34,"r":255,"g":255,"b":255}]})");
        ServerDriven::SetUp();
    }
};

TEST_F(RemotePopupAtRegistration, TheRegisteredPlayerIsAskedAPopupThatTakesTheAdsDownUntilItCloses) {
    ASSERT_TRUE(t.pumpUntil([&] { return popup() != nullptr; }, 900)) << "the popup shows";
    const auto asked = t.server().requests("remote_popup.php");
    ASSERT_EQ(asked.size(), 1u);
    std::vector<std::string> names;
    for (const auto& p : asked[0].parts) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"token", "uid", "width", "height", "platform"}));
    const auto& profile = app().g.userInfoData;
    EXPECT_EQ(asked[0].fields.at("uid"), lua::tostring(profile["id"])) << "the registration's uid";
    EXPECT_EQ(asked[0].fields.at("token"), lua::tostring(profile["token"]));
    EXPECT_EQ(asked[0].fields.at("width"), "640");

    configured(); // whichever came first, the popup keeps the ads down
    auto g = popup();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->alpha, 1);
    EXPECT_EQ(g->numChildren(), 7u) << "six elements, the close rectangle with its tap layer";
    EXPECT_FALSE(admob().bannerCard()) << "the ads are down while the popup is up";
    shot("remote-popup.png");

    engine().tap(320, 690); // とじる
    EXPECT_TRUE(g->removed());
    EXPECT_EQ(app().require<Module::remotePopup>().popups(), 0u);
    t.advance(1000);
    EXPECT_TRUE(admob().bannerCard()) << "the home screen's ads came back";
}

// A page the popup names opens in the browser's card, through what start-up wires.
struct RemotePopupWithALink : ServerDriven {
    void SetUp() override {
        serverFile("remote_popup.json", R"({"paths":["user/register.php"],"popup":[
            {"type":"rect","x":60,"y":300,"width":520,"height":460,"r":255,"g":248,"b":232},
            {"type":"text","str":"おしらせ","x":240,"y":480,"size":40,"r":90,"g":60,"b":20},
            {"type":"rect","x":200,"y":650,"width":240,"height":80,"r":240,"g":130,"b":60,
             "releaseAction":[{"action":"openScheme","parameter":{"url":"https://example.com/news"}},
                              {"action":"closeGroup"}]}]})");
        ServerDriven::SetUp();
    }
};

TEST_F(RemotePopupWithALink, ItsButtonOpensThePageInTheBrowserAndClosesThePopup) {
    ASSERT_TRUE(t.pumpUntil([&] { return popup() != nullptr; }, 900)) << "the popup shows";
    auto g = popup();
    t.advance(Module::remotePopup::kFadeMs + 20);
    auto& browser = app().require<Plugin::browser>();
    EXPECT_TRUE(browser.opened().empty());
    engine().tap(320, 690);
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://example.com/news"});
    EXPECT_TRUE(browser.page()) << "the page card is up";
    EXPECT_TRUE(g->removed());
}

// --- ads routed by the server ----------------------------------------------------------------

struct RoutedAds : ServerDriven {
    void SetUp() override {
        serverFile("ads_table.json", adsTable(R"(,"appID":"cb-1","appSignature":"sig")"));
        ServerDriven::SetUp();
    }
};

TEST_F(RoutedAds, AClosedInterstitialStaysClosedAndAWatchedVideoPaysOneBellWithoutAnAlert) {
    configured();
    ASSERT_TRUE(admob().bannerCard());
    // The layout's counted interstitial comes with the fifth placement of the slots.
    auto& layout = app().require<View::ads>();
    for (int i = 0; i < View::ads::interstitialAt - 1; ++i) layout.live();
    t.advance(1000);
    auto card = chartboost().panel();
    ASSERT_TRUE(card) << "the counted interstitial";
    auto box = closeBox(*card);
    ASSERT_TRUE(box);
    tapCentre(*box);
    EXPECT_FALSE(chartboost().panel());

    // The video popup opened and closed with ×: the ads that were up come back, not the
    // interstitial that is over.
    tapVideo();
    ASSERT_TRUE(app().require<View::adsView>().popup());
    closeVideoPopup();
    ASSERT_FALSE(app().require<View::adsView>().popup());
    t.advance(1000);
    EXPECT_FALSE(chartboost().panel()) << "no full-screen ad came back";
    EXPECT_TRUE(admob().bannerCard());

    auto& bells = app().require<Model::ticketModel>();
    const int before = bells.getNumber();
    tapVideo();
    watch();
    t.advance(1000);
    ASSERT_TRUE(chartboost().panel()) << "the video plays";
    EXPECT_EQ(chartboost().panel()->name, "adVideo");
    EXPECT_TRUE(engine().alerts().empty()) << "no failure alert over the playing video";
    shot("routed-video.png");
    t.advance(16000);
    EXPECT_FALSE(chartboost().panel());
    ASSERT_EQ(engine().alerts().size(), 1u);
    EXPECT_EQ(engine().alerts()[0].message, View::adsView::bellMessage);
    engine().pressAlert(1);
    EXPECT_EQ(bells.getNumber(), before + 1);
    t.advance(3000);
    EXPECT_TRUE(engine().alerts().empty());
    EXPECT_EQ(bells.getNumber(), before + 1);
}

struct EveryNetworkKind : ServerDriven {
    void SetUp() override {
        serverFile("ads_table.json", R"({"hidden_wall":false,"ads":[{"type":"footer","service":"admob","appID":"am-1"},
            {"type":"icon_top_center","service":"nend","url":"ads/slot.html?slot=icon_top_center"},
            {"type":"zunabi","service":"vorel","url":"ads/vorel/zunabi.html"},
            {"type":"rewardedVideo","service":"chartboost","appID":"cb-1","appSignature":"sig"}]})");
        ServerDriven::SetUp();
    }
};

TEST_F(EveryNetworkKind, EachServiceTheTableNamesStartsAndServesItsSlot) {
    configured();
    EXPECT_TRUE(admob().bannerCard()) << "the first network's banner";
    ASSERT_TRUE(t.pumpUntil(
        [&] { return t.server().count("ads/slot.html") >= 1 && t.server().count("ads/vorel/zunabi.html") >= 1; }, 600))
        << "the web-view slot and the own network's panel ask for their pages";
    EXPECT_TRUE(app().require<Plugin::chartboost>().initialized);
    tapVideo();
    watch();
    t.advance(1000);
    EXPECT_TRUE(chartboost().panel()) << "the second network plays the video";
}

struct AdsWithoutCredentials : ServerDriven {
    void SetUp() override {
        serverFile("ads_table.json", adsTable(""));
        ServerDriven::SetUp();
    }
};

TEST_F(AdsWithoutCredentials, AVideoRoutedToANetworkWithoutASessionTellsThePlayer) {
    configured();
    auto& bells = app().require<Model::ticketModel>();
    const int before = bells.getNumber();
    tapVideo();
    ASSERT_TRUE(app().require<View::adsView>().popup());
    watch();
    t.advance(1000);
    EXPECT_FALSE(chartboost().panel());
    ASSERT_EQ(engine().alerts().size(), 1u);
    EXPECT_EQ(engine().alerts()[0].message, Model::adsModel::failedMessage);
    engine().pressAlert(1);
    EXPECT_EQ(bells.getNumber(), before);
    EXPECT_FALSE(app().require<Model::adsModel>().asked());
    EXPECT_TRUE(app().require<View::adsView>().icon()->ready()) << "the video may be tried again";
}

// --- what start-up asks of the server --------------------------------------------------------

struct StartUpAsks : ServerDriven {
    void SetUp() override {
        serverFile("ads_table.json", R"({"hidden_wall":false,"ads":[],
            "share":{"status":{"comment":"いま@score匹のねこ！","url":"https://example.test/s"}}})");
        ServerDriven::SetUp();
    }
};

TEST_F(StartUpAsks, ThePushTheReviewPictureTheOfferAndTheShareTemplates) {
    configured();
    // Push registration.
    ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("notification/init.php") >= 1; }, 600));
    EXPECT_EQ(t.server().requests("notification/init.php")[0].method, "POST");
    // The review picture, fetched ahead for the prompt.
    ASSERT_TRUE(t.pumpUntil([&] { return app().require<Controller::review>().prepared(); }, 600));
    EXPECT_GE(t.server().count(Controller::review::picturePath), 1u);
    // The share templates of the ad configuration replace a share's text and link.
    auto sheet = std::make_unique<platform::RecordingShareSheet>();
    auto* shared = sheet.get();
    app().require<Plugin::share>().useSheet(std::move(sheet));
    Plugin::share_option option;
    option.message = "もとの文";
    option.type = "status";
    app().require<Plugin::share>().twitter(option);
    ASSERT_EQ(shared->shared.size(), 1u);
    EXPECT_EQ(shared->shared[0].message.find("いま0匹のねこ！"), 0u) << shared->shared[0].message;
    bool link = false;
    for (const auto& u : shared->shared[0].urls) link |= u == "https://example.test/s";
    EXPECT_TRUE(link);

    // The promoted-app offer: at the next start it is asked with the registered player.
    const auto profile = app().g.userInfoData;
    t.relaunch();
    Startup::main(app());
    ASSERT_TRUE(t.pumpUntil(
        [&] {
            const auto asked = t.server().requests("store/reward.php");
            return !asked.empty() && asked.back().fields.count("uid");
        },
        600));
    const auto asked = t.server().requests("store/reward.php").back();
    EXPECT_EQ(asked.fields.at("uid"), lua::tostring(profile["id"]));
    EXPECT_EQ(asked.fields.at("token"), lua::tostring(profile["token"]));
    ASSERT_TRUE(t.pumpUntil([&] { return app().require<Model::store_model>().hasReward(); }, 600))
        << "the stand-in's offer is kept";
}

} // namespace
