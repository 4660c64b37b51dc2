// The waits of the rewarded video (180 s) and the share (5400 s) on the wall clock: the first
// start is ready at once, the countdown texts, the reward and its restart, the "failed" alert,
// and the files that carry the waits across launches.
#include "Model/adsModel.h"
#include "Model/shareModel.h"

#include "Plugin/ads.h"
#include "Plugin/chartboost.h"
#include "model_app.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reduces the recorded events to what a player would read: the time for a waiting phase, and the
// phase's own name for the others. Events without a phase are skipped, so positions here need not
// match those in r.events.
std::vector<std::string> texts(const Recorder& r) {
    std::vector<std::string> out;
    for (const auto& e : r.events)
        if (e.has("phase"))
            out.push_back(e.at("phase") == "wait" ? e.at("time").get<std::string>() : e.at("phase").get<std::string>());
    return out;
}

TEST(Waits, TheWaitTextKeepsMinutesOutOfHours) {
    struct Case {
        double s;
        const char* text;
    };
    // Minutes run on past 59 instead of turning into hours: 5400 s is "90:00" and 6000 s is
    // "100:00", with a third digit when it is needed.
    for (auto [s, text] : {Case{180, "03:00"},
                           {179, "02:59"},
                           {61, "01:01"},
                           {1, "00:01"},
                           {5400, "90:00"},
                           {3780, "63:00"},
                           {6000, "100:00"},
                           {0, "00:00"}}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Model::waitText(s), text);
    }
}

TEST(Waits, BothAreReadyAtTheFirstStart) {
    ModelApp m;
    auto& video = m.get<Model::adsModel>();
    auto& share = m.get<Model::shareModel>();
    // The Recorders are attached before init(), which dispatches the state that is checked below.
    Recorder v(video), s(share);
    video.init();
    share.init();
    EXPECT_EQ(texts(v), (std::vector<std::string>{"prepared"}));
    EXPECT_EQ(v.events[0].at("data").at("item"), "ticket");
    EXPECT_EQ(texts(s), (std::vector<std::string>{"prepared"}));
    // The first start stores a time one full wait in the past, here the current time minus 180 s,
    // so that the usual elapsed-time reckoning finds the wait over. The share does the same with
    // 5400.
    EXPECT_EQ(m.file("ads.json"),
              R"({"showTime":)" + std::to_string(static_cast<long long>(ModelApp::kWall) - 180) + "}");
    EXPECT_EQ(m.file("share.json"),
              R"({"showTime":)" + std::to_string(static_cast<long long>(ModelApp::kWall) - 5400) + "}");
}

TEST(Waits, TheWaitsGoOnWhileTheGameIsClosed) {
    ModelApp m;
    m.get<Model::adsModel>().init();
    // A reward sent straight from the ads plugin starts the video's wait without showing a video.
    m.get<Plugin::ads>().dispatchEvent(Event("reward"));
    m.get<Model::shareModel>().post();
    m.restart();
    m.app->engine().clock.setWall(ModelApp::kWall + 100); // 100 s later
    Recorder v(m.get<Model::adsModel>()), s(m.get<Model::shareModel>());
    m.get<Model::adsModel>().init();
    m.get<Model::shareModel>().init();
    // 180 - 100 leaves 80 s, shown as 01:20. For the share, 5400 - 100 leaves 5300 s, shown as
    // 88:20.
    EXPECT_EQ(texts(v), (std::vector<std::string>{"01:20"}));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"88:20"}));

    // A clock set back by an hour makes the wait an hour longer; set forward, it ends at the next step.
    m.app->engine().clock.setWall(m.app->engine().clock.wallSeconds() - 3600);
    m.play(1000);
    // The 80 s left plus 3600 minus the second just played is 3679 s, which is 61 minutes and 19
    // seconds.
    EXPECT_EQ(texts(v).back(), "61:19");
    m.app->engine().clock.setWall(m.app->engine().clock.wallSeconds() + 7200);
    m.play(1000);
    EXPECT_EQ(texts(v).back(), "prepared");
}

