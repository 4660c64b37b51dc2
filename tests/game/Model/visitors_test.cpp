// The visitors in play: the mischievous cat's appearance, its attack 5000 ms later unless tapped
// away, a second visitor that replaces the first (and gets its own full 5 s), the visits the
// score model calls in; the friends' stay of 10000 ms, their bonus, and leave timers that never
// send a later friend away.
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/scoreModel.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <set>

using Model::enemyModel;
using Model::friendModel;

namespace {

TEST(EnemyModel, TheFourVisitorsAndTheirShares) {
    struct Case {
        int id;
        double atack;
    };
    const auto& all = enemyModel::list();
    ASSERT_EQ(all.size(), 4u);
    // The share grows by 0.06 with each id, from 0.12 for id 1 to 0.3 for id 4. The id also gives
    // the place in the list and the number in the image paths.
    for (auto [id, atack] : {Case{1, 0.12}, {2, 0.18}, {3, 0.24}, {4, 0.3}}) {
        SCOPED_TRACE(id);
        const auto& e = all[id - 1];
        EXPECT_EQ(e.id, id);
        EXPECT_DOUBLE_EQ(e.atack, atack);
        const std::string base = "local://Images/enemy/" + std::to_string(id) + "-";
        EXPECT_EQ(e.image, base + "1.png");
        EXPECT_EQ(e.image2, base + "2.png");
        EXPECT_EQ(e.image3, base + "3.png");
        EXPECT_EQ(e.image4, base + "4.png");
        // The conversion to JSON and back must lose nothing, since the enemy-appear event carries
        // the visitor in this form.
        auto back = Model::enemyFromJson(Model::toJson(e));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->image4, e.image4);
    }
    // An id outside 1 to 4 gives an empty result, and so does JSON that is not an object, such as
    // the string below.
    EXPECT_FALSE(Model::enemyFromJson({{"id", 5}}));
    EXPECT_FALSE(Model::enemyFromJson("1"));
}

TEST(EnemyModel, AnUntappedVisitorAttacksAfterFiveSecondsThenLeaves) {
    ModelApp m;
    auto& model = m.get<enemyModel>();
    Recorder rec(model);
    model.show();
    ASSERT_EQ(rec.names(), std::vector<std::string>({"enemy-appear"}));
    // The visitor is drawn at random, so the test learns from the event which one came and
    // compares everything after it with that.
    const auto appeared = Model::enemyFromJson(rec.events[0].at("enemy"));
    ASSERT_TRUE(appeared);
    ASSERT_TRUE(model.present());
    EXPECT_EQ(model.present()->id, appeared->id);

    // Stops 1 ms short of the attack, so that the next single millisecond pins the delay to
    // exactly 5000.
    m.play(4999);
    EXPECT_EQ(rec.events.size(), 1u);
    m.play(1);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"enemy-appear", "enemy-atack", "enemy-remove"}));
    EXPECT_DOUBLE_EQ(rec.events[1].at("atack").get<double>(), appeared->atack);
    // A visitor that leaves after its own attack reports kill false. One that was tapped away
    // reports true.
    EXPECT_EQ(rec.events[2].at("kill"), false);
    EXPECT_FALSE(model.present());
    EXPECT_FALSE(model.atackPending());
}

TEST(EnemyModel, ATapBeforeTheAttackTakesNothingAndATapAfterItOnlyReportsTheTap) {
    ModelApp m;
    auto& model = m.get<enemyModel>();
    Recorder rec(model);
    model.show();
    // Leaves 10 ms before the attack, which the tap has to call off.
    m.play(4990);
    model.killed();
    ASSERT_EQ(rec.names(), std::vector<std::string>({"enemy-appear", "enemy-killed", "enemy-remove"}));
    // The two kill fields differ: enemy-killed carries false because no attack had happened, and
    // enemy-remove carries true because the tap ended the visit.
    EXPECT_EQ(rec.events[1].at("kill"), false);
    EXPECT_EQ(rec.events[2].at("kill"), true);
    m.play(20000);
    EXPECT_EQ(rec.events.size(), 3u); // no attack ever comes

    rec.clear();
    model.show();
    m.play(5000);
    rec.clear();
    // The visitor has attacked and gone by now. The tap is still reported, but no second
    // enemy-remove follows.
    model.killed();
    EXPECT_EQ(rec.names(), std::vector<std::string>({"enemy-killed"}));
    // Without a visitor, attack and remove say nothing.
    rec.clear();
    model.atack();
    model.remove(true);
    EXPECT_TRUE(rec.events.empty());
}

