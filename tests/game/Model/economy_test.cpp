// A whole economy in virtual time: the models as the screens drive them (a tap adds its cats,
// the cat list and the store deduct a price on "success"), a player who taps and buys greedily.
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "model_app.h"

#include <gtest/gtest.h>

namespace {

struct Player {
    ModelApp& m;
    Model::scoreModel& score;
    Model::charaModel& cats;
    Model::stageModel& tools;
    Model::ticketModel& bells;
    double spent = 0;
    // The controllers' part: deduct on success, recompute the rate, start fevers.
    Listener onCats = makeListener([this](Event& e) {
        if ((e.name == "chara-levelup" || e.name == "chara-open" || e.name == "chara-buyItem") &&
            e.at("result") == "success") {
            pay(e.at("cost").get<double>());
            score.getAutoIncrementRate();
        }
    });
    Listener onTools = makeListener([this](Event& e) {
        if (e.name == "stage-buy" && e.at("result") == "success") {
            pay(e.at("cost").get<double>());
            score.setTapScore();
        }
    });
    Listener onBells = makeListener([this](Event& e) {
        if (e.name == "ticket" && e.at("phase") == "started") score.bonus(e.at("ticket"));
    });

    explicit Player(ModelApp& app)
        : m(app), score(app.get<Model::scoreModel>()), cats(app.get<Model::charaModel>()),
          tools(app.get<Model::stageModel>()), bells(app.get<Model::ticketModel>()) {
        cats.addEventListener(onCats);
        tools.addEventListener(onTools);
        bells.addEventListener(onBells);
        score.getAutoIncrementRate();
        score.incrementStart();
    }
    ~Player() {
        cats.removeEventListener(onCats);
        tools.removeEventListener(onTools);
        bells.removeEventListener(onBells);
    }
    void pay(double cost) {
        spent += cost;
        score.add(-cost);
    }
    void tap() { score.add(score.getTapScore()); }
    // Buys the first thing it can afford: the next tool, the next cat, an item, a level.
    void shop() {
        for (const auto& t : tools.get())
            if (!t.opened) {
                if (t.coin <= score.get()) tools.buy(t.id, score.get());
                break;
            }
        for (const auto& c : cats.get())
            if (!c.opened) {
                if (c.unlockPoint <= score.get()) cats.open(score.get(), c.id);
                break;
            }
        for (int id = 1; id <= 15; ++id) {
            const auto* c = cats.getFromId(id);
            if (!c->opened) break;
            for (const auto& it : c->items)
                if (!it.opened && it.mustLevel <= c->level && it.cost <= score.get()) cats.buyItem(id, it.id);
            cats.levelUp(score.get(), id);
        }
    }
};

TEST(Economy, TenMinutesOfPlayKeepTheBooksStraight) {
    ModelApp m;
    double held = 0, rate = 0;
    {
        Player p(m);
        p.bells.addNumber();
        for (int second = 0; second < 600; ++second) {
            for (int i = 0; i < 5; ++i) p.tap();
            if (second == 300) p.bells.use();
            p.shop();
            m.play(1000);
            ASSERT_GE(p.score.get(), 0);
        }
        const auto& stats = p.score.statistics();
        // Every cat earned is either held or was spent.
        EXPECT_NEAR(p.score.get() + p.spent, stats.totalScore, 1e-6 * stats.totalScore);
        EXPECT_EQ(stats.totalTap, 3000);
        EXPECT_GE(stats.maxScore, p.score.get());
        // Ten minutes bring the first three cats, the first twenty levels and the first book.
        EXPECT_TRUE(p.cats.getFromId(3)->opened);
        EXPECT_GE(p.cats.getFromId(1)->level, 20);
        EXPECT_TRUE(p.cats.getFromId(1)->items[0].opened);
        EXPECT_DOUBLE_EQ(p.score.autoRate(), p.cats.getAutoIncrementPoint());
        EXPECT_EQ(p.bells.getNumber(), 0);
        EXPECT_FALSE(p.score.checkBonustime());
        // Everything bought was paid for in the file too: a crash now loses nothing bought.
        held = p.score.get();
        rate = p.score.autoRate();
        p.score.onExit();
    }
    m.restart();
    auto& score = m.get<Model::scoreModel>();
    EXPECT_EQ(score.get(), held);
    EXPECT_EQ(score.getAutoIncrementRate(), rate);
}

} // namespace
