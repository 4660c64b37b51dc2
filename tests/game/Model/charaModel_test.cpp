/*
 * Drives the player's cat list through drops, unlocks, level-ups and item purchases, and checks
 * the events sent, the list in memory and the saved file. Unlocking and levelling are given the
 * score by the caller, and prices go out in the events, so no score model takes part. Successful
 * unlocks and level-ups send "chara-set" before their own event, while item purchases send just
 * one. Refusals are reported by an event too, and the refused unlocks and purchases are checked to
 * leave the file as it was.
 */
#include "Model/charaModel.h"
#include "model_app.h"

#include <gtest/gtest.h>

using Model::charaModel;

namespace {

// Sets a cat's level directly in the player's list (as if levelled earlier).
void setLevel(charaModel& model, int id, int level) { model.getFromId(id)->level = level; }

TEST(CharaModel, FirstStartAdoptsTheCatalogueAndWritesIt) {
    ModelApp m;
    auto& model = m.get<charaModel>();
    EXPECT_FALSE(m.exists(charaModel::file)); // the list loads on first use
    auto& list = model.get();
    ASSERT_EQ(list.size(), 15u);
    // get() alone has written the file by now; nothing was bought or changed before this read.
    const auto saved = nlohmann::ordered_json::parse(m.file(charaModel::file));
    ASSERT_TRUE(saved.is_array());
    ASSERT_EQ(saved.size(), 15u);
    EXPECT_EQ(saved[0]["name"], "パステルとりお");
    EXPECT_EQ(saved[1]["opened"], false);
    // ordered_json keeps fields in the order they were written, so front() is the record's first
    // field. A plain json object would sort them by key.
    EXPECT_EQ(saved[0].front(), 1); // id first, in the record's own order
    // Cat 1 at level 1 makes 0.1; the other fourteen are locked and add nothing.
    EXPECT_DOUBLE_EQ(model.getAutoIncrementPoint(), 0.1);
    Recorder rec(model);
    for (int i = 0; i < 20; ++i) model.appear();
    for (const auto& e : rec.events) EXPECT_EQ(e.at("chara").at("id"), 1);
}

TEST(CharaModel, FallingCatsAreDrawnAmongTheUnlockedOnes) {
    ModelApp m;
    auto& model = m.get<charaModel>();
    // Cat 2 has to come first, because a cat is sold only once the one before it is unlocked. The
    // recorder is attached after both purchases, so it counts drops alone.
    model.open(1e9, 2);
    model.open(1e9, 3);
    Recorder rec(model);
    for (int i = 0; i < 300; ++i) model.appear();
    int seen[16] = {};
    for (const auto& e : rec.events) seen[e.at("chara").at("id").get<int>()]++;
    // Equal chances would give about 100 each, so 50 is a loose floor, and ModelApp's fixed seed
    // makes the draws repeatable. The sum below proves that no locked cat fell.
    EXPECT_GT(seen[1], 50);
    EXPECT_GT(seen[2], 50);
    EXPECT_GT(seen[3], 50);
    EXPECT_EQ(seen[1] + seen[2] + seen[3], 300);
}

TEST(CharaModel, ADropCarriesTheCataloguesRecordWhateverAListenerDidToTheLastOne) {
    ModelApp m;
    auto& model = m.get<charaModel>();
    // A separate copy built from the catalogue before any drop, so nothing a listener writes into
    // an event can alter the expected value.
    const nlohmann::ordered_json want = Model::toJson(*m.get<Model::charaData>().at(1));
    // A listener that scribbles on its event's record must not reach the next drop's.
    auto scribble = makeListener([](Event& e) {
        if (e.name == "chara-appear") e["chara"]["name"] = "x";
    });
    model.addEventListener(scribble);
    Recorder rec(model);
    for (int i = 0; i < 3; ++i) model.appear();
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(*model.catalogueJson(1), want);
    // Ids run from 1 to 15; the ids just outside give a null pointer, which callers have to test
    // before dereferencing.
    EXPECT_EQ(model.catalogueJson(0), nullptr);
    EXPECT_EQ(model.catalogueJson(16), nullptr);
    // With the scribbling listener gone, the recorder keeps the next record just as the model sent
    // it.
    model.removeEventListener(scribble);
    model.appear();
    EXPECT_EQ(rec.events.back().at("chara"), want);
}

// A listener dropping another cat while a drop is sent (a tap inside the drop's own listener)
// gets an event of its own: the outer one reaches its later listeners as it was.
TEST(CharaModel, ADropSentDuringADropLeavesTheOuterOneAsItWas) {
    ModelApp m;
    auto& model = m.get<charaModel>();
    const nlohmann::ordered_json want = Model::toJson(*m.get<Model::charaData>().at(1));
    // Lets one drop nest and no more: the outer drop finds 0 and goes on, the inner one finds 1
    // and returns. Without it appear() would call itself through the listener endlessly.
    int depth = 0;
    auto nested = makeListener([&](Event& e) {
        if (e.name != "chara-appear" || depth++ > 0) return;
        // The name is changed before the inner drop is sent. If both events shared one record, the
        // inner one would show this name or the outer one would lose it.
        e["chara"]["name"] = "outer's";
        model.appear();
    });
    // This listener is added ahead of the one that collects. The outer drop therefore stops here
    // while the inner one runs through both listeners, which is why the inner record lands in
    // seen[0] and the outer in seen[1].
    model.addEventListener(nested);
    std::vector<nlohmann::ordered_json> seen;
    auto later = makeListener([&](Event& e) { seen.push_back(e.at("chara")); });
    model.addEventListener(later);
    model.appear();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], want); // the inner drop
    EXPECT_EQ(seen[1]["name"], "outer's");
    depth = 1; // no more nesting: the next drop carries the catalogue's record again
    model.appear();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], want);
}

