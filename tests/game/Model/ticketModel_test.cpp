/*
 * Checks the count of bells and the fever that using one starts. The count lives in a small JSON
 * file that is compared after each kind of change, while the fever runs on game time, moved
 * forward by m.play in milliseconds. Events show the order inside use(): the count first, then the
 * spent count and the phase if there was a bell.
 */
#include "Model/ticketModel.h"
#include "model_app.h"

#include <gtest/gtest.h>

using Model::ticketModel;

namespace {

TEST(TicketModel, StartsWithNoBellAndSavesEveryChange) {
    ModelApp m;
    {
        // The inner block ends the life of the Recorder and the model reference before the
        // restart, after which the model is fetched anew.
        auto& model = m.get<ticketModel>();
        EXPECT_EQ(m.file(ticketModel::file), R"({"number":0})");
        Recorder rec(model);
        EXPECT_EQ(model.addNumber(), 1);
        EXPECT_EQ(m.file(ticketModel::file), R"({"number":1})");
        ASSERT_EQ(rec.names(), std::vector<std::string>({"ticket-getNum"}));
        EXPECT_EQ(rec.events[0].at("number"), 1);
        // Brings the count to 2 with no explicit save, so the 2 read after the restart shows that
        // the change itself wrote the file.
        model.addNumber();
    }
    m.restart();
    EXPECT_EQ(m.get<ticketModel>().getNumber(), 2);
    EXPECT_EQ(m.get<ticketModel>().reductionNumber(), 1);
    EXPECT_EQ(m.get<ticketModel>().reductionNumber(), 0);
    EXPECT_EQ(m.get<ticketModel>().reductionNumber(), 0); // never below 0
    EXPECT_EQ(m.file(ticketModel::file), R"({"number":0})");
}

TEST(TicketModel, UsingWithoutABellOnlyReportsIt) {
    ModelApp m;
    auto& model = m.get<ticketModel>();
    Recorder rec(model);
    model.use();
    ASSERT_EQ(rec.names(), std::vector<std::string>({"ticket-getNum", "ticket"}));
    // The count is told even when it is 0, ahead of the event that carries the refusal.
    EXPECT_EQ(rec.events[0].at("number"), 0);
    EXPECT_EQ(rec.events[1].at("phase"), "erroroccurred");
    EXPECT_EQ(rec.events[1].at("reason"), "not have.");
    EXPECT_FALSE(model.running());
}

TEST(TicketModel, ABellStartsAThirtySecondFever) {
    ModelApp m;
    auto& model = m.get<ticketModel>();
    model.addNumber();
    Recorder rec(model);
    model.use();
    EXPECT_EQ(m.file(ticketModel::file), R"({"number":0})"); // spent and saved at once
    ASSERT_EQ(rec.names(), std::vector<std::string>({"ticket-getNum", "ticket-getNum", "ticket"}));
    // The first count event comes before the bell is spent and the second after it, hence 1 and
    // then 0.
    EXPECT_EQ(rec.events[0].at("number"), 1);
    EXPECT_EQ(rec.events[1].at("number"), 0);
    EXPECT_EQ(rec.events[2].at("phase"), "started");
    EXPECT_EQ(rec.events[2].at("ticket"),
              (nlohmann::ordered_json{{"duration", 30000.0}, {"increment", 3.0}, {"tap", 10.0}}));
    rec.clear();
    m.play(29999);
    EXPECT_TRUE(rec.events.empty());
    // 30000 - 29999 leaves 1 ms. The tolerance allows for floating-point time.
    EXPECT_NEAR(model.remainingMs(), 1, 1e-6);
    m.play(1);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"ticket"}));
    EXPECT_EQ(rec.events[0].at("phase"), "finished");
    EXPECT_FALSE(model.running());
    model.finish(); // nothing runs: nothing to tell
    EXPECT_EQ(rec.events.size(), 1u);
}

TEST(TicketModel, ASecondFeverReplacesTheFirst) {
    ModelApp m;
    auto& model = m.get<ticketModel>();
    model.addNumber();
    model.addNumber();
    Recorder rec(model);
    model.use();
    m.play(10000);
    // At 10000 ms the first fever has 20000 ms left. The second one therefore ends at 40000 ms,
    // and an end event at 30000 ms would show up within the 29999 ms played below.
    model.use();
    rec.clear();
    m.play(29999);
    EXPECT_TRUE(rec.events.empty()); // the first fever's end does not cut the second short
    m.play(1);
    EXPECT_EQ(rec.names(), std::vector<std::string>({"ticket"}));
}

TEST(TicketModel, TheDescriptionSaysThirtySeconds) {
    ModelApp m;
    auto& model = m.get<ticketModel>();
    model.addNumber();
    Recorder rec(model);
    const auto& t = model.get();
    EXPECT_EQ(t.name, "フィーバー鈴");
    EXPECT_NE(t.detail.find("効果は30秒"), std::string::npos);
    // The text must not name one minute, since it has to agree with the duration of 30000 ms
    // checked next.
    EXPECT_EQ(t.detail.find("１分"), std::string::npos);
    EXPECT_EQ(t.duration, 30000);
    ASSERT_EQ(rec.names(), std::vector<std::string>({"ticket-get"}));
    EXPECT_EQ(rec.events[0].at("ticket").at("number"), 1);
    EXPECT_EQ(rec.events[0].at("ticket").at("detail"), t.detail);
}

} // namespace
