/*
 * Checks how the tools of stageModel are bought, saved and reported. Each test builds its own
 * ModelApp and compares up to three views of a purchase: the recorded events, the tool in use and
 * the JSON file. A Recorder hears what is dispatched after it is attached, so the place where it
 * is created decides which events a test counts. Ids start at 1 and the list at index 0, so a tool
 * sits at index id - 1.
 */
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "model_app.h"

#include <gtest/gtest.h>

using Model::scoreModel;
using Model::stageModel;

namespace {

TEST(StageModel, TheFileExistsFromTheFirstStartWithOnlyTheFirstToolOwned) {
    ModelApp m;
    auto& model = m.get<stageModel>();
    // Read before any call on the model: fetching it is enough to put the file there.
    const auto saved = nlohmann::ordered_json::parse(m.file(stageModel::file));
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[0]["name"], " ノーマルステージ");
    EXPECT_EQ(saved[0]["opened"], true);
    EXPECT_EQ(saved[5]["opened"], false);
    EXPECT_EQ(saved[3]["coinText"], "5,000万");
    EXPECT_EQ(saved[2]["image2"], "local://Images/stages/background/3-2.png");
    Recorder rec(model);
    EXPECT_EQ(model.getBackground().id, 1);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"stage-getBackground"}));
    EXPECT_EQ(rec.events[0].at("stage").at("point"), 1);
}

// The reason given is the first test that fails: cost, then opened, then locked. Id 1 at score 0
// gets past the price and fails as opened. Id 2 at 1e12 is locked when 3 is owned, but opened when
// 2 is owned as well. Id 7, past the six tools, counts as locked.
TEST(StageModel, PurchasesTestThePriceFirstThenOwnershipThenOrder) {
    struct Case {
        const char* what;
        std::vector<int> boughtBefore;
        int id;
        double score;
        const char* result;
        const char* reason;
        int currentAfter;
    };
    for (const auto& c : {
             Case{"exactly the price", {}, 2, 50000, "success", nullptr, 2},
             Case{"one cat short", {}, 2, 49999, "failure", "cost", 1},
             Case{"the first tool is owned from the start", {}, 1, 0, "failure", "opened", 1},
             Case{"a tier may be skipped", {}, 3, 500000, "success", nullptr, 3},
             Case{"a skipped tier is locked", {3}, 2, 1e12, "failure", "locked", 3},
             Case{"owned beats locked", {2, 3}, 2, 1e12, "failure", "opened", 3},
             Case{"no such tier", {}, 7, 1e12, "failure", "locked", 1},
         }) {
        SCOPED_TRACE(c.what);
        ModelApp m;
        auto& model = m.get<stageModel>();
        // These purchases run before the Recorder exists, so their events stay out of the counts
        // below.
        for (int id : c.boughtBefore) model.buy(id, 1e12);
        const std::string before = m.file(stageModel::file);
        Recorder rec(model);
        model.buy(c.id, c.score);
        const Event e = rec.events.back(); // a copy: the recorder goes on growing
        EXPECT_EQ(e.name, "stage-buy");
        EXPECT_EQ(e.at("result"), c.result);
        // No reason at all on success.
        EXPECT_EQ(e.at("reason"), c.reason ? nlohmann::ordered_json(c.reason) : nlohmann::ordered_json());
        // This call dispatches stage-getBackground itself: it is the fourth name expected below,
        // after the three from buy.
        EXPECT_EQ(model.getBackground().id, c.currentAfter);
        if (std::string(c.result) == "success") {
            // The tool in use is told before the purchase, then the new one after it.
            EXPECT_EQ(rec.names(), std::vector<std::string>({"stage-getBackground", "stage-getBackground", "stage-buy",
                                                             "stage-getBackground"}));
            EXPECT_EQ(rec.events[1].at("stage").at("id"), c.id);
            EXPECT_EQ(e.at("cost"), e.at("stage").at("coin"));
            EXPECT_EQ(e.at("stages")[c.id - 1]["opened"], true);
            EXPECT_EQ(nlohmann::ordered_json::parse(m.file(stageModel::file))[c.id - 1]["opened"], true);
        } else {
            EXPECT_TRUE(m.file(stageModel::file) == before) << "the file changed";
        }
    }
}

TEST(StageModel, AScoreNotGivenIsTheScoreModels) {
    ModelApp m;
    auto& model = m.get<stageModel>();
    Recorder rec(model);
    auto& score = m.get<scoreModel>();
    // One short of the price of 50000. The same buy(2) succeeds once the stored score reaches it.
    score.set(49999);
    model.buy(2);
    EXPECT_EQ(rec.events.back().at("reason"), "cost");
    score.set(50000);
    model.buy(2);
    EXPECT_EQ(rec.events.back().at("result"), "success");
}

TEST(StageModel, EveryGetReadsTheFileAgain) {
    ModelApp m;
    auto& model = m.get<stageModel>();
    model.buy(2, 1e12);
    m.restart();
    auto& again = m.get<stageModel>();
    EXPECT_EQ(again.getBackground().id, 2);
    Recorder rec(again);
    auto list = nlohmann::ordered_json::parse(m.file(stageModel::file));
    // Index 3 is id 4. Ids 1, 2 and 4 are then opened, and the highest becomes the tool in use
    // although 3 was skipped.
    list[3]["opened"] = true;
    m.write(stageModel::file, list.dump());
    EXPECT_TRUE(again.get()[3].opened);
    ASSERT_EQ(rec.names().front(), "stage-get");
    EXPECT_EQ(rec.events.front().at("data").size(), 6u);
    EXPECT_EQ(again.getBackground().id, 4);
}

} // namespace
