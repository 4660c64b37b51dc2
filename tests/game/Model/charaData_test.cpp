/*
 * Holds the cat catalogue and its price and production curves to worked numbers. The tests take
 * charaData from a fresh ModelApp, and getCharas() and getCulcs() run in parallel: the cat with a
 * given id sits at index id - 1 in both. The pricing test ties the two together by deriving unlock
 * prices from the curves and item prices from the unlock prices. The picture test goes the other
 * way, looking up the paths the catalogue uses in the list from picturePaths().
 */
#include "Model/charaData.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Model::charaData;

namespace {

TEST(CharaCurves, LevelPricesOfCatOne) {
    ModelApp m;
    const auto& culc = m.get<charaData>().getCulcs()[0];
    // The price asked at a level is that of the level after it.
    struct Case {
        int level;
        double price;
    };
    // Only the first entry has to name Case: it fixes the element type of the list, and the other
    // braces convert to it.
    for (auto [level, price] : {Case{1, 16}, {2, 19}, {9, 51}, {19, 208}, {20, 240}}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(culc.levelupCulc(level + 1), price);
    }
    // Nineteen prices, asked at levels 1 to 19, lead to level 20. The sum is compared exactly, so
    // a curve that began to return fractions would fail.
    double total = 0;
    for (int level = 1; level < 20; ++level) total += culc.levelupCulc(level + 1);
    EXPECT_EQ(total, 1478);
}

TEST(CharaCurves, ProductionKeepsFractionsAndEveryCatGrowsFifteenPercentALevel) {
    ModelApp m;
    const auto& culcs = m.get<charaData>().getCulcs();
    ASSERT_EQ(culcs.size(), 15u);
    // Production is a fixed amount times the level. DOUBLE_EQ leaves room for the last bits, since
    // 0.1 x 3 in binary comes out slightly above 0.3.
    EXPECT_DOUBLE_EQ(culcs[0].incrementCulc(1), 0.1);
    EXPECT_DOUBLE_EQ(culcs[0].incrementCulc(3), 0.3);
    EXPECT_DOUBLE_EQ(culcs[0].incrementCulc(10), 1.0);
    EXPECT_DOUBLE_EQ(culcs[1].incrementCulc(1), 0.5);
    EXPECT_EQ(culcs[1].levelupCulc(2), 114);
    // The factors are kept exactly as the game was tuned, odd ones included.
    struct Case {
        int id;
        double k;
    };
    for (auto [id, k] : {Case{10, 6666}, {11, 98765}, {12, 555555}, {13, 999999}, {15, 99999999}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(culcs[id - 1].k, k);
    }
    // The growth is measured high up, where prices are large. Low down, whole-number prices blur
    // it: for cat 1 the step from 16 to 19 is a factor of 1.1875. The expected 1.15004 is
    // exp(0.1398).
    for (const auto& c : culcs) EXPECT_NEAR(c.levelupCulc(80) / c.levelupCulc(79), 1.15004, 1e-4);
}

TEST(CharaCatalogue, FifteenCatsUnlockInOrderFromCatOne) {
    ModelApp m;
    const auto& cats = m.get<charaData>().getCharas();
    ASSERT_EQ(cats.size(), 15u);
    for (const auto& c : cats) {
        SCOPED_TRACE(c.id);
        // The pointer difference is the cat's index, so this pins id = index + 1, which lookups of
        // the form [id - 1] depend on.
        EXPECT_EQ(c.id, &c - &cats[0] + 1);
        EXPECT_EQ(c.opened, c.id == 1);
        EXPECT_EQ(c.level, 1);
        EXPECT_FALSE(c.name.empty());
        EXPECT_FALSE(c.detail.empty());
        EXPECT_FALSE(c.images.empty());
        ASSERT_EQ(c.items.size(), 4u);
        for (const auto& it : c.items) {
            EXPECT_EQ(it.charaId, c.id);
            EXPECT_FALSE(it.opened);
        }
        // cats[c.id - 2] is the cat before this one. Cat 1 has none, hence the condition.
        if (c.id > 1) { EXPECT_GT(c.unlockPoint, cats[c.id - 2].unlockPoint); }
    }
    EXPECT_EQ(cats[0].name, "パステルとりお");
    EXPECT_EQ(cats[1].name, "ぶちねこさん");
    EXPECT_EQ(cats[0].unlockPoint, 15);
    EXPECT_EQ(cats[1].unlockPoint, 100);
    EXPECT_EQ(cats[0].icon, "local://Images/chara/1.png");
    ASSERT_EQ(cats[0].images.size(), 3u);
    EXPECT_EQ(cats[0].images[2].image4, "local://Images/chara/surprised/01-3.png");
    EXPECT_EQ(cats[1].icon, "local://Images/chara/normal/02.png");
    EXPECT_EQ(cats[1].images[0].image3, "local://Images/chara/hit/02.png");
    EXPECT_EQ(cats[14].images[0].image, "local://Images/chara/move/15.png");
}

TEST(CharaCatalogue, PricesFollowTheGivenPattern) {
    ModelApp m;
    const auto& data = m.get<charaData>();
    // Given for cats 1 and 2; the rest continue it.
    EXPECT_EQ(data.at(1)->items[3].cost, 150000000);
    EXPECT_EQ(data.at(2)->items[0].cost, 1000);
    EXPECT_EQ(data.at(2)->items[3].cost, 1000000000);
    for (const auto& c : data.getCharas()) {
        SCOPED_TRACE(c.id);
        // Unlocking costs what the cat's own curve asks for level 1, to two significant digits.
        const double curve = data.getCulcs()[c.id - 1].A * std::exp(0.1398);
        // Rounding to two significant digits moves a value by less than 5 percent; the worst case
        // is near 10.5, where going to 11 is a change of 4.8 percent.
        EXPECT_LT(std::fabs(c.unlockPoint - curve) / curve, 0.05);
        // Items are priced as multiples of the unlock price: for cat 1, 15 x 1e7 gives the
        // 150000000 checked above.
        const double times[4] = {10, 1e3, 1e5, 1e7};
        const int mustLevel[4] = {1, 20, 50, 100};
        const double effect[4] = {2, 20, 50, 100};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.items[i].cost, c.unlockPoint * times[i]);
            EXPECT_EQ(c.items[i].mustLevel, mustLevel[i]);
            EXPECT_EQ(c.items[i].effect, effect[i]);
        }
    }
}

