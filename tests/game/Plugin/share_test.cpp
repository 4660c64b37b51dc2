// Sharing: the server's templates and placeholders, the LINE addresses of both platforms, the
// chooser's buttons, the completion of a LINE share through the trip away and back, the share
// sheet's own completion, and the "share" events it reports. The sheet and the analytics service
// are the recording doubles; the desktop sheet's panel and outbox are tested on their own.
#include "Plugin/share.h"

#include "App.h"
#include "Model/scoreModel.h"
#include "Plugin/browser.h"
#include "support/Away.h"
#include "Module/textutil.h"
#include "Plugin/analytics.h"
#include "engine/Engine.h"
#include "platform/Analytics.h"
#include "platform/ShareSheet.h"
#include "support/GameFixture.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Plugin::share;
using Plugin::share_option;

struct Share : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    // These three point into objects owned by the current app. Each launch replaces them, so a
    // copy kept from before a launch must not be used after it.
    App* app = nullptr;
    platform::RecordingShareSheet* sheet = nullptr;
    platform::RecordingAnalytics* analytics = nullptr;
    // A launch does not empty this; a test that launches several times has to clear it itself.
    std::vector<Event> heard; // completions reaching the options' listeners

    void launch(const std::string& platformName = "Android", const std::string& version = "1.0") {
        testsupport::TestAppOptions o;
        o.server = false;
        o.builtAssets = true; // the share pictures
        o.settings = {
            {"platform", platformName}, {"platform_ver", version}, {"seed", 7}, {"server_host", "127.0.0.1:8080"}};
        // The old app is destroyed first. The assignment below would otherwise build the new one
        // while the old one was still alive.
        t.reset();
        t = std::make_unique<testsupport::TestApp>(o);
        app = &t->app();
        auto recorder = std::make_unique<platform::RecordingAnalytics>();
        // Taken before the move, because the app owns the double from then on; the sheet below is
        // handled the same way.
        analytics = recorder.get();
        app->require<Plugin::analytics>().useService(std::move(recorder));
        auto doubled = std::make_unique<platform::RecordingShareSheet>();
        sheet = doubled.get();
        app->require<share>().useSheet(std::move(doubled));
    }
    void SetUp() override { launch(); }

    share& s() { return app->require<share>(); }
    // The type does two jobs: it picks the template in share_data and is reported as the page in
    // the analytics.
    share_option option(const std::string& type = "game") {
        share_option o;
        o.message = "もとの文";
        o.url = "https://example.jp/dl";
        o.image = "Images/share/1.jpg";
        o.type = type;
        // The event is copied, so it can be examined after the call that delivered it is over.
        o.listener = [this](Event& e) { heard.push_back(e); };
        return o;
    }
    void away(double seconds) { testsupport::awayFor(*app, seconds); }
    // Keeps only the parameters of the "share" events, in the order they were logged, so tests can
    // compare the order too.
    std::vector<std::map<std::string, std::string>> shareLogs() const {
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& e : analytics->named("share")) out.push_back(e.params);
        return out;
    }
};