TEST(Waits, AShareDuringTheWaitStartsItAgainFromNinetyMinutes) {
    ModelApp m;
    auto& share = m.get<Model::shareModel>();
    share.init();
    Recorder r(share);
    share.post();
    EXPECT_EQ(texts(r), (std::vector<std::string>{"90:00"}));
    m.play(1000);
    EXPECT_EQ(texts(r).back(), "89:59");
    // 61 s have gone by before the second post. Without a restart the text one second later would
    // be 88:58 and not 89:59.
    m.play(60000);
    share.post();
    m.play(1000);
    EXPECT_EQ(texts(r).back(), "89:59");
    r.clear();
    // One second gives one event. A countdown left over from the first post would add a second
    // one.
    m.play(1000);
    EXPECT_EQ(r.events.size(), 1u) << "one countdown, however often it was started";
}

TEST(Waits, AFileWithoutATimeIsKeptAsideAndTheWaitIsOver) {
    ModelApp m;
    // This file is valid JSON with a time of the wrong type, while the next one does not parse.
    // Both take the same path: the file is renamed with a corrupt mark and the wait counts as
    // over.
    m.write("ads.json", R"({"showTime":"soon"})");
    m.write("share.json", "[1");
    Recorder v(m.get<Model::adsModel>()), s(m.get<Model::shareModel>());
    m.get<Model::adsModel>().init();
    m.get<Model::shareModel>().init();
    EXPECT_EQ(texts(v), (std::vector<std::string>{"prepared"}));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"prepared"}));
    EXPECT_EQ(m.filesStartingWith("ads.json.corrupt-").size(), 1u);
    EXPECT_EQ(m.filesStartingWith("share.json.corrupt-").size(), 1u);
}

// The video as the game gets it: the stand-in server routes "rewardedVideo" to the second
// network, whose recording double answers as the network would.
struct VideoThroughTheDispatcher : ::testing::Test {
    // Declared before the two pointers, which refer to objects that belong to the app inside it.
    testsupport::TestApp t{options()};
    platform::RecordingChartboost* network = nullptr;
    Model::adsModel* video = nullptr;

    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.wallStart = ModelApp::kWall;
        return o;
    }
    // The order matters: the ad table must exist before ads.init() asks the server for it, the
    // recording network must be in place before ads are routed to it, and the video model starts
    // when the ads are ready.
    void SetUp() override {
        std::filesystem::create_directories(t.dir() / "server");
        std::ofstream(t.dir() / "server" / "ads_table.json")
            << R"({"ads":[{"type":"rewardedVideo","service":"chartboost","appID":"a","appSignature":"s"}]})";
        auto cb = std::make_unique<platform::RecordingChartboost>();
        // The plain pointer is taken before the move below gives ownership to the plugin. The
        // fixture uses it to send answers but does not own it.
        network = cb.get();
        t.app().require<Plugin::chartboost>().usePlugin(std::move(cb));
        auto& ads = t.app().require<Plugin::ads>();
        video = &t.app().require<Model::adsModel>();
        ads.init();
        ASSERT_TRUE(testsupport::pumpHttpUntil(t.engine().http, [&] { return ads.ready(); }));
        video->init();
    }
    // Asks for one video and checks that it reached the network. The recorded calls are cleared
    // first, so the exact comparison also holds when a test calls this twice.
    void watch() {
        network->calls.clear();
        video->show();
        ASSERT_EQ(network->calls, std::vector<std::string>{"show rewardedVideo"});
    }
};

TEST_F(VideoThroughTheDispatcher, ARewardPaysOnceAndTheVideoWaitsThreeMinutes) {
    Recorder r(*video);
    watch();
    network->emit({{"response", "reward"}, {"type", "rewardedVideo"}});
    ASSERT_EQ(r.named("adsModel-reward").size(), 1u);
    EXPECT_EQ(r.named("adsModel-reward")[0].at("item"), "ticket");
    EXPECT_EQ(r.named("adsModel-reward")[0].at("result"), "success");
    EXPECT_EQ(r.named("adsModel-show")[0].at("time"), "03:00");
    t.engine().advance(1000);
    EXPECT_EQ(r.events.back().at("time"), "02:59");
    // Each step reads the clock: the texts only go down, and the wait ends when 180 s are over.
    t.engine().advance(178000);
    auto shown = texts(r);
    // Comparing the texts as strings follows the time order because they are zero-padded and
    // equally long at this range.
    for (size_t i = 2; i < shown.size(); ++i) EXPECT_LT(shown[i], shown[i - 1]);
    // 179 s have been played in all. The bound of two seconds leaves room for the step at which
    // the clock was last read.
    EXPECT_LE(shown.back(), "00:02");
    // Brings the total to 181.1 s, more than one step beyond the 180 s wait.
    t.engine().advance(2100);
    EXPECT_EQ(r.events.back().at("phase"), "prepared");
    const size_t n = r.events.size();
    t.engine().advance(5000);
    EXPECT_EQ(r.events.size(), n) << "ready: nothing more until the next reward";
}

