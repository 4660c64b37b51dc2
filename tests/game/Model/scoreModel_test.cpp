/*
 * Drives scoreModel through a ModelApp and checks both the numbers it keeps and the events it
 * sends. Tests move the app's time on with play, in milliseconds, so ticks of 333 ms and bonuses
 * of 30000 ms can be checked at their exact ends. A Recorder attached to a model collects events
 * from that point on, which is why it is created after the setup whose events should not count.
 * Stage, character and ticket models come from the same app and supply the tool, the production
 * rate and the bonus. Several calls that look like reads leave traces, notably getTapScore, which
 * counts a tap, so adding or moving a call can change later expectations.
 */
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "engine/Engine.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

using Model::bonusOption;
using Model::scoreModel;

namespace {

// Tap factor, automatic production factor and length in milliseconds. A tap worth 20 becomes 200,
// and a rate of 0.1 becomes 0.3, until 30000 ms have passed.
const bonusOption kFever{10, 3, 30000};

// Formats epoch seconds in the machine's own time zone, so the expected start date agrees with the
// ledger wherever the test runs. The result has 19 characters, which fits the 32-byte buffer with
// its terminator; fractions of a second are cut off by the cast.
std::string localTime(double epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

TEST(ScoreLedger, FirstStartBeginsAtZeroWithCatOneProducing) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    EXPECT_EQ(score.autoRate(), 45); // until the game scene computes it
    // Five seconds pass without incrementStart, so the score has to stay at 0: production does not
    // begin by itself.
    m.play(5000);
    EXPECT_EQ(score.get(), 0);
    EXPECT_EQ(score.statistics().startedDate, localTime(m.app->engine().clock.wallEpoch()));
    EXPECT_DOUBLE_EQ(score.getAutoIncrementRate(), 0.1);
    // One tick covers 0.333 s, so at 0.1 cats per second it brings 0.0333. Starting from 0, the
    // new score equals the amount.
    auto [now, amount] = score.increment();
    EXPECT_DOUBLE_EQ(amount, 0.1 * 0.333);
    EXPECT_DOUBLE_EQ(now, 0.1 * 0.333);
    EXPECT_FALSE(m.exists(scoreModel::file)); // nothing to keep before the first change
}

// Each row starts from 300 on a new app. The total follows earnings alone: adding -500 would give
// -200, so the score stops at 0 while the total remains 300.
TEST(ScoreLedger, AddClampsAtZeroAndCountsOnlyEarnings) {
    struct Case {
        const char* what;
        double start;
        double amount;
        double score;
        double total; // totalScore after, from the start's total
        bool told;    // "setScore" went out
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& c : {
             Case{"a deduction larger than the score stops at 0", 300, -500, 0, 300, true},
             Case{"nothing added is still told", 300, 0, 300, 300, true},
             Case{"fractions are kept", 300, 0.25, 300.25, 300.25, true},
             Case{"not a number is ignored", 300, std::nan(""), 300, 300, false},
             Case{"infinity is ignored", 300, inf, 300, 300, false},
             Case{"minus infinity is ignored", 300, -inf, 300, 300, false},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& score = m.get<scoreModel>();
        score.add(c.start);
        // Attached after the starting add, so the counts below belong to the second add alone.
        Recorder rec(score);
        score.add(c.amount);
        // Exact comparison works here because 300.25 has an exact binary form; the tick tests need
        // EXPECT_DOUBLE_EQ instead.
        EXPECT_EQ(score.get(), c.score);
        EXPECT_EQ(scoreModel::current(*m.app), c.score);
        EXPECT_EQ(score.statistics().totalScore, c.total);
        EXPECT_EQ(rec.named("setScore").size(), c.told ? 1u : 0u);
        // Adding 0 announces the score but not the total, so the two events have different
        // conditions: the total needs a finite amount above 0.
        EXPECT_EQ(rec.named("score-setTotal").size(), c.amount > 0 && std::isfinite(c.amount) ? 1u : 0u);
    }
    ModelApp m;
    auto& score = m.get<scoreModel>();
    Recorder rec(score);
    // set has the same guards as add: values that are not finite are dropped without an event, and
    // a negative one is stored as 0.
    score.set(std::nan(""));
    score.set(inf);
    EXPECT_TRUE(rec.events.empty());
    score.set(-5);
    EXPECT_EQ(score.get(), 0);
}

// Three taps are made per row: before the fever, during it and just after it. For tool 2 they
// bring 20, 200 and 20 again.
TEST(ScoreLedger, ATapBringsTheCurrentToolsCatsTenfoldDuringAFever) {
    struct Case {
        int tool;
        double plain;
        double fever;
    };
    for (auto [tool, plain, fever] : {Case{1, 1, 10},
                                      {2, 20, 200},
                                      {3, 400, 4000},
                                      {4, 10000, 100000},
                                      {5, 1000000, 10000000},
                                      {6, 100000000, 1000000000}}) {
        SCOPED_TRACE(tool);
        ModelApp m;
        auto& score = m.get<scoreModel>();
        // Tool 1 is in use from the start, so buying begins at tool 2. The purchase comes before
        // both recorders, which keeps its events out of the counts.
        if (tool > 1) m.get<Model::stageModel>().buy(tool, 1e12);
        Recorder stageEvents(m.get<Model::stageModel>());
        Recorder rec(score);
        EXPECT_EQ(score.getTapScore(), plain);
        score.bonus(kFever);
        EXPECT_EQ(score.getTapScore(), fever);
        // Exactly the length of the fever, so the next tap already has the plain value.
        m.play(30000);
        EXPECT_EQ(score.getTapScore(), plain);
        // Each getTapScore call above counted as one tap. Another call in this test would raise
        // this number and the two checks after it.
        EXPECT_EQ(score.statistics().totalTap, 3);
        EXPECT_EQ(rec.named("score-setTotalTap").back().at("totalTap"), 3);
        EXPECT_EQ(stageEvents.named("stage-getBackground").size(), 3u); // the tool is read at every tap
        EXPECT_EQ(score.get(), 0);                                      // a tap adds nothing by itself
    }
}

TEST(ScoreLedger, TenTicksAddATenthOfThreeSecondsProductionEach) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    m.get<Model::charaModel>().open(1e9, 2); // 0.1 + 0.5 cats per second
    const double rate = score.getAutoIncrementRate();
    EXPECT_DOUBLE_EQ(rate, 0.6);
    Recorder rec(score);
    score.incrementStart();
    score.incrementStart(); // a second start does not double the tick
    // 3330 ms hold ten ticks of 333 ms. Each adds 0.6 * 0.333 = 0.1998, about 1.998 together.
    m.play(3330);
    double expected = 0;
    // Summed tick by tick, as the ledger does, so that rounding builds up in the same way as in
    // the score under test.
    for (int i = 0; i < 10; ++i) expected += rate * 333 / 1000;
    EXPECT_EQ(rec.named("setScore").size(), 10u);
    EXPECT_DOUBLE_EQ(score.get(), expected);
    EXPECT_DOUBLE_EQ(score.statistics().totalScore, expected);
    EXPECT_DOUBLE_EQ(score.statistics().maxScore, expected);
    EXPECT_DOUBLE_EQ(rec.named("setScore").back().at("score").get<double>(), expected);
    // During a fever each tick brings three times as much.
    score.bonus(kFever);
    // The 3330 ms that follow lie well within the fever's 30000, so all ten ticks are tripled:
    // about 5.994 is added, for 7.992 in total.
    rec.clear();
    m.play(3330);
    double fever = expected;
    for (int i = 0; i < 10; ++i) fever += rate * 333 / 1000 * 3;
    EXPECT_DOUBLE_EQ(score.get(), fever);
    EXPECT_DOUBLE_EQ(score.statistics().totalScore, fever);
    // One stop is enough although incrementStart was called twice; the score must not move in the
    // next 3330 ms.
    score.incrementStop();
    m.play(3330);
    EXPECT_DOUBLE_EQ(score.get(), fever);
}

TEST(ScoreLedger, AFeverBellRunsThirtySecondsOnTheLedger) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    auto& bells = m.get<Model::ticketModel>();
    // As the game scene does: a started bell starts the ledger's bonus.
    auto scene = makeListener([&](Event& e) {
        // The ticket goes to bonus as the JSON carried by the event, not as a bonusOption, so this
        // also covers reading the factors and the duration from JSON.
        if (e.name == "ticket" && e.at("phase") == "started") score.bonus(e.at("ticket"));
    });
    bells.addEventListener(scene);
    score.getAutoIncrementRate();
    bells.addNumber();
    Recorder ledger(score);
    Recorder bell(bells);
    bells.use();
    EXPECT_TRUE(score.checkBonustime());
    // The event gives the duration in seconds, 30.0, while bonusRecord below keeps milliseconds,
    // 30000.0. The expected score is written 0.1 * 3 because that product is not the same double
    // as 0.3 and JSON values are compared exactly. Key order counts too, as ordered_json compares
    // objects in sequence.
    const auto started = ledger.named("score-bonus");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(
        started[0].fields,
        (nlohmann::ordered_json{{"phase", "started"}, {"increment", 3.0}, {"score", 0.1 * 3}, {"duration", 30.0}}));
    EXPECT_EQ(score.bonusRecord(), (nlohmann::ordered_json{{"tap", {{"duration", 30000.0}, {"score", 10.0}}},
                                                           {"increment", {{"duration", 30000.0}, {"score", 3.0}}}}));
    // 29990 ms is just short of the end and the fever must still hold; the 10 ms played afterwards
    // complete the 30000.
    m.play(29990);
    EXPECT_EQ(ledger.named("score-bonus").size(), 1u);
    EXPECT_EQ(score.getTapScore(), 10);
    m.play(10);
    const auto ended = ledger.named("score-bonus");
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].fields, (nlohmann::ordered_json{{"phase", "finished"}, {"score", 0.1}}));
    EXPECT_EQ(bell.named("ticket").back().at("phase"), "finished"); // the two end together
    EXPECT_FALSE(score.checkBonustime());
    EXPECT_EQ(score.bonusRecord(), nlohmann::ordered_json::object());
    EXPECT_EQ(score.getTapScore(), 1);
    // The listener refers to locals of this test, so it is taken off before they go out of scope.
    bells.removeEventListener(scene);
}

