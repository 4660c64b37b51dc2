// The address rule of the web views against the ad answer: whatever "ads/init.php" names for a
// slot or an own-network panel, a web view of the desktop reads only http(s) pages and pages of
// the resource folder, so a "file:" URL of any other file never reaches a card.
#include "App.h"
#include "Plugin/admob.h"
#include "Plugin/ads.h"
#include "Plugin/chartboost.h"
#include "Plugin/vorelAds.h"
#include "Plugin/webviewAds.h"
#include "engine/display/Text.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

using gameserver::Script;
using ojson = nlohmann::ordered_json;

// Every text on the stage.
void texts(const engine::Group& g, std::vector<std::string>& out) {
    for (const auto& c : g.children()) {
        if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) out.push_back(t->text());
        if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) texts(*sub, out);
    }
}

// A fresh game for each answer: a panel that is up is not shown again.
struct AdPages {
    testsupport::TestApp t{};
    App& app = t.app();
    Plugin::ads* ads = nullptr;
    Plugin::vorelAds* own = nullptr;
    Plugin::webviewAds* web = nullptr;

    AdPages() {
        app.require<Plugin::admob>().usePlugin(std::make_unique<platform::RecordingAdMob>());
        app.require<Plugin::chartboost>().usePlugin(std::make_unique<platform::RecordingChartboost>());
        web = &app.require<Plugin::webviewAds>(); // the desktop's own web views
        own = &app.require<Plugin::vorelAds>();
        ads = &app.require<Plugin::ads>();
    }
    // The dispatcher's start with url for the own network's four panels and four web-view slots,
    // then every one of them shown; the texts on the stage afterwards.
    std::vector<std::string> showAll(const std::string& url) {
        ojson rows = ojson::array();
        for (const char* kind : {"wall", "affiliate", "interstitial", "zunabi"})
            rows.push_back({{"type", kind}, {"service", "vorel"}, {"url", url}});
        for (const char* slot : {"footer", "header", "icon", "icon_footer1"})
            rows.push_back({{"type", slot}, {"service", "nend"}, {"url", url}});
        t.server().script("ads/init.php", Script::reply(200, ojson{{"ads", rows}, {"hidden_wall", false}}.dump()));
        ads->init();
        EXPECT_TRUE(testsupport::pumpHttpUntil(app.engine().http, [&] { return ads->ready(); }));
        for (const char* kind : {"wall", "affiliate", "interstitial", "zunabi"}) own->show(kind, ojson::object());
        for (const char* slot : {"footer", "header", "icon"}) web->show(slot, ojson::object());
        web->show("icon_footer1", {{"x", 0}, {"y", 900}, {"width", 150}, {"height", 150}});
        t.frames(30);
        std::vector<std::string> out;
        texts(app.engine().stage(), out);
        return out;
    }
    static bool mentions(const std::vector<std::string>& texts, const std::string& word) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& s) { return s.find(word) != std::string::npos; });
    }
};

TEST(AdPages, FileUrlsOfTheAdAnswerAreRefusedByEveryWebView) {
    testsupport::TempDir outside{"outside"};
    outside.write("secret.html", "<a href=\"x.html\">SECRET</a>");
    const std::string secret = (outside / "secret.html").string();
    // "RESOURCE" stands for the game's resource folder.
    const std::string urls[] = {"file://" + secret,
                                "FILE://" + secret,
                                "file:" + secret,
                                "file://localhost" + secret,
                                "file:///etc/passwd",
                                "file:///proc/self/environ",
                                secret,
                                "../documents/x.html",
                                "file://RESOURCE/../documents/x.html"};
    for (std::string url : urls) {
        SCOPED_TRACE(url);
        AdPages game;
        game.t.dir().write("documents/x.html", "<a href=\"x.html\">SECRET</a>");
        if (size_t at = url.find("RESOURCE"); at != std::string::npos)
            url.replace(at, 8, (game.t.dir() / "resource").string());
        const auto seen = game.showAll(url);
        EXPECT_FALSE(AdPages::mentions(seen, "SECRET"));
        EXPECT_FALSE(AdPages::mentions(seen, "root:"));
        EXPECT_TRUE(AdPages::mentions(seen, "ページを読み込めませんでした"))
            << "the own network's panels show a failed load";
    }
    // The same page inside the resource folder does show: the texts above would have been seen.
    AdPages game;
    game.t.dir().write("resource/ads/own.html", "<a href=\"x.html\">INSIDE</a>");
    EXPECT_TRUE(AdPages::mentions(game.showAll("file://" + (game.t.dir() / "resource" / "ads" / "own.html").string()),
                                  "INSIDE"));
}

} // namespace