TEST_F(VideoThroughTheDispatcher, AFailedVideoTellsThePlayerOnlyWhenOneWasAskedFor) {
    auto& e = t.engine();
    // No video has been asked for yet, so a failure must not raise an alert.
    network->emit({{"response", "failed"}, {"type", "interstitial"}}); // another ad's failure
    EXPECT_TRUE(e.alerts().empty());
    watch();
    EXPECT_TRUE(video->asked());
    network->emit({{"response", "failed"}, {"type", "rewardedVideo"}});
    ASSERT_EQ(e.alerts().size(), 1u);
    EXPECT_EQ(e.alerts()[0].title, "");
    EXPECT_EQ(e.alerts()[0].message, "今は広告がないみたい。。 。時間を少しおくと見れるかも！！");
    // The first failure used up the request, so a repeat of it stays silent.
    network->emit({{"response", "failed"}, {"type", "rewardedVideo"}});
    EXPECT_EQ(e.alerts().size(), 1u) << "once per video asked for";
    Recorder r(*video);
    // A failed video starts no wait, so there is no countdown to report during these two seconds.
    e.advance(2000);
    EXPECT_TRUE(r.events.empty()) << "the video stays ready";
}

TEST_F(VideoThroughTheDispatcher, AVideoPaysOneBellHoweverOftenItsNetworkSaysReward) {
    Recorder r(*video);
    watch();
    network->emit({{"response", "reward"}, {"type", "rewardedVideo"}});
    // The network may repeat its answer. The first reward uses up the request, so this one pays
    // nothing, and neither does the one sent later during the wait.
    network->emit({{"response", "reward"}, {"type", "rewardedVideo"}});
    network->emit({{"response", "closed"}, {"type", "rewardedVideo"}});
    EXPECT_EQ(r.named("adsModel-reward").size(), 1u);
    t.engine().advance(1000);
    network->emit({{"response", "reward"}, {"type", "rewardedVideo"}}); // during the wait
    EXPECT_EQ(r.named("adsModel-reward").size(), 1u);
    // A reward that restarted the wait would have put 03:00 back as the last text.
    EXPECT_EQ(r.events.back().at("time"), "02:59") << "the wait goes on from the one reward";
}

TEST_F(VideoThroughTheDispatcher, AVideoClosedWithoutARewardIsNoLongerAskedFor) {
    watch();
    // Closing without a reward withdraws the request and pays nothing. Otherwise the interstitial
    // failure below would alert the player about a video that is already over.
    network->emit({{"response", "closed"}, {"type", "rewardedVideo"}}); // skipped
    EXPECT_FALSE(video->asked());
    network->emit({{"response", "failed"}, {"type", "interstitial"}}); // another ad, later
    EXPECT_TRUE(t.engine().alerts().empty());
    watch(); // asked again, and this one fails: the player hears of it
    network->emit({{"response", "failed"}, {"type", "rewardedVideo"}});
    ASSERT_EQ(t.engine().alerts().size(), 1u);
    EXPECT_EQ(t.engine().alerts()[0].message, "今は広告がないみたい。。 。時間を少しおくと見れるかも！！");
}

TEST(Waits, LeaveTellsTheIconAndCountsOnFromTheClock) {
    ModelApp m;
    auto& video = m.get<Model::adsModel>();
    video.init();
    Recorder r(video);
    // Called while the video is ready: the leave event goes out first with its item, and the
    // current state follows at once without any time being played.
    video.leave();
    ASSERT_EQ(texts(r), (std::vector<std::string>{"leave", "prepared"})) << "the wait was over already";
    EXPECT_EQ(r.events[0].at("data").at("item"), "ticket");
    EXPECT_FALSE(video.waiting());
}

} // namespace
