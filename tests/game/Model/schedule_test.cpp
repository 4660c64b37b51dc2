// The mischievous cat's visits while the game is closed: five planned 7200 s apart with their
// notifications, fixed in time, never in the past; settled earliest first at start and resume
// (a teaser used, a fifth of the cats, or the visitor in play), told in one alert; schedule.json.
#include "Model/enemyModel.h"
#include "Model/scoreModel.h"
#include "Model/spModel.h"
#include "Plugin/notification/localNotification.h"
#include "Startup.h"
#include "engine/Engine.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Model::scheduleRules;
using Model::scoreModel;
using Model::spModel;

namespace {

constexpr int64_t T0 = static_cast<int64_t>(ModelApp::kWall);
constexpr int64_t H = 3600;

const std::string kVisitText = "いたずら猫が出ました！猫じゃらしで追い払おう！";

struct Visits {
    ModelApp m;
    scoreModel& score;
    spModel& sp;

    Visits() : score(m.get<scoreModel>()), sp(m.get<spModel>()) {}

    int64_t now() const { return m.app->engine().clock.wallEpoch(); }
    // As the game goes away and comes back: the system events (the local notifications follow
    // them) with the score model's own calls, in start-up's order.
    void leave() {
        score.onSuspend();
        m.app->engine().suspend();
    }
    void away(int64_t seconds) { m.app->engine().clock.advanceWall(static_cast<double>(seconds)); }
    void back() {
        m.app->engine().resume();
        score.onResume();
    }
    // The planned visits' times, as the file holds them.
    std::vector<int64_t> planned() const {
        std::vector<int64_t> out;
        for (const auto& e : nlohmann::ordered_json::parse(m.file(scheduleRules::file))) out.push_back(e["datetime"]);
        return out;
    }
    const std::vector<platform::LocalNotification>& notifications() {
        return m.get<Plugin::localNotification>().service().planned();
    }
    std::vector<engine::AlertInfo> alerts() { return m.app->engine().alerts(); }
    void teasers(int n) {
        while (sp.getNumber() < n) sp.addNumber();
    }
};

std::vector<int64_t> grid(int64_t first, int count = 5) {
    std::vector<int64_t> out;
    for (int i = 0; i < count; ++i) out.push_back(first + 7200 * i);
    return out;
}

TEST(VisitSchedule, FirstStartPlansFiveVisitsTwoHoursApartEachWithANotification) {
    Visits v;
    v.score.onStart();
    EXPECT_EQ(v.planned(), grid(T0 + 2 * H));
    const auto file = nlohmann::ordered_json::parse(v.m.file(scheduleRules::file));
    for (const auto& e : file) {
        EXPECT_EQ(e["type"], "enemy");
        EXPECT_EQ(e["alert"], kVisitText);
        EXPECT_EQ(e["set"], true);
        EXPECT_EQ(e["defend"], false);
        EXPECT_FALSE(e.contains("done"));
    }
    const auto& n = v.notifications();
    ASSERT_EQ(n.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(n[i].fireAt, static_cast<double>(T0 + 7200 * (i + 1)));
        EXPECT_EQ(n[i].text, kVisitText);
        EXPECT_EQ(n[i].payload["alert"], kVisitText);
    }
    v.m.play(5000);
    EXPECT_TRUE(v.alerts().empty()); // nothing to tell on a first start
}

TEST(VisitSchedule, TeasersHeldCoverTheFirstVisits) {
    Visits v;
    v.teasers(2);
    v.score.onSuspend();
    const auto file = nlohmann::ordered_json::parse(v.m.file(scheduleRules::file));
    std::vector<bool> defend;
    for (const auto& e : file) defend.push_back(e["defend"]);
    EXPECT_EQ(defend, (std::vector<bool>{true, true, false, false, false}));
}

TEST(VisitSchedule, PlannedVisitsStayFixedInTimeAndKeepTheirNotifications) {
    Visits v;
    v.score.onStart();
    v.m.play(3000 * 1000.0); // 50 minutes of play
    v.leave();
    v.away(H);
    v.back();
    EXPECT_EQ(v.planned(), grid(T0 + 2 * H)); // leaving later moves nothing
    EXPECT_EQ(v.notifications().size(), 5u);  // and plans no second notification

    // A visit that falls due while the game stays in front passes without effect.
    v.score.add(1000);
    v.m.play(2 * H * 1000.0);
    v.score.onSuspend();
    EXPECT_EQ(v.score.get(), 1000); // nothing carried off
    EXPECT_EQ(v.score.statistics().totalEnemy, 0);
    EXPECT_EQ(v.planned(), grid(T0 + 4 * H));
    const auto& n = v.notifications();
    ASSERT_EQ(n.size(), 5u); // the one of +2 h was shown in the game, one more for +12 h
    EXPECT_DOUBLE_EQ(n.back().fireAt, static_cast<double>(T0 + 12 * H));
}

TEST(VisitSchedule, NeverPlannedInThePastAfterALongAbsence) {
    // Away from a first start at T0 (visits at +2 h ... +10 h): the new ones keep the two-hour
    // grid of the last one removed, from its first slot after now.
    struct Case {
        int64_t away;
        int64_t first;
    };
    for (const auto& c : {Case{11 * H, T0 + 12 * H}, Case{12 * H, T0 + 14 * H}, Case{13 * H, T0 + 14 * H},
                          Case{30 * H + 1, T0 + 32 * H}, Case{7 * 24 * H + 17, T0 + 170 * H}}) {
        SCOPED_TRACE(c.away);
        Visits v;
        v.score.onStart();
        v.leave();
        v.away(c.away);
        v.back();
        EXPECT_EQ(v.planned(), grid(c.first));
        for (const auto& n : v.notifications()) {
            EXPECT_GT(n.fireAt, static_cast<double>(v.now())); // announced ahead, never at once
        }
        EXPECT_EQ(v.notifications().size(), 5u);
        EXPECT_DOUBLE_EQ(v.notifications().front().fireAt, static_cast<double>(c.first));
    }
}

TEST(VisitSchedule, EveryNotificationIsAtLeastOneSecondAhead) {
    Visits v;
    // A visit due this very second that has no notification yet (written by an older game).
    v.m.write(scheduleRules::file,
              nlohmann::ordered_json::array(
                  {{{"datetime", T0}, {"type", "enemy"}, {"alert", ""}, {"set", false}, {"defend", false}}})
                  .dump());
    v.score.onSuspend();
    EXPECT_EQ(v.planned(), grid(T0));
    ASSERT_EQ(v.notifications().size(), 5u);
    EXPECT_EQ(v.notifications().front().fireAt, static_cast<double>(T0 + 1));
}

TEST(VisitSettlement, BackThreeHoursWithoutATeaserLosesAFifth) {
    Visits v;
    v.score.onStart();
    v.score.add(1000);
    v.leave();
    v.away(3 * H);
    v.back();
    EXPECT_EQ(v.score.get(), 800);
    v.m.play(990);
    EXPECT_TRUE(v.alerts().empty());
    v.m.play(10);
    const auto alerts = v.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "いたずら猫が来たよ！");
    EXPECT_EQ(alerts[0].message, "いたずら猫が200匹 のねこを連れ去ったよ");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(v.planned(), grid(T0 + 4 * H)); // four left, one more at +12 h
    const auto& s = v.score.statistics();
    EXPECT_EQ(s.totalEnemy, 1);
    EXPECT_EQ(s.totalEnemyAtack, 1);
    EXPECT_EQ(s.totalRejectIdol, 200);
}