TEST(EnemyModel, ASecondVisitorGetsItsOwnFullFiveSeconds) {
    ModelApp m;
    auto& model = m.get<enemyModel>();
    Recorder rec(model);
    model.show();
    m.play(3000);
    model.show(); // a visit settled at a resume while the series' visitor is still there
    // Read after the second show(), because the two visitors may have different shares and the
    // attack must use this one's.
    const double share = model.present()->atack;
    m.play(2000); // the first visitor's 5 s are up: its attack was called off with it
    EXPECT_EQ(rec.names(), std::vector<std::string>({"enemy-appear", "enemy-appear"}));
    // The second visitor came at 3000 ms, so its attack is due at 8000 ms. This step stops at
    // 7999.
    m.play(2999);
    EXPECT_EQ(rec.events.size(), 2u);
    m.play(1);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"enemy-appear", "enemy-appear", "enemy-atack", "enemy-remove"}));
    EXPECT_DOUBLE_EQ(rec.events[2].at("atack").get<double>(), share);

    // A tap on the second visitor leaves no attack behind from either.
    rec.clear();
    model.show();
    m.play(3000);
    model.show();
    // At 4000 ms both visitors' attack times, 5000 and 8000, still lie ahead. The 10000 ms played
    // after the tap pass both.
    m.play(1000);
    model.killed();
    m.play(10000);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"enemy-appear", "enemy-appear", "enemy-killed", "enemy-remove"}));
}

TEST(EnemyModel, EveryVisitorIsDrawnAtRandom) {
    ModelApp m;
    auto& model = m.get<enemyModel>();
    std::set<int> seen;
    // No time is played, so each show() replaces a visitor whose attack is still pending and
    // present() is set at each step. With an even draw, missing one of four in 200 tries is
    // practically impossible.
    for (int i = 0; i < 200; ++i) {
        model.show();
        seen.insert(model.present()->id);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

TEST(Visitors, TheScoreModelCallsInAVisitorOrAFriendEachModelOnlyItsOwn) {
    ModelApp m;
    // Both models are fetched before the score model dispatches anything, so that both are there
    // to hear it. The enemy event's id is not checked against the visitor that comes, whereas the
    // friend event's id picks the friend.
    auto& friends = m.get<friendModel>();
    Recorder enemyEvents(m.get<enemyModel>()), friendEvents(friends);
    auto& score = m.get<Model::scoreModel>();
    score.dispatchEvent(Event("score-showEnemy", {{"id", 3}}));
    EXPECT_EQ(enemyEvents.names(), std::vector<std::string>({"enemy-appear"}));
    EXPECT_TRUE(friendEvents.events.empty());
    score.dispatchEvent(Event("score-showFriend", {{"id", 1}}));
    EXPECT_EQ(enemyEvents.events.size(), 1u);
    ASSERT_EQ(friendEvents.names(), std::vector<std::string>({"friend-appear"}));
    ASSERT_TRUE(friends.present());
    EXPECT_EQ(friends.present()->id, 1);
}

TEST(EnemyModel, TimerStartBringsAVisitorSixSecondsLaterAndPutsOffAPendingOne) {
    ModelApp m;
    auto& model = m.get<enemyModel>();
    Recorder rec(model);
    model.timerStart();
    m.play(3000);
    model.timerStart();
    // The first timer was due at 6000 ms. Starting again at 3000 moves the visit to 9000, and this
    // step ends at 8999, past the first time with nothing shown.
    m.play(5999);
    EXPECT_TRUE(rec.events.empty());
    m.play(1);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"enemy-appear"}));
}

TEST(FriendModel, TheTwoFriendsAndTheirBonuses) {
    const auto& all = friendModel::list();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "東雲P");
    EXPECT_EQ(all[0].bonus, "increment");
    EXPECT_EQ(all[0].increment, 3);
    // A friend has one kind of bonus. The other value is unset, which is not the same as 0, and it
    // becomes null in JSON.
    EXPECT_FALSE(all[0].tap);
    EXPECT_EQ(all[1].name, "神オタ");
    EXPECT_EQ(all[1].bonus, "tap");
    EXPECT_EQ(all[1].tap, 100);
    EXPECT_FALSE(all[1].increment);
    for (const auto& f : all) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(f.duration, 60000);
        EXPECT_EQ(f.image, "local://Images/friends/" + std::to_string(f.id) + "-1.png");
        EXPECT_EQ(f.image2, "local://Images/friends/" + std::to_string(f.id) + "-2.png");
    }
    EXPECT_TRUE(Model::toJson(all[0])["tap"].is_null());
    EXPECT_EQ(Model::friendFromJson(Model::toJson(all[1]))->id, 2);
}