TEST(CharaModel, ProductionTakesTheHighestBoughtItemOnly) {
    ModelApp m;
    auto& model = m.get<charaModel>();
    // Item 2 asks for level 20 and item 3 for level 50, so the level is set before each purchase;
    // otherwise buyItem would refuse.
    setLevel(model, 1, 20);
    model.buyItem(1, 1);
    model.buyItem(1, 2);
    // Were the effects multiplied together, items 1 and 2 would give 0.1 x 20 x 2 x 20 = 80.
    EXPECT_DOUBLE_EQ(model.getIncrement(1), 40); // 0.1 x 20 x 20
    setLevel(model, 1, 50);
    model.buyItem(1, 3);
    EXPECT_DOUBLE_EQ(model.getIncrement(1), 0.1 * 50 * 50);

    ModelApp fresh;
    // A second app starts with nothing bought, so item 3 can come first. Items need no earlier
    // item, only the level.
    auto& other = fresh.get<charaModel>();
    setLevel(other, 1, 50);
    other.buyItem(1, 3);
    other.buyItem(1, 1); // bought after item 3: item 3 still decides
    EXPECT_DOUBLE_EQ(other.getIncrement(1), 0.1 * 50 * 50);
    EXPECT_EQ(other.getIncrement(2), 0); // locked
    // Ids without a cat produce 0, the same as a locked cat.
    EXPECT_EQ(other.getIncrement(0), 0);
    EXPECT_EQ(other.getIncrement(16), 0);
}

