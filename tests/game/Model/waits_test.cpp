// The waits of the rewarded video (180 s) and the share (5400 s) on the wall clock: the first
// start is ready at once, the countdown texts, the reward and its restart, the "failed" alert,
// and the files that carry the waits across launches.
#include "Model/adsModel.h"
#include "Model/shareModel.h"

#include "Plugin/ads.h"
#include "engine/Engine.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const Recorder& r) {
    std::vector<std::string> out;
    for (const auto& e : r.events)
        if (e.has("phase"))
            out.push_back(e.at("phase") == "wait" ? e.at("time").get<std::string>() : e.at("phase").get<std::string>());
    return out;
}

TEST(Waits, TheWaitTextKeepsMinutesOutOfHours) {
    struct Case { double s; const char* text; };
    for (auto [s, text] : {Case{180, "03:00"}, {179, "02:59"}, {61, "01:01"}, {1, "00:01"}, {5400, "90:00"},
                           {3780, "63:00"}, {6000, "100:00"}, {0, "00:00"}}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Model::waitText(s), text);
    }
}

TEST(Waits, BothAreReadyAtTheFirstStart) {
    ModelApp m;
    auto& video = m.get<Model::adsModel>();
    auto& share = m.get<Model::shareModel>();
    Recorder v(video), s(share);
    video.init();
    share.init();
    EXPECT_EQ(texts(v), (std::vector<std::string>{"prepared"}));
    EXPECT_EQ(v.events[0].at("data").at("item"), "ticket");
    EXPECT_EQ(texts(s), (std::vector<std::string>{"prepared"}));
    EXPECT_EQ(m.file("ads.json"), R"({"showTime":)" + std::to_string(static_cast<long long>(ModelApp::kWall) - 180) + "}");
    EXPECT_EQ(m.file("share.json"), R"({"showTime":)" + std::to_string(static_cast<long long>(ModelApp::kWall) - 5400) + "}");
}

TEST(Waits, ARewardPaysOnceAndTheVideoWaitsThreeMinutes) {
    ModelApp m;
    auto& video = m.get<Model::adsModel>();
    auto& ads = m.get<Plugin::ads>();
    video.init();
    Recorder r(video);
    ads.dispatchEvent(Event("reward"));
    ASSERT_EQ(r.named("adsModel-reward").size(), 1u);
    EXPECT_EQ(r.named("adsModel-reward")[0].at("item"), "ticket");
    EXPECT_EQ(r.named("adsModel-reward")[0].at("result"), "success");
    EXPECT_EQ(r.named("adsModel-show")[0].at("time"), "03:00");
    m.play(1000);
    EXPECT_EQ(r.events.back().at("time"), "02:59");
    // Each step reads the clock: the texts only go down, and the wait ends when 180 s are over.
    m.play(178000);
    auto shown = texts(r);
    for (size_t i = 2; i < shown.size(); ++i) EXPECT_LT(shown[i], shown[i - 1]);
    EXPECT_LE(shown.back(), "00:02");
    m.play(2100);
    EXPECT_EQ(r.events.back().at("phase"), "prepared");
    const size_t n = r.events.size();
    m.play(5000);
    EXPECT_EQ(r.events.size(), n) << "ready: nothing more until the next reward";
}

TEST(Waits, AFailedVideoTellsThePlayerOnlyWhenOneWasAskedFor) {
    ModelApp m;
    auto& video = m.get<Model::adsModel>();
    auto& ads = m.get<Plugin::ads>();
    auto& e = m.app->engine();
    video.init();
    ads.dispatchEvent(Event("failed")); // another ad's failure
    EXPECT_TRUE(e.alerts().empty());
    video.show();
    EXPECT_TRUE(video.asked());
    ads.dispatchEvent(Event("failed"));
    ASSERT_EQ(e.alerts().size(), 1u);
    EXPECT_EQ(e.alerts()[0].title, "");
    EXPECT_EQ(e.alerts()[0].message, Model::adsModel::failedMessage);
    ads.dispatchEvent(Event("failed"));
    EXPECT_EQ(e.alerts().size(), 1u) << "once per video asked for";
    Recorder r(video);
    m.play(2000);
    EXPECT_TRUE(r.events.empty()) << "the video stays ready";
}

TEST(Waits, TheWaitsGoOnWhileTheGameIsClosed) {
    ModelApp m;
    m.get<Model::adsModel>().init();
    m.get<Plugin::ads>().dispatchEvent(Event("reward"));
    m.get<Model::shareModel>().post();
    m.restart();
    m.app->engine().clock.setWall(ModelApp::kWall + 100); // 100 s later
    Recorder v(m.get<Model::adsModel>()), s(m.get<Model::shareModel>());
    m.get<Model::adsModel>().init();
    m.get<Model::shareModel>().init();
    EXPECT_EQ(texts(v), (std::vector<std::string>{"01:20"}));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"88:20"}));

    // A clock set back by an hour makes the wait an hour longer; set forward, it ends at the next step.
    m.app->engine().clock.setWall(m.app->engine().clock.wallSeconds() - 3600);
    m.play(1000);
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
    m.play(60000);
    share.post();
    m.play(1000);
    EXPECT_EQ(texts(r).back(), "89:59");
    r.clear();
    m.play(1000);
    EXPECT_EQ(r.events.size(), 1u) << "one countdown, however often it was started";
}

TEST(Waits, AFileWithoutATimeIsKeptAsideAndTheWaitIsOver) {
    ModelApp m;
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

} // namespace