TEST(FriendModel, AFriendLeavesAfterTenSecondsAndASecondOneIsRefused) {
    ModelApp m;
    auto& model = m.get<friendModel>();
    Recorder rec(model);
    model.show(2);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"friend-appear"}));
    EXPECT_EQ(rec.events[0].at("friend").at("id"), 2);
    EXPECT_EQ(rec.events[0].at("friend").at("tap"), 100.0);
    // While a friend is present, another is refused without an event, whether it is asked for by
    // id or left to the draw.
    model.show(1);
    model.show();
    EXPECT_EQ(model.present()->id, 2);
    EXPECT_EQ(rec.events.size(), 1u);
    m.play(9999);
    EXPECT_EQ(rec.events.size(), 1u);
    m.play(1);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"friend-appear", "friend-remove"}));
    EXPECT_TRUE(rec.events[1].fields.empty());
    EXPECT_FALSE(model.present());
}

TEST(FriendModel, ATappedFriendGivesItsBonusAndItsLeaveTimerNeverSendsALaterFriendAway) {
    ModelApp m;
    auto& model = m.get<friendModel>();
    Recorder rec(model);
    model.show(1);
    m.play(2000);
    // A tap gives the bonus and then ends the visit at once, in that order, and cancels the leave
    // timer that was due at 10000 ms.
    model.bonus();
    ASSERT_EQ(rec.names(), std::vector<std::string>({"friend-appear", "friend-bonus", "friend-remove"}));
    EXPECT_EQ(rec.events[1].at("friend").at("increment"), 3.0);
    EXPECT_EQ(rec.events[1].at("friend").at("duration"), 60000.0);
    EXPECT_FALSE(model.leavePending());

    // The next friend stays its own 10 s, past the end of the first one's.
    rec.clear();
    m.play(3000);
    // Shown at 5000 ms, so this friend is due to leave at 15000. The 9999 ms below run past 10000,
    // where the first friend's timer would have fired.
    model.show(2);
    m.play(9999);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"friend-appear"}));
    m.play(1);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"friend-appear", "friend-remove"}));

    // The same after a plain remove.
    rec.clear();
    model.show(1);
    m.play(1000);
    model.remove();
    // The removed friend had 9000 ms left, so its timer would fire within the 9999 ms below if
    // remove() had left it running.
    model.show(2);
    m.play(9999);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"friend-appear", "friend-remove", "friend-appear"}));

    // Without a friend, bonus and remove say nothing.
    model.remove();
    rec.clear();
    model.bonus();
    model.remove();
    EXPECT_TRUE(rec.events.empty());
}

TEST(FriendModel, AnIdThatNamesNoFriendBringsNoneAndNoIdBringsEither) {
    ModelApp m;
    auto& model = m.get<friendModel>();
    Recorder rec(model);
    // Valid ids are 1 and 2. An explicit 0 or -1 is refused and not taken as a request for a
    // random friend, which needs a call without an argument.
    for (int id : {0, 3, -1}) model.show(id);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_FALSE(model.leavePending());
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        model.show();
        seen.insert(model.present()->id);
        // Needed on each round: with a friend still present the next show() would be refused and
        // the same id counted again.
        model.remove();
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
}

TEST(FriendModel, TheStartTimerBringsAFriendFourSecondsLaterAndCanBeCalledOff) {
    ModelApp m;
    auto& model = m.get<friendModel>();
    Recorder rec(model);
    model.timerStart();
    m.play(3999);
    EXPECT_TRUE(rec.events.empty());
    m.play(1);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"friend-appear"}));
    // Sends the friend away first, so that neither its presence nor its leave timer disturbs the
    // second half.
    model.remove();
    rec.clear();
    model.timerStart();
    m.play(2000);
    // Halfway through the 4000 ms. The 10000 ms played next would have brought a friend if the
    // timer were still running.
    model.timerStop();
    m.play(10000);
    EXPECT_TRUE(rec.events.empty());
}

} // namespace