TEST(VisitSettlement, BackElevenHoursWithTwoTeasersTellsBothInOneAlert) {
    Visits v;
    v.score.onStart();
    v.score.add(10000);
    v.teasers(2);
    v.leave();
    v.away(11 * H);
    v.back();
    EXPECT_DOUBLE_EQ(v.score.get(), 5120); // 0.8^3 of the cats
    EXPECT_EQ(v.sp.getNumber(), 0);
    v.m.play(1000);
    const auto alerts = v.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message,
              "いたずら猫が2匹 ねこじゃらしで遊んで帰ったよ！\nいたずら猫が4880匹 のねこを連れ去ったよ");
    const auto& s = v.score.statistics();
    EXPECT_EQ(s.spNum, 2);
    EXPECT_EQ(s.totalEnemy, 5);
    EXPECT_EQ(s.totalEnemyAtack, 3);
    EXPECT_DOUBLE_EQ(s.totalRejectIdol, 2000 + 1600 + 1280);
}

TEST(VisitSettlement, AVisitNewerThanTenMinutesBringsTheVisitorIn) {
    Visits v;
    v.score.onStart();
    v.score.add(1000);
    v.leave();
    v.away(2 * H + 300); // five minutes after the first visit
    Recorder told(v.score);
    v.back();
    EXPECT_EQ(v.score.get(), 1000);
    v.m.play(790);
    EXPECT_TRUE(told.named("score-showEnemy").empty());
    v.m.play(10);
    const auto shown = told.named("score-showEnemy");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].at("id"), 1);
    EXPECT_NE(v.m.get<Model::enemyModel>().present(), nullptr); // in the play field now
    v.m.play(2000);
    EXPECT_TRUE(v.alerts().empty());               // nothing lost, nothing to tell
    EXPECT_EQ(v.planned(), grid(T0 + 4 * H));      // the visit brought in is gone from the plan
    EXPECT_EQ(v.score.statistics().totalEnemy, 0); // the game scene counts it when it appears
}