TEST_F(Share, TemplatesReplaceTheTextAndLinkAndFillThePlaceholders) {
    // The fraction shows that a score is cut and not rounded: 345.6 reads 345.
    s().score = [] { return 345.6; };
    struct Case {
        const char* what;
        nlohmann::json tmpl;
        share_option extra;
        std::string message, url;
    };
    share_option named = option();
    named.name = "みけ";
    named.rarity = "レア";
    share_option staged = option();
    staged.stage = 2;
    // Stages count from one, so stage 2 of three texts takes the second. A list without a stage or
    // the random flag, a stage past the end and a template that is no object all leave the
    // caller's text as it was. Every occurrence of a placeholder is replaced, and a missing name
    // or rarity becomes nothing.
    const std::vector<Case> cases = {
        {"no template", nullptr, option(), "もとの文", "https://example.jp/dl"},
        {"a text", {{"comment", "ねこ@score匹"}}, option(), "ねこ345匹", "https://example.jp/dl"},
        {"its link",
         {{"comment", "a"}, {"url", "https://example.jp/other"}},
         option(),
         "a",
         "https://example.jp/other"},
        {"a list by stage", {{"comment", {"一", "二", "三"}}}, staged, "二", "https://example.jp/dl"},
        {"a list, no stage, no random", {{"comment", {"一", "二"}}}, option(), "もとの文", "https://example.jp/dl"},
        {"a stage past the list",
         {{"comment", {"一"}}},
         [&] {
             auto o = option();
             o.stage = 5;
             return o;
         }(),
         "もとの文",
         "https://example.jp/dl"},
        {"name and rarity",
         {{"comment", "@rarityの@name @score @score"}},
         named,
         "レアのみけ 345 345",
         "https://example.jp/dl"},
        {"placeholders left empty", {{"comment", "[@name][@rarity]"}}, option(), "[][]", "https://example.jp/dl"},
        {"a template that is no object", "oops", option(), "もとの文", "https://example.jp/dl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null template leaves the whole of share_data null, as before any templates have
        // arrived. Other templates are stored under "game", the type the options carry.
        app->g.share_data = c.tmpl.is_null() ? nlohmann::json() : nlohmann::json{{"game", c.tmpl}};
        const share_option out = s().filled(c.extra);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(out.url, c.url);
    }
    s().score = nullptr; // no score to tell: "@score" reads 0
    app->g.share_data = {{"game", {{"comment", "ねこ@score匹"}}}};
    EXPECT_EQ(s().filled(option()).message, "ねこ0匹");
}

// The stand-in server's own templates, as the real start-up gets them: each reads whole with what
// the game's callers give (a score, never a cat's name or rarity).
struct ShareWithTheStandIn : testsupport::GameFixture {
    ShareWithTheStandIn() : GameFixture(3) { liveAds = true; }
};

TEST_F(ShareWithTheStandIn, EveryDefaultTemplateReadsWholeWithWhatTheCallersGive) {
    App& app = t.app();
    // The templates arrive through the network during start-up, so nothing can be filled until
    // they are there.
    ASSERT_TRUE(
        t.pumpUntil([&] { return app.g.share_data.is_object() && app.g.share_data.contains("chara_open"); }, 1200));
    // Only the model is set here; the share module must get the score through the game's own
    // wiring. 1234.5 is then expected as 1234.
    app.require<Model::scoreModel>().set(1234.5);
    for (const char* type : {"chara_open", "chara", "status"}) {
        SCOPED_TRACE(type);
        share_option given;
        given.message = "もとの文";
        given.type = type;
        const std::string text = app.require<share>().filled(given).message;
        EXPECT_NE(text.find("1234匹"), std::string::npos) << text;
        // An empty pair of quotes would mean the template wants a name that these callers do not
        // give, and an "@" would be a placeholder nobody filled.
        EXPECT_EQ(text.find("「」"), std::string::npos) << text;
        EXPECT_EQ(text.find('@'), std::string::npos) << text;
    }
}

TEST_F(Share, ARandomTemplatePicksEachOfItsTextsAboutEquallyOften) {
    // The random flag is what makes a list usable without a stage; without it the caller's own
    // text would stay.
    app->g.share_data = {{"game", {{"comment", {"一", "二", "三"}}, {"random", true}}}};
    std::map<std::string, int> seen;
    for (int i = 0; i < 900; ++i) ++seen[s().filled(option()).message];
    // A draw that fell back to the caller's text would add a key of its own.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [text, n] : seen) {
        SCOPED_TRACE(text);
        // With 900 draws and a chance of one third the standard deviation is about 14, so a margin
        // of 60 is more than four of them. The fixed seed in launch keeps the outcome the same
        // from run to run.
        EXPECT_GT(n, 240); // 300 expected each
        EXPECT_LT(n, 360);
    }
}

