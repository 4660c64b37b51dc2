// Cat teasers and teaser cases: prices that follow the teasers held, the capacity, cases bought
// in order, the model's own alerts before its events, and sp.json.
#include "Model/spModel.h"
#include "engine/Engine.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <cmath>

using Model::spModel;

namespace {

// The topmost alert as {title, message}, pressed away so the next one is seen alone.
std::pair<std::string, std::string> takeAlert(ModelApp& m) {
    auto alerts = m.app->engine().alerts();
    if (alerts.empty()) return {"<none>", "<none>"};
    auto a = alerts.back();
    EXPECT_EQ(a.buttons, std::vector<std::string>{"OK"});
    m.app->engine().pressAlert(1);
    return {a.title, a.message};
}

// Parses the file anew at each call, so checks made with it concern what was written, not what the
// model holds in memory. Text that is not JSON throws.
nlohmann::ordered_json saved(ModelApp& m) { return nlohmann::ordered_json::parse(m.file(spModel::file)); }

TEST(SpModel, FirstStartHoldsNoTeaserInACaseOfTwo) {
    ModelApp m;
    auto& sp = m.get<spModel>();
    // The file already exists before the store has been asked for anything. It has no "cost",
    // "nextNum" or "limit" yet, and the order of its keys is compared as well.
    EXPECT_EQ(
        saved(m),
        nlohmann::ordered_json::parse(
            R"({"number":0,"box":2,"opened":0,"name":"SP","detail":"邪魔者からすべてを守るもの","image":"local://Images/sps/sp.png"})"));
    Recorder rec(sp);
    const auto info = sp.getStoreInfo();
    ASSERT_EQ(rec.names(), std::vector<std::string>{"sp-getItems"});
    // The caller and the listeners get the same data: the return value equals the event's "data".
    EXPECT_EQ(rec.events[0].at("data"), info);
    EXPECT_EQ(info["sp"]["cost"], 1000);
    EXPECT_EQ(info["sp"]["nextNum"], 1);
    EXPECT_EQ(info["sp"]["limit"], 2);
    EXPECT_EQ(info["spItems"][0]["coinText"], "1,000");
}

TEST(SpModel, TheTenPriceRowsAndTheFourCases) {
    const char* texts[] = {"1,000", "1万", "10万", "100万", "1,000万", "1億", "10億", "100億", "1,000億", "1兆"};
    const auto& rows = spModel::spItems();
    ASSERT_EQ(rows.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const auto& r = rows[k - 1];
        EXPECT_EQ(r.id, k);
        EXPECT_EQ(r.coin, 1000 * std::pow(10.0, k - 1));
        // price takes the number already held, while row ids count from 1, hence k - 1. With 3
        // held the next teaser costs 1000 * 10^3 = 1,000,000, the fourth row, shown as 100万.
        EXPECT_EQ(r.coin, *spModel::price(k - 1)); // the row is the price of the k-th teaser held
        EXPECT_EQ(r.coinText, texts[k - 1]);
        EXPECT_EQ(r.name, "ねこじゃらし");
        EXPECT_EQ(r.detail, "1匹購入でゲームを閉じている時、イタズラ猫からねこを1度だけ守ってくれる。");
        EXPECT_EQ(r.image, "local://Images/sps/sp.png");
    }
    EXPECT_FALSE(spModel::price(10)); // no eleventh teaser

    struct Case {
        int box;
        double coin;
        const char* coinText;
    };
    // Each case adds two places to the two of the first start, ending at 10, which matches the ten
    // price rows.
    const Case cases[] = {{4, 1000, "1,000"}, {6, 100000, "10万"}, {8, 4000000, "400万"}, {10, 1600000000, "16億"}};
    ASSERT_EQ(spModel::spbox().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& b = spModel::spbox()[i];
        EXPECT_EQ(b.box, cases[i].box);
        EXPECT_EQ(b.coin, cases[i].coin);
        EXPECT_EQ(b.coinText, cases[i].coinText);
        EXPECT_EQ(b.name, "ねこじゃらしケース");
        EXPECT_EQ(b.image, "local://Images/sps/" + std::to_string(cases[i].box) + ".png");
        EXPECT_EQ(b.detail, "ケースが大きくなってねこじゃらしの上限が" + std::to_string(cases[i].box) + "本に増える。");
    }
}

// The rows share one model and build on each other: two purchases fill the capacity of 2, and the
// last row then fails. Reordering them would change the counts and the prices.
TEST(SpModel, BuyingTeasersUpToTheCapacity) {
    struct Case {
        double score;
        const char* result;
        const char* reason; // "" with success
        const char* message;
        int held;    // after
        double cost; // asked
        double nextCost;
    };
    ModelApp m;
    auto& sp = m.get<spModel>();
    for (const auto& c : {
             // Cost and nextCost describe the situation before the attempt, so a successful first
             // purchase reports 1000 and 10000, the same as a failed one. Not-a-number must count
             // as too little money. In the last row 1e15 would cover the 100000, so the full case
             // is what stops it.
             Case{999, "failure", "cost", "お金が足りないよ〜", 0, 1000, 10000},
             Case{std::nan(""), "failure", "cost", "お金が足りないよ〜", 0, 1000, 10000},
             Case{1000, "success", "", "ねこじゃらしを購入しました。", 1, 1000, 10000},
             Case{10000, "success", "", "ねこじゃらしを購入しました。", 2, 10000, 100000},
             Case{1e15, "failure", "limited", "既に上限いっぱいです", 2, 100000, 1000000},
         }) {
        SCOPED_TRACE(c.score);
        Recorder rec(sp);
        size_t alertsAtEvent = 0;
        // Notes how many alerts are up at the moment the event arrives. The expected 1 depends on
        // takeAlert clearing the previous row's alert.
        auto probe = makeListener([&](Event& e) {
            if (e.name == "sp-buy") alertsAtEvent = m.app->engine().alerts().size();
        });
        sp.addEventListener(probe);
        sp.buy(c.score);
        sp.removeEventListener(probe);
        EXPECT_EQ(alertsAtEvent, 1u); // the alert is up before the store hears of it
        EXPECT_EQ(takeAlert(m), std::make_pair(std::string("ねこじゃらしを買う"), std::string(c.message)));
        const auto bought = rec.named("sp-buy");
        ASSERT_EQ(bought.size(), 1u);
        EXPECT_EQ(bought[0].at("result"), c.result);
        // A successful purchase leaves "reason" out of the event, which the table writes as an
        // empty text.
        EXPECT_EQ(bought[0].has("reason") ? bought[0].at("reason").get<std::string>() : "", c.reason);
        EXPECT_EQ(bought[0].at("cost"), c.cost);
        EXPECT_EQ(bought[0].at("nextCost"), c.nextCost);
        EXPECT_EQ(rec.names().back(), "sp-getItems"); // every attempt ends with the store's redraw
        EXPECT_EQ(sp.getNumber(), c.held);
        EXPECT_EQ(saved(m)["number"], c.held);
    }
    EXPECT_TRUE(m.app->engine().alerts().empty());
}

TEST(SpModel, ThePriceFollowsTheTeasersHeldNow) {
    ModelApp m;
    auto& sp = m.get<spModel>();
    sp.addNumber();
    sp.addNumber();
    EXPECT_EQ(*sp.getSpInfo().cost, 100000);
    // Returns the count after the reduction. The price goes back down with it: 2 held ask 100000,
    // 1 asks 10000, 0 asks 1000.
    EXPECT_EQ(sp.reductionNumber(), 1); // a visit used one up
    EXPECT_EQ(*sp.getSpInfo().cost, 10000);
    sp.reductionNumber();
    EXPECT_EQ(sp.reductionNumber(), 0); // never below 0
    EXPECT_EQ(*sp.getSpInfo().cost, 1000);
    // Once the store has shown, the file carries the additions of the count it holds.
    const auto j = saved(m);
    EXPECT_EQ(j["number"], 0);
    EXPECT_EQ(j["cost"], 1000);
    EXPECT_EQ(j["nextNum"], 1);
}

// The additions are "cost", "nextNum" and "limit", worked out from the count and the capacity.
// With 1 teaser in a case of 4 they are 10000, 2 and 4.
TEST(SpModel, OnceTheStoreHasShownEveryWriteKeepsItsAdditions) {
    // The store's way: getStoreInfo at its show, then purchases, whose get re-reads a file
    // written before the store showed.
    struct Step {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // take the model as their argument.
        void (*act)(spModel&);
        int number, box;
        double cost;
    };
    const Step steps[] = {
        {"a teaser bought", [](spModel& sp) { sp.buy(1000); }, 1, 2, 10000},
        {"a case bought", [](spModel& sp) { sp.buyBox(1, 1000); }, 1, 4, 10000},
        {"a teaser used up after a get",
         [](spModel& sp) {
             // Reads the file again before the count changes; the write that follows must still
             // carry the additions.
             sp.get();
             sp.reductionNumber();
         },
         0, 4, 1000},
    };
    ModelApp m;
    {
        auto& sp = m.get<spModel>();
        sp.getStoreInfo();
        EXPECT_FALSE(saved(m).contains("nextNum")); // showing changes nothing on its own
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            s.act(sp);
            while (!m.app->engine().alerts().empty()) m.app->engine().pressAlert(1);
            const auto j = saved(m);
            EXPECT_EQ(j["number"], s.number);
            EXPECT_EQ(j["cost"], s.cost);
            EXPECT_EQ(j["nextNum"], s.number + 1);
            EXPECT_EQ(j["limit"], s.box);
        }
    }
    // The next launch reads them back and goes on writing them before its store shows.
    m.restart();
    // The store has not been shown since the restart, so the additions have to come from the file,
    // and they must be worked out again for the new count of 1.
    m.get<spModel>().addNumber();
    const auto j = saved(m);
    EXPECT_EQ(j["number"], 1);
    EXPECT_EQ(j["cost"], 10000);
    EXPECT_EQ(j["nextNum"], 2);
    EXPECT_EQ(j["limit"], 4);
}

// With n cases opened, case n + 1 can be bought and cases 1 to n count as bought. Other numbers, 0
// and 5 included, are refused as out of order. The order check comes before the price: case 2 is
// refused at first although 1e12 would pay for it.
TEST(SpModel, CasesAreBoughtInOrderAndOnlyRaiseTheCapacity) {
    struct Case {
        int k;
        double score;
        const char* title;
        const char* message;
        const char* reason; // "" with success
        int box;            // capacity after
    };
    ModelApp m;
    auto& sp = m.get<spModel>();
    const Case cases[] = {
        {2, 1e12, "購入する", "順番にしか解放できません", "unable", 2},
        {0, 1e12, "購入する", "順番にしか解放できません", "unable", 2},
        {5, 1e12, "購入する", "順番にしか解放できません", "unable", 2},
        {1, 999, "購入する", "お金が足りないよ〜", "cost", 2},
        {1, 1000, "購入しました", "ねこじゃらしの持てる上限が増えました", "", 4},
        {1, 1e12, "購入する", "既に購入済みです", "bought", 4},
        {2, 100000, "購入しました", "ねこじゃらしの持てる上限が増えました", "", 6},
        {3, 4000000, "購入しました", "ねこじゃらしの持てる上限が増えました", "", 8},
        {4, 1599999999, "購入する", "お金が足りないよ〜", "cost", 8},
        {4, 1600000000, "購入しました", "ねこじゃらしの持てる上限が増えました", "", 10},
        {5, 1e12, "購入する", "順番にしか解放できません", "unable", 10}, // no fifth case
        {4, 1e12, "購入する", "既に購入済みです", "bought", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " for " + std::to_string(c.score));
        // Taken before the attempt, because a successful purchase raises the number and the event
        // describes the earlier state.
        const int openedBefore = sp.get().opened;
        Recorder rec(sp);
        sp.buyBox(c.k, c.score);
        EXPECT_EQ(takeAlert(m), std::make_pair(std::string(c.title), std::string(c.message)));
        const auto ev = rec.named("spbox-buy");
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].at("opened"), c.k);
        // The first character of an empty reason is the terminator, so it tests as false and
        // stands for success.
        EXPECT_EQ(ev[0].at("result"), *c.reason ? "failure" : "success");
        // The braces keep the macro's own if and else apart from this if.
        if (*c.reason) { EXPECT_EQ(ev[0].at("reason"), c.reason); }
        // Price and capacity of the case next in order when the attempt began, if one is left.
        if (openedBefore < 4) {
            // The list counts from 0, so the number opened is also the index of the next case. The
            // fields follow that case and not the one asked for: asking for case 2 with none
            // opened reports 1000 and capacity 4.
            EXPECT_EQ(ev[0].at("cost"), spModel::spbox()[openedBefore].coin);
            EXPECT_EQ(ev[0].at("nextBox"), spModel::spbox()[openedBefore].box);
        } else {
            EXPECT_FALSE(ev[0].has("cost"));
            EXPECT_FALSE(ev[0].has("nextBox"));
        }
        // This is the price of the case after the next one, so it is missing once three are
        // opened: with 2 opened it is still the fourth case's 1600000000, with 3 there is none.
        EXPECT_EQ(ev[0].has("nextCost"), openedBefore < 3);
        EXPECT_EQ(rec.names().back(), "sp-getItems");
        EXPECT_EQ(sp.get().box, c.box);
        EXPECT_EQ(saved(m)["box"], c.box);
        EXPECT_EQ(sp.getNumber(), 0); // a case holds no teaser
    }
}