TEST(CharaModel, UnlockResultsReasonsAndEvents) {
    struct Case {
        const char* what;
        int unlockedUpTo; // cats 1..n unlocked before
        double score;
        int id;
        const char* result;
        const char* reason; // nullptr: none
        double cost;
    };
    // Reason "chara" covers three situations: the cat before is locked, the cat is already
    // unlocked, or the id does not exist. The cost is reported on refusals as well, and is 0 when
    // there is no such cat.
    for (const auto& c : {
             Case{"one cat short", 1, 99, 2, "fail", "point", 100},
             Case{"exactly enough", 1, 100, 2, "success", nullptr, 100},
             Case{"the cat before is locked", 1, 1e9, 3, "fail", "chara", 400},
             Case{"too few cats and the cat before locked: the price is tested first", 1, 10, 3, "fail", "point", 400},
             Case{"already unlocked", 2, 1e9, 2, "fail", "chara", 100},
             Case{"cat 1 is never sold", 1, 1e9, 1, "fail", "chara", 15},
             Case{"no cat 0", 1, 1e9, 0, "fail", "chara", 0},
             Case{"no cat 16", 1, 1e9, 16, "fail", "chara", 0},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& model = m.get<charaModel>();
        // Loads the list, which writes the file. With unlockedUpTo at 1 the loop below opens
        // nothing, and the file would not exist yet when its text is read for the comparison.
        model.get();
        for (int id = 2; id <= c.unlockedUpTo; ++id) model.open(1e12, id);
        const std::string before = m.file(charaModel::file);
        Recorder rec(model);
        model.open(c.score, c.id);
        const bool ok = std::string(c.result) == "success";
        // The whole list of names is compared, so order counts and an extra event fails as well.
        EXPECT_EQ(rec.names(), ok ? std::vector<std::string>({"chara-set", "chara-open"})
                                  : std::vector<std::string>({"chara-open"}));
        const Event& e = rec.events.back();
        EXPECT_EQ(e.at("result"), c.result);
        // No reason at all on success.
        EXPECT_EQ(e.at("reason"), c.reason ? nlohmann::ordered_json(c.reason) : nlohmann::ordered_json());
        EXPECT_EQ(e.at("cost"), c.cost);
        if (ok) {
            EXPECT_EQ(e.at("data").at("opened"), true);
            EXPECT_TRUE(model.getFromId(c.id)->opened);
            // Comparing inside EXPECT_TRUE makes a failure print this short message; EXPECT_EQ
            // would print both files in full.
            EXPECT_TRUE(m.file(charaModel::file) != before) << "the file did not change";
        } else {
            EXPECT_TRUE(m.file(charaModel::file) == before) << "the file changed";
        }
    }
}

TEST(CharaModel, LevelUpResultsAndEvents) {
    struct Case {
        const char* what;
        int id;
        double score;
        const char* result;
        int levelAfter;
    };
    for (const auto& c : {
             Case{"exactly the price", 1, 16, "success", 2},
             Case{"one cat short", 1, 15, "fail", 1},
             Case{"a locked cat does not grow", 2, 1e9, "fail", 1},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& model = m.get<charaModel>();
        // The price asked at level 1 is the curve's value for level 2. The cases below stand on
        // either side of it: 16 is enough, 15 is not.
        EXPECT_EQ(model.getLevelupCost(1), 16);
        Recorder rec(model);
        model.levelUp(c.score, c.id);
        const bool ok = std::string(c.result) == "success";
        EXPECT_EQ(rec.names(), ok ? std::vector<std::string>({"chara-set", "chara-levelup"})
                                  : std::vector<std::string>({"chara-levelup"}));
        EXPECT_EQ(rec.events.back().at("result"), c.result);
        // Holds for refusals too: nextLevel is the level that was asked for, not one that was
        // reached.
        EXPECT_EQ(rec.events.back().at("nextLevel"), 2);
        EXPECT_EQ(model.getFromId(c.id)->level, c.levelAfter);
        if (ok) {
            EXPECT_EQ(rec.events[0].at("id"), 1);
            EXPECT_EQ(rec.events[0].at("data").at("level"), 2);
            EXPECT_EQ(nlohmann::ordered_json::parse(m.file(charaModel::file))[0]["level"], 2);
        }
    }
    ModelApp m;
    auto& model = m.get<charaModel>();
    Recorder rec(model);
    // An unknown id still gets its "chara-levelup" answer, so a listener waiting for a result
    // hears one.
    model.levelUp(1e9, 16);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"chara-levelup"}));
    EXPECT_EQ(rec.events[0].at("result"), "fail");
    // Levelling cat 1 from 1 to 20, each price asked at its level, costs 1478 in all.
    double paid = 0;
    for (int level = 1; level < 20; ++level) {
        // The price is read anew each round because it rises with the level. Passing exactly that
        // price as the score must suffice, and a single refusal would leave the cat below level
        // 20.
        const double price = model.getLevelupCost(1);
        model.levelUp(price, 1);
        paid += price;
    }
    EXPECT_EQ(model.getFromId(1)->level, 20);
    EXPECT_EQ(paid, 1478);
}