TEST(CharaCatalogue, PicturePathsNameEveryPictureOnce) {
    const auto paths = charaData::picturePaths();
    // The order matters to the next checks: adjacent_find sees a duplicate only when equal paths
    // are neighbours, and binary_search needs a sorted range.
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
    auto has = [&](const std::string& p) { return std::binary_search(paths.begin(), paths.end(), p); };
    for (const char* p : {"Images/chara/1.png", "Images/chara/move/01-1.png", "Images/chara/surprised/01-3.png",
                          "Images/chara/normal/02.png", "Images/chara/hit/15.png", "Images/items/4.png",
                          "Images/idolPage/x2.png", "Images/idolPage/lock100.png", "Images/share/chara/15.jpg"})
        EXPECT_TRUE(has(p)) << p;
    ModelApp m;
    for (const auto& c : m.get<charaData>().getCharas()) {
        EXPECT_TRUE(has(c.icon.substr(8))) << c.icon;
        for (const auto& set : c.images)
            for (const auto* s : {&set.image, &set.image2, &set.image3, &set.image4})
                EXPECT_TRUE(has(s->substr(8))) << *s;
    }
    // 15 icons (cat 2 and later share theirs with a pose) + 4 x (3 + 14) poses + 4 items +
    // 8 badges + 15 share pictures.
    EXPECT_EQ(paths.size(), 1u + 4 * 17 + 4 + 8 + 15);
}

} // namespace