TEST(SpModel, TenTeasersInTheBiggestCaseIsTheEnd) {
    ModelApp m;
    // Written before the model is first fetched, so it starts from this state. The texts and the
    // image path are left out, and the three numbers must still be accepted.
    m.write(spModel::file, R"({"number":10,"box":10,"opened":4})");
    auto& sp = m.get<spModel>();
    Recorder rec(sp);
    // A price far above the top row's, so money cannot be the reason for the refusal.
    sp.buy(1e300);
    EXPECT_EQ(takeAlert(m).second, "既に上限いっぱいです");
    const auto ev = rec.named("sp-buy");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].at("reason"), "limited");
    EXPECT_FALSE(ev[0].has("cost"));
    EXPECT_FALSE(ev[0].has("nextCost"));
    // The count goes on to 11 although no such teaser has a price. Code that reads this
    // information has to be ready for a missing cost, which is left out of the JSON and not sent
    // as null.
    EXPECT_EQ(ev[0].at("nextNum"), 11);
    const auto& info = sp.getSpInfo();
    EXPECT_EQ(info.nextNum, 11);
    EXPECT_FALSE(info.cost);
    EXPECT_FALSE(sp.getStoreInfo()["sp"].contains("cost"));
}

TEST(SpModel, UseAndFinishSpendNothing) {
    ModelApp m;
    auto& sp = m.get<spModel>();
    {
        Recorder rec(sp);
        sp.use();
        sp.finish();
        // Two calls but one event: with no teaser held, the pair reports a single error.
        ASSERT_EQ(rec.names(), std::vector<std::string>{"sp"});
        EXPECT_EQ(rec.events[0].at("phase"), "erroroccurred");
        EXPECT_EQ(rec.events[0].at("reason"), "not have.");
    }
    sp.addNumber();
    // A new recorder, so that addNumber's events are not mistaken for something use or finish
    // sent. The 60000 ms played below would bring out a delayed event.
    Recorder rec(sp);
    sp.use();
    sp.finish();
    m.play(60000);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(sp.getNumber(), 1);
    EXPECT_EQ(saved(m)["number"], 1);
}