// The first bonus would run from 0 to 30000 ms. The second starts at 10000 and so ends at 40000.
// The checks at 30000 and 40000 show that the old end no longer fires and the new one fires once.
TEST(ScoreLedger, ASecondBonusReplacesTheFirstAndEndsAtItsOwnTime) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    Recorder rec(score);
    score.bonus(bonusOption{10, 3, 30000});
    m.play(10000);
    // With no production factor given, the started event leaves the "increment" field out instead
    // of sending 1.
    score.bonus(bonusOption{100, std::nullopt, 30000});
    EXPECT_FALSE(rec.named("score-bonus").back().has("increment"));
    EXPECT_EQ(score.getTapScore(), 100);
    m.play(20000); // the first bonus's end: cancelled
    EXPECT_TRUE(score.checkBonustime());
    EXPECT_EQ(rec.named("score-bonus").size(), 2u);
    m.play(10000);
    EXPECT_FALSE(score.checkBonustime());
    EXPECT_EQ(rec.named("score-bonus").size(), 3u);
    EXPECT_EQ(score.bonusRecord(), nlohmann::ordered_json::object()); // both multipliers end
}

TEST(ScoreLedger, ABonusWithoutAnOptionIsAProgrammingError) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    // EXPECT_THROW checks just the type, so the message needs a try block. FAIL returns from the
    // test when nothing is thrown, and the catch does not intercept it.
    try {
        score.bonus(std::optional<bonusOption>());
        FAIL() << "no assertion";
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), "ERR : Not Found option!"); }
    // A null JSON value counts as no option, like the empty optional above. Neither call may leave
    // a bonus running.
    EXPECT_THROW(score.bonus(nlohmann::ordered_json()), std::logic_error);
    EXPECT_FALSE(score.checkBonustime());
}