TEST(VisitSettlement, ATeaserRepelsARecentVisitToo) {
    Visits v;
    v.score.onStart();
    v.teasers(1);
    v.leave();
    v.away(2 * H + 300);
    Recorder told(v.score);
    v.back();
    v.m.play(1000);
    EXPECT_TRUE(told.named("score-showEnemy").empty());
    EXPECT_FALSE(v.m.app->loaded<Model::enemyModel>());
    ASSERT_EQ(v.alerts().size(), 1u);
    EXPECT_EQ(v.alerts()[0].message, "いたずら猫が1匹 ねこじゃらしで遊んで帰ったよ！");
    EXPECT_EQ(v.sp.getNumber(), 0);
    EXPECT_EQ(nlohmann::ordered_json::parse(v.m.file(spModel::file))["number"], 0); // saved at once
}

TEST(VisitSettlement, EdgesOfTheWindowAndOfWholeCats) {
    struct Case {
        const char* what;
        double score;
        int64_t away;   // from the first start
        double after;   // score after the settlement
        double enemies; // totalEnemy after
        bool alert;
    };
    for (const auto& c : {
             Case{"exactly 600 s old: neither a loss nor a visit", 1000, 2 * H + 600, 1000, 0, false},
             Case{"601 s old: a loss", 1000, 2 * H + 601, 800, 1, true},
             Case{"no cats: the visit counts, nothing to tell", 0, 3 * H, 0, 1, false},
             Case{"less than one whole cat taken: nothing to tell", 3, 3 * H, 2.4, 1, false},
             Case{"the visit's own second: still to come", 1000, 2 * H, 1000, 0, false},
         }) {
        SCOPED_TRACE(c.what);
        Visits v;
        v.score.onStart();
        v.score.add(c.score);
        v.leave();
        v.away(c.away);
        Recorder told(v.score);
        v.back();
        v.m.play(2000);
        EXPECT_DOUBLE_EQ(v.score.get(), c.after);
        EXPECT_EQ(v.score.statistics().totalEnemy, c.enemies);
        EXPECT_EQ(v.alerts().size(), c.alert ? 1u : 0u);
        EXPECT_TRUE(told.named("score-showEnemy").empty());
        EXPECT_EQ(v.planned().size(), 5u);
    }
}

TEST(VisitSettlement, AStartAfterARelaunchSettlesFromTheFiles) {
    Visits first;
    first.score.onStart();
    first.score.add(1000);
    first.score.onExit();
    first.m.restart();
    first.m.app->engine().clock.advanceWall(3 * H); // the new launch, three hours later
    auto& score = first.m.get<scoreModel>();
    score.onStart();
    EXPECT_EQ(score.get(), 800);
    first.m.play(1000);
    ASSERT_EQ(first.m.app->engine().alerts().size(), 1u);
    // The notifications planned by the first launch are still on record; one new for +12 h.
    const auto& n = first.m.get<Plugin::localNotification>().service().planned();
    ASSERT_EQ(n.size(), 5u);
    EXPECT_DOUBLE_EQ(n.back().fireAt, static_cast<double>(T0 + 12 * H));
}

TEST(VisitSettlement, TheRunningGameSettlesOnItsOwnSystemEvents) {
    testsupport::TestAppOptions options;
    options.wallStart = static_cast<double>(T0);
    testsupport::TestApp t(options);
    Startup::main(t.app());
    t.engine().advance(0); // "applicationStart": the first planning
    auto& score = t.app().require<scoreModel>();
    ASSERT_EQ(score.getSchedule().size(), 5u);
    EXPECT_EQ(score.getSchedule()[0].datetime, T0 + 2 * H);
    score.add(1000 - score.get());
    t.engine().suspend(); // plans, then writes the score
    EXPECT_EQ(nlohmann::ordered_json::parse(t.dir().read("documents/scoreData.json"))["score"], 1000);
    t.engine().clock.advanceWall(3 * H);
    t.engine().resume();
    EXPECT_EQ(score.get(), 800);
    t.engine().advance(1000);
    std::vector<std::string> messages;
    for (const auto& a : t.engine().alerts()) messages.push_back(a.message);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "いたずら猫が200匹 のねこを連れ去ったよ"), 1);
}