TEST_F(Share, TwitterPostsToTheSheetDroppingThePictureWhenTheTemplateSaysSo) {
    for (const std::string platformName : {"Android", "iPhone OS"}) {
        SCOPED_TRACE(platformName);
        // A fresh app for each platform also empties share_data and the recorded shares, so the
        // first share below has no template.
        launch(platformName);
        s().twitter(option());
        // The flag set to true takes the picture away; it does not ask for one.
        app->g.share_data = {{"game", {{"comment", "テンプレ"}, {"image", true}}}};
        s().twitter(option());
        ASSERT_EQ(sheet->shared.size(), 2u);
        const auto& plain = sheet->shared[0];
        EXPECT_EQ(plain.service, platformName == "Android" ? "share" : "twitter");
        EXPECT_EQ(plain.message, "もとの文");
        EXPECT_EQ(plain.urls, std::vector<std::string>{"https://example.jp/dl"});
        ASSERT_EQ(plain.images.size(), 1u);
        // Only the file name is compared, because the folder depends on where the assets lie.
        EXPECT_EQ(plain.images[0].filename(), "1.jpg");
        EXPECT_EQ(plain.tags, "Murmura");
        EXPECT_EQ(sheet->shared[1].message, "テンプレ");
        EXPECT_TRUE(sheet->shared[1].images.empty());
        // Logged twice a share: the base post with its service, then the Twitter path with its page.
        const std::string service = plain.service;
        using Params = std::map<std::string, std::string>;
        EXPECT_EQ(shareLogs(), (std::vector<Params>{{{"type", service}},
                                                    {{"type", "twitter"}, {"page", "game"}},
                                                    {{"type", service}},
                                                    {{"type", "twitter"}, {"page", "game"}}}));
    }
}

TEST_F(Share, TheSheetsOwnCompletionReachesTheListenerUnchanged) {
    s().twitter(option());
    s().twitter(option());
    // The double completes a share only when told to, so both are still open at this point.
    ASSERT_TRUE(sheet->finish("cancelled"));
    ASSERT_TRUE(sheet->finish("sent"));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "popup");
    EXPECT_EQ(heard[0].at("type"), "social");
    EXPECT_EQ(heard[0].at("action"), "cancelled");
    EXPECT_EQ(heard[1].at("action"), "sent");
    // A real false from the sheet; a LINE completion carries the text "nil" in the same place,
    // which lets listeners tell the two apart.
    EXPECT_EQ(heard[1].at("limitReached"), false);

    // A picture that is not there, or would leave its folder, stays out; the share goes on.
    auto o = option();
    o.image = "Images/share/none.jpg";
    s()._post(o);
    o.image = "../../etc/passwd";
    s()._post(o);
    // Two from above and two from here: leaving out a picture does not hold back the share itself.
    ASSERT_EQ(sheet->shared.size(), 4u);
    EXPECT_TRUE(sheet->shared[2].images.empty());
    EXPECT_TRUE(sheet->shared[3].images.empty());
}

TEST_F(Share, LineAddressesOnBothPlatformsAndVersions) {
    struct Case {
        const char* platformName;
        const char* version;
        std::string address;
    };
    const std::string message = "ねこ 1匹", url = "https://example.jp/dl";
    // The page gets message and link joined with nothing between them, while the direct address
    // puts a full-width space there. The host is the one from the settings in launch.
    const std::string viaPage =
        "http://127.0.0.1:8080/side/pawstack/line.php?line_message=" + Module::url_encode(message + url);
    const std::string direct = "line://msg/text/" + Module::url_encode(message + "\u3000" + url);
    // Android goes direct whatever its version, and iPhone OS changes to the page from 9.0. The
    // 10.3 case guards against comparing versions as text, where "10.3" would sort before "9.0"
    // and wrongly go direct.
    for (const auto& c : {Case{"Android", "12", direct},
                          {"iPhone OS", "8.4", direct},
                          {"iPhone OS", "9.0", viaPage},
                          {"iPhone OS", "10.3", viaPage}}) {
        SCOPED_TRACE(std::string(c.platformName) + " " + c.version);
        launch(c.platformName, c.version);
        auto o = option("chara");
        o.message = message;
        s().line(o);
        ASSERT_EQ(sheet->lineAddresses.size(), 1u);
        EXPECT_EQ(sheet->lineAddresses[0], c.address);
        // LINE does not pass through the sheet's ordinary share, so only its address is recorded.
        EXPECT_TRUE(sheet->shared.empty());
        EXPECT_EQ(shareLogs(),
                  (std::vector<std::map<std::string, std::string>>{{{"type", "line"}, {"page", "chara"}}}));
        // Opening the address is not yet a completion; the share waits for the trip away and back.
        EXPECT_TRUE(s().linePending());
    }
}