// The best score decides, not the current one. In 10001, 5, 10001, 30000 the best is already above
// 10000 after the first value, so falling back and climbing again asks nothing more.
TEST(ScoreLedger, TheReviewIsAskedForOnceWhenTheBestScoreFirstPassesTenThousand) {
    struct Case {
        const char* what;
        std::vector<double> scores; // stored in turn
        int asked;
    };
    for (const auto& c : {
             Case{"exactly 10000 is not above", {10000}, 0},
             Case{"from exactly 10000 to a little more", {10000, 10000.01}, 1},
             Case{"straight past it", {20000}, 1},
             Case{"once only, whatever follows", {10001, 5, 10001, 30000}, 1},
             Case{"below, then past it", {9999, 2, 10000.5}, 1},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& score = m.get<scoreModel>();
        Recorder rec(score);
        for (double s : c.scores) score.set(s);
        EXPECT_EQ(rec.named("review-due").size(), static_cast<size_t>(c.asked));
    }
    {
        SCOPED_TRACE("told before the score that passed it");
        ModelApp m;
        auto& score = m.get<scoreModel>();
        Recorder rec(score);
        score.set(20000);
        // set sends no "score-setTotal", unlike an add with a positive amount: storing a score is
        // not earning it.
        EXPECT_EQ(rec.names(), (std::vector<std::string>{"score-setMax", "review-due", "setScore"}));
    }
    // A tick that carries the best score past it asks too.
    ModelApp m;
    auto& score = m.get<scoreModel>();
    Recorder rec(score);
    // Puts the best score exactly on the limit without asking. One tick at 0.1 per second then
    // lifts it to about 10000.0333, and ten further ticks raise the best again without a second
    // request.
    score.set(10000);
    score.getAutoIncrementRate();
    score.incrementStart();
    m.play(333);
    EXPECT_EQ(rec.named("review-due").size(), 1u);
    m.play(3330);
    EXPECT_EQ(rec.named("review-due").size(), 1u);
}

TEST(ScoreLedger, VisitorStatisticsAndTheirEvents) {
    ModelApp m;
    auto& score = m.get<scoreModel>();
    Recorder rec(score);
    score.addEnemy();
    score.addEnemy();
    // One call sends two events: the count of attacks together with the count of visitors, then
    // the share lost, kept as 12.5 without rounding.
    score.atackEnemy(12.5); // the unrounded share
    score.spCound();
    EXPECT_EQ(rec.names(),
              std::vector<std::string>({"score-setTotalEnemy", "score-setTotalEnemy", "score-setTotalEnemyAtack",
                                        "score-setTotalRejectIdol", "score-setTotalSpNum"}));
    EXPECT_EQ(rec.events[2].fields, (nlohmann::ordered_json{{"totalEnemyAtack", 1.0}, {"totalEnemy", 2.0}}));
    EXPECT_EQ(rec.events[3].at("totalRejectIdol"), 12.5);
    // The key in this event is "setTotalSpNum", with the "set" prefix that the other fields
    // checked here do not have.
    EXPECT_EQ(rec.events[4].at("setTotalSpNum"), 1);
    EXPECT_EQ(score.get(), 0); // statistics change no score
    rec.clear();
    // The status screen asks for all eight in this order.
    score.setMaxScore();
    // These calls take no value. They send the statistic as it stands, so a screen can fill itself
    // by listening.
    score.setTotalScore();
    score.setStartedDate();
    score.setTotalTap();
    score.setTotalEnemy();
    score.setTotalEnemyAtack();
    score.setTotalRejectIdol();
    score.setTotalSpNum();
    EXPECT_EQ(rec.names(),
              std::vector<std::string>({"score-setMax", "score-setTotal", "score-setStartedDate", "score-setTotalTap",
                                        "score-setTotalEnemy", "score-setTotalEnemyAtack", "score-setTotalRejectIdol",
                                        "score-setTotalSpNum"}));
    EXPECT_EQ(rec.events[2].at("startedDate"), score.statistics().startedDate);
}

TEST(ScoreLedger, AListenerThatChangesTheScoreEventSeesItsOwnChangeOnly) {
    // The tick's "setScore" is refilled in place; a listener that re-enters gets a fresh one.
    ModelApp m;
    auto& score = m.get<scoreModel>();
    std::vector<double> seen;
    auto first = makeListener([&](Event& e) {
        if (e.name != "setScore") return;
        // The value 5 is the only one that re-enters; the nested event carries 6, which ends the
        // recursion.
        if (e.at("score") == 5) score.add(1); // re-enters
        e.fields.erase("maxScore");           // and spoils the event it was handed
    });
    auto second = makeListener([&](Event& e) {
        if (e.name == "setScore") seen.push_back(e.at("score").get<double>());
    });
    score.addEventListener(first);
    score.addEventListener(second);
    score.set(5);
    score.set(7);
    // While 5 is being delivered, the first listener adds 1 and the nested event reaches the
    // second listener with 6. Delivery of the outer event then goes on and must still say 5, not
    // 6. The later set gives 7.
    EXPECT_EQ(seen, (std::vector<double>{6, 5, 7}));
    score.removeEventListener(first);
    Recorder rec(score);
    score.set(8);
    // The field erased earlier is back, so damage done by a listener does not carry over to later
    // events.
    EXPECT_EQ(rec.events.back().fields, (nlohmann::ordered_json{{"score", 8.0}, {"maxScore", 8.0}}));
}

} // namespace