TEST(VisitScheduleFile, ComesBackAsItWasWritten) {
    Visits v;
    v.teasers(1);
    v.score.onSuspend();
    const std::string first = v.m.file(scheduleRules::file);
    v.m.restart();
    auto& score = v.m.get<scoreModel>();
    ASSERT_EQ(score.getSchedule().size(), 5u);
    EXPECT_EQ(score.getSchedule()[0].datetime, T0 + 2 * H);
    EXPECT_TRUE(score.getSchedule()[0].defend);
    score.saveSchedule();
    EXPECT_EQ(v.m.file(scheduleRules::file), first);
}

TEST(VisitScheduleFile, AnUnreadableFileIsKeptAsideAndFiveVisitsArePlannedAnew) {
    struct Case {
        const char* what;
        std::string text;
        size_t keptAside;
    };
    for (const auto& c : {
             Case{"torn", R"([{"datetime":17000)", 1},
             Case{"not a list", R"({"datetime":1})", 1},
             Case{"entries of the wrong shape are dropped",
                  R"([1,{"type":"enemy"},{"datetime":"soon","type":"enemy"},{"datetime":1.5,"type":"enemy"}])", 0},
         }) {
        SCOPED_TRACE(c.what);
        Visits v;
        v.m.write(scheduleRules::file, c.text);
        v.score.onSuspend();
        const auto aside = v.m.filesStartingWith(std::string(scheduleRules::file) + ".corrupt-");
        ASSERT_EQ(aside.size(), c.keptAside);
        if (c.keptAside) { EXPECT_EQ(v.m.file(aside[0]), c.text); }
        EXPECT_EQ(v.planned(), grid(T0 + 2 * H));
    }
}

TEST(VisitScheduleFile, EntriesOutOfOrderAreSettledEarliestFirst) {
    Visits v;
    v.score.add(1000);
    v.teasers(1);
    // The later visit first in the file: the teaser still goes to the earlier one.
    auto entry = [](int64_t at) {
        return nlohmann::ordered_json{
            {"datetime", at}, {"type", "enemy"}, {"alert", kVisitText}, {"set", true}, {"defend", false}};
    };
    v.m.write(scheduleRules::file, nlohmann::ordered_json::array({entry(T0 - 60), entry(T0 - 3 * H)}).dump());
    Recorder told(v.score);
    v.score.onResume();
    v.m.play(1000);
    EXPECT_EQ(v.score.get(), 1000); // the old one repelled, the recent one comes into play
    EXPECT_EQ(told.named("score-showEnemy").size(), 1u);
    EXPECT_EQ(v.alerts().at(0).message, "いたずら猫が1匹 ねこじゃらしで遊んで帰ったよ！");
}

TEST(Schedule, AFileOfCountlessVisitsIsCutToThePlannedFive) {
    // One list under the size cap of a save (cut to its earliest five) and one far beyond it
    // (kept aside): either way the next plan holds five, not the whole list again.
    for (int count : {2000, 200000}) {
        SCOPED_TRACE(count);
        Visits v;
        std::string list = "[";
        for (int i = count; i >= 1; --i)
            list += (i == count ? "" : ",") + std::string(R"({"datetime":)") + std::to_string(T0 + 60 * i) +
                    R"(,"type":"enemy","alert":")" + kVisitText + R"(","set":true,"defend":false})";
        v.m.write(scheduleRules::file, list + "]");
        v.m.restart();
        auto& score = v.m.get<scoreModel>();
        score.onStart();
        ASSERT_EQ(score.getSchedule().size(), 5u);
        std::vector<int64_t> expected;
        if (count == 2000)
            for (int i = 1; i <= 5; ++i) expected.push_back(T0 + 60 * i);
        else
            for (int i = 1; i <= 5; ++i) expected.push_back(T0 + 2 * H * i);
        EXPECT_EQ(v.planned(), expected);
        EXPECT_EQ(v.m.filesStartingWith("schedule.json.corrupt").size(), count == 2000 ? 0u : 1u);
    }
}

} // namespace