TEST_F(Share, ALineShareCountsAsSentAfterMoreThanTenSecondsAway) {
    s().line(option());
    away(8); // too soon: nothing, still pending
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(s().linePending());
    // Listening stops after this time, though the share itself stays pending. That is why the long
    // trip that follows completes nothing.
    t->engine().advance(share::listenAfterMs);
    EXPECT_FALSE(s().listening());
    away(30); // nobody listens any more
    EXPECT_TRUE(heard.empty());

    s().line(option());
    s().line(option()); // listening twice still completes once
    away(30);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "popup");
    EXPECT_EQ(heard[0].at("type"), "social");
    EXPECT_EQ(heard[0].at("action"), "sent");
    EXPECT_EQ(heard[0].at("limitReached"), "nil");
    EXPECT_FALSE(s().linePending());
    // The completion used up the pending share, so another long trip reports nothing.
    away(30);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Share, APendingLineShareCompletesOnlyWhileALaterShareListens) {
    std::vector<std::string> lineHeard;
    auto o = option();
    // LINE gets a listener and a list of its own, so its completion cannot be mistaken for one
    // belonging to the later Twitter shares.
    o.listener = [&](Event& e) { lineHeard.push_back(e.at("action")); };
    s().line(o);
    away(8); // too soon: nothing, and the share stays pending
    t->engine().advance(share::listenAfterMs);
    EXPECT_FALSE(s().listening());
    away(30); // nobody listens
    EXPECT_TRUE(lineHeard.empty());
    EXPECT_TRUE(s().linePending());

    // Any new share starts the listening again, and the trip that follows completes the old LINE
    // share through that share's own listener. The Twitter listener stays silent until its sheet
    // finishes.
    s().twitter(option()); // listens again; its own listener hears only the sheet
    away(30);
    EXPECT_EQ(lineHeard, std::vector<std::string>{"sent"});
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(s().linePending());
    ASSERT_TRUE(sheet->finish("sent"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].at("limitReached"), false); // the sheet's, not a LINE completion

    // Completed once: a later share and trip away bring no second completion.
    s().twitter(option());
    away(30);
    EXPECT_EQ(lineHeard.size(), 1u);
    // Still one, because the sheet of this last share is never finished.
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(Share, TheChooserOffersTheSheetLineAndBack) {
    struct Case {
        const char* platformName;
        const char* first;
        std::string service;
    };
    for (const auto& c : {Case{"Android", "その他SNS", "share"}, {"iPhone OS", "Twitter", "twitter"}}) {
        SCOPED_TRACE(c.platformName);
        launch(c.platformName, "10.3");
        auto& e = t->engine();
        auto o = option();
        // The fever flag gates the chooser: without it the call returns with no alert and no
        // share.
        s().post(o); // no fever: nothing at all
        EXPECT_TRUE(e.alerts().empty());
        EXPECT_TRUE(sheet->shared.empty());

        o.fever = true;
        // Back comes first, to show that it shares nothing, and LINE last, because it leaves a
        // share pending for the trip below to complete.
        for (int button : {3, 1, 2}) {
            s().post(o);
            ASSERT_EQ(e.alerts().size(), 1u);
            EXPECT_EQ(e.alerts()[0].title, share::chooserTitle);
            EXPECT_EQ(e.alerts()[0].message, share::chooserMessage);
            EXPECT_EQ(e.alerts()[0].buttons, (std::vector<std::string>{c.first, "LINE", "戻る"}));
            e.pressAlert(button);
        }
        // Three presses gave a single sheet share: back did nothing and LINE was recorded as an
        // address.
        ASSERT_EQ(sheet->shared.size(), 1u);
        EXPECT_EQ(sheet->shared[0].service, c.service);
        // The chooser's Twitter logs its page before the post, unlike a direct share.
        EXPECT_EQ(shareLogs(), (std::vector<std::map<std::string, std::string>>{{{"type", "twitter"}, {"page", "game"}},
                                                                                {{"type", c.service}},
                                                                                {{"type", "line"}, {"page", "game"}}}));
        EXPECT_EQ(sheet->lineAddresses.size(), 1u);
        EXPECT_TRUE(s().linePending());
        // Just over the ten seconds needed. The sheet's share was never finished, so the one
        // completion heard is LINE's.
        away(11);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].at("action"), "sent");
        heard.clear();
    }
}

} // namespace