TEST(SpModel, TheFileIsReadAtEveryGetAndSurvivesALaunch) {
    ModelApp m;
    {
        auto& sp = m.get<spModel>();
        sp.buyBox(1, 1000);
        sp.buy(1000);
        m.write(spModel::file, R"({"number":2,"box":4,"opened":1})"); // changed behind its back
        // The model held 1 from its purchase, so 2 can come only from the file. The add that
        // follows builds on it and gives 3; working from the old count would give 2.
        EXPECT_EQ(sp.get().number, 2);
        sp.addNumber();
    }
    const std::string before = m.file(spModel::file);
    m.restart();
    auto& sp = m.get<spModel>();
    EXPECT_EQ(sp.getNumber(), 3);
    EXPECT_EQ(sp.get().box, 4);
    EXPECT_EQ(sp.get().opened, 1);
    // Saving a state that was just loaded must give the same text to the byte, so neither key
    // order nor number format may drift between launches.
    sp.save();
    EXPECT_EQ(m.file(spModel::file), before);
}

// Text that does not parse to an object is moved aside whole and the model starts anew. In a
// readable object each field is judged alone: a wrong kind or a value out of range falls back to
// 0, 2 or 0, while a number written as text, such as "4", is taken as 4.
TEST(SpModel, AnUnreadableFileIsKeptAsideAndBadFieldsTakeTheirFirstValues) {
    struct Case {
        const char* what;
        const char* text;
        bool keptAside;
        int number, box, opened;
    };
    for (const auto& c : {
             Case{"torn", R"({"number":1,"bo)", true, 0, 2, 0},
             Case{"a list", R"([1,2])", true, 0, 2, 0},
             Case{"fields of the wrong kind", R"({"number":"many","box":-4,"opened":1.5})", false, 0, 2, 0},
             Case{"beyond the ten teasers", R"({"number":11,"box":12,"opened":5})", false, 0, 2, 0},
             Case{"numbers as texts", R"({"number":"1","box":"4","opened":"1"})", false, 1, 4, 1},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        // The file has to be in place before the model is fetched, since loading it is what is
        // tested.
        m.write(spModel::file, c.text);
        auto& sp = m.get<spModel>();
        EXPECT_EQ(sp.get().number, c.number);
        EXPECT_EQ(sp.get().box, c.box);
        EXPECT_EQ(sp.get().opened, c.opened);
        const auto aside = m.filesStartingWith(std::string(spModel::file) + ".corrupt-");
        // An assertion that ends the test, because aside[0] is read below and would not exist if
        // nothing had been kept.
        ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_EQ(m.file(aside[0]), c.text);
            EXPECT_EQ(saved(m)["number"], 0); // the first state, written anew
        }
    }
}

} // namespace