TEST(CharaModel, ItemResultsReasonsAndEvents) {
    struct Case {
        const char* what;
        int level;
        int charaId;
        int itemId;
        bool boughtBefore;
        const char* result;
        const char* reason;
    };
    // A refused item answers "failuar", while refused unlocks and level-ups answer "fail";
    // listeners compare the word literally. buyItem receives no score, so no row is refused for
    // its price: the cost is only reported, and comparing it with the score is left to the caller.
    for (const auto& c : {
             Case{"level too low", 19, 1, 2, false, "failuar", "level"},
             Case{"level reached", 20, 1, 2, false, "success", nullptr},
             Case{"already bought", 20, 1, 2, true, "failuar", "opened"},
             Case{"locked cat", 1, 2, 1, false, "failuar", "chara"},
             Case{"no such cat", 1, 16, 1, false, "failuar", "chara"},
             Case{"no such item", 20, 1, 5, false, "failuar", "item"},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& model = m.get<charaModel>();
        setLevel(model, 1, c.level);
        // The earlier purchase happens before the file is read and the recorder attached, so
        // neither its event nor its write counts in the checks.
        if (c.boughtBefore) model.buyItem(c.charaId, c.itemId);
        const std::string before = m.file(charaModel::file);
        Recorder rec(model);
        model.buyItem(c.charaId, c.itemId);
        ASSERT_EQ(rec.names(), std::vector<std::string>({"chara-buyItem"})); // no "chara-set" for items
        const Event& e = rec.events[0];
        EXPECT_EQ(e.at("result"), c.result);
        EXPECT_EQ(e.at("id"), c.itemId);
        // No reason at all on success.
        EXPECT_EQ(e.at("reason"), c.reason ? nlohmann::ordered_json(c.reason) : nlohmann::ordered_json());
        if (std::string(c.result) == "success") {
            // Item 2 of cat 1 costs its unlock price times 1000: 15 x 1000.
            EXPECT_EQ(e.at("cost"), 15000);
            EXPECT_EQ(e.at("item").at("opened"), true);
            EXPECT_EQ(nlohmann::ordered_json::parse(m.file(charaModel::file))[0]["items"][1]["opened"], true);
        } else {
            EXPECT_TRUE(m.file(charaModel::file) == before) << "the file changed";
        }
    }
}

TEST(CharaModel, ProgressSurvivesARestart) {
    ModelApp m;
    {
        // This reference lives in its own block because restart() replaces the App and its models;
        // after that it must not be used.
        auto& model = m.get<charaModel>();
        model.open(100, 2);
        model.levelUp(1e6, 2);
        setLevel(model, 1, 20);
        model.buyItem(1, 2); // the purchase writes the level set above too
    }
    m.restart();
    auto& model = m.get<charaModel>();
    EXPECT_TRUE(model.getFromId(2)->opened);
    EXPECT_EQ(model.getFromId(2)->level, 2);
    // Cat 1 gives 0.1 x 20 levels x 20 for item 2 = 40, and cat 2 at level 2 gives 0.5 x 2 = 1, so
    // 41 in all.
    EXPECT_DOUBLE_EQ(model.getAutoIncrementPoint(), 0.1 * 20 * 20 + 0.5 * 2);
    // The catalogue keeps its own values whatever the player did.
    EXPECT_FALSE(model.getFromLocal()[1].opened);
}

} // namespace
