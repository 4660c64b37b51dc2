// The promoted-app offer against the stand-in server (what is asked, what is kept of each kind
// of answer) and the visit list on real files (first visit pays, later visits and visits of an
// app recorded in an earlier run do not, a link that is not a web address never opens).
#include "Model/reward.h"
#include "Model/store_model.h"

#include "Module/object.h"
#include "engine/Engine.h"
#include "model_app.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gameserver::Script;
using json = nlohmann::ordered_json;

// Uses TestApp directly because ModelApp switches the server off, and these tests need its
// answers.
struct Offer : ::testing::Test {
    testsupport::TestApp t;
    Model::store_model& offers() { return t.app().require<Model::store_model>(); }
    // Asks once and plays frames until the stand-in has answered and the answer was taken.
    void ask() {
        // Counting from the current number lets one test ask several times.
        const size_t before = t.server().count("store/reward.php");
        offers().getReward();
        // The count rises once the request has reached the server, which can be before the game
        // has its answer; the extra frames afterwards let it arrive. A failed ASSERT here leaves
        // ask() only, and the calling test runs on.
        ASSERT_TRUE(t.pumpUntil([&] { return t.server().count("store/reward.php") == before + 1; }, 600));
        t.frames(5);
    }
};

TEST_F(Offer, AsksWithTheProfileAndThePlatformAndLeavesOutWhatIsNotKnownYet) {
    t.app().g.platform = "iPhone OS";
    ask();
    auto first = t.server().requests("store/reward.php").back();
    EXPECT_EQ(first.method, "POST");
    EXPECT_TRUE(first.multipart);
    // The whole map is compared, so an empty token or uid sent along would fail just as a wrong
    // one does.
    EXPECT_EQ(first.fields, (std::map<std::string, std::string>{{"platform", "iPhone OS"}})) << "no profile yet";

    // The profile's id is sent under the name uid; the token keeps its name.
    t.app().g.userInfoData = {{"id", "u42"}, {"token", "t-secret"}};
    ask();
    auto second = t.server().requests("store/reward.php").back();
    EXPECT_EQ(second.fields,
              (std::map<std::string, std::string>{{"platform", "iPhone OS"}, {"token", "t-secret"}, {"uid", "u42"}}));
    // The stand-in's own offer is kept as it came.
    ASSERT_TRUE(offers().hasReward());
    EXPECT_EQ(offers().reward["id"], 1);
    EXPECT_EQ(offers().reward["name"], "にゃんこパズル");
    EXPECT_EQ(offers().reward["url"], t.server().url("store.php?app=1"));
}

TEST_F(Offer, EachKindOfAnswerReplacesKeepsOrDropsTheOffer) {
    const json app5 = {{"id", 5}, {"url", "https://example.test/5"}, {"image", ""}, {"name", "A"}, {"price", 120}};
    struct Case {
        const char* answer;
        bool offerAfter; // starting from app5 held
        const char* why;
    };
    // An answer that is a JSON object decides the matter, and without a filled reward it removes
    // the offer. Anything else counts as no answer and leaves the held offer alone.
    for (auto [answer, offerAfter, why] : {Case{R"({"reward":{"id":"7","name":"B"}})", true, "a new offer"},
                                           {R"({"reward":null})", false, "a null offer"},
                                           {R"({"reward":{}})", false, "an empty offer"},
                                           {R"({"result":true})", false, "an answer without one"},
                                           {R"([1,2])", true, "not an object: kept as it was"},
                                           {"<html>busy</html>", true, "not JSON: kept as it was"}}) {
        SCOPED_TRACE(why);
        // Set again for each row, since a row that drops the offer would leave the next one
        // nothing to keep.
        offers().reward = app5;
        t.server().script("store/reward.php", Script::reply(200, answer));
        ask();
        EXPECT_EQ(offers().hasReward(), offerAfter);
    }
    offers().reward = app5;
    // hasReward() cannot tell a new offer from the old one, so the replacement is checked here by
    // handing the answer straight to the model. The id stays the text "7" and is not turned into a
    // number.
    offers().onAnswer(R"({"reward":{"id":"7","name":"B"}})");
    EXPECT_EQ(offers().reward["id"], "7");
}

struct Visits : ::testing::Test {
    ModelApp m;
    // Looked up at each call, so after a restart it yields the new App's model.
    Model::reward& visits() { return m.get<Model::reward>(); }
    std::vector<std::string> results;
    Listener heard = makeListener([this](Event& e) {
        if (e.name == "reward") results.push_back(e.at("result").get<std::string>());
    });
    void SetUp() override { visits().addEventListener(heard); }
    // The listener writes into this fixture, so it is taken off before the fixture's members are
    // destroyed.
    void TearDown() override { visits().removeEventListener(heard); }
    json saved() const { return json::parse(m.file(Model::reward::file)); }
};

TEST_F(Visits, TheFirstVisitOfAnAppPaysAndEveryLaterOneIsRecordedWithoutPay) {
    EXPECT_FALSE(m.exists(Model::reward::file));
    const json app = {{"id", 1}, {"url", "https://example.test/app1"}};
    visits().appGet(app);
    EXPECT_EQ(saved(), json::parse(R"([{"id":1}])")) << "created with the first visit";
    // The same app again: it pays nothing, yet the visit is added to the file and the link opens
    // once more.
    visits().appGet(app);
    // The number 1 and the text "1" are two apps.
    visits().appGet({{"id", "1"}, {"url", "https://example.test/app1"}});
    EXPECT_EQ(results, (std::vector<std::string>{"success", "fail", "success"}));
    EXPECT_EQ(saved(), json::parse(R"([{"id":1},{"id":1},{"id":"1"}])"));
    EXPECT_EQ(m.app->engine().native.openedURLs(),
              (std::vector<std::string>{"https://example.test/app1", "https://example.test/app1",
                                        "https://example.test/app1"}));
}

TEST_F(Visits, AnAppVisitedInAnEarlierRunPaysNothing) {
    m.write(Model::reward::file, R"([{"id":9},{"id":3}])");
    m.restart();
    // SetUp added the listener to the model of the App that restart() has replaced, so the new
    // model needs it again.
    visits().addEventListener(heard);
    visits().appGet({{"id", 3}, {"url", "http://example.test/3"}});
    EXPECT_EQ(results, (std::vector<std::string>{"fail"}));
    // Two entries from the earlier run plus this unpaid visit.
    EXPECT_EQ(saved().size(), 3u);
}

TEST_F(Visits, TheFileIsReadAgainAtEveryVisit) {
    visits().appGet({{"id", 4}, {"url", "http://example.test/4"}});
    // Had the model relied on a list held in memory, the second visit would answer "fail".
    m.write(Model::reward::file, "[]"); // emptied behind the game's back
    visits().appGet({{"id", 4}, {"url", "http://example.test/4"}});
    EXPECT_EQ(results, (std::vector<std::string>{"success", "success"}));
}

TEST_F(Visits, AFileThatHoldsNoListIsKeptAsideAndCountsAsEmpty) {
    // The first text is valid JSON but an object, the second is no JSON at all; both take the same
    // path. The unusable file stays under a name with ".corrupt-" added, and a new list starts
    // with this visit.
    for (const char* text : {R"({"id":1})", "not json"}) {
        SCOPED_TRACE(text);
        results.clear();
        m.write(Model::reward::file, text);
        visits().appGet({{"id", 1}, {"url", "https://example.test/1"}});
        EXPECT_EQ(results, (std::vector<std::string>{"success"}));
        EXPECT_EQ(saved(), json::parse(R"([{"id":1}])"));
        EXPECT_FALSE(m.filesStartingWith(std::string(Model::reward::file) + ".corrupt-").empty());
    }
}

TEST_F(Visits, ALinkThatIsNoWebAddressNeverOpensYetTheVisitCounts) {
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "mikedama://reward", "", "data:text/html,x"}) {
        SCOPED_TRACE(url);
        // The link doubles as the id, which makes each round a different app and so a first visit
        // that pays. With one shared id, every round after the first would answer "fail".
        visits().appGet({{"id", url}, {"url", url}});
    }
    visits().appGet({{"id", 0}}); // no link at all
    EXPECT_TRUE(m.app->engine().native.openedURLs().empty());
    // Five links from the loop and the visit without one make six, each paid and recorded although
    // nothing was opened.
    EXPECT_EQ(results, std::vector<std::string>(6, "success"));
    EXPECT_EQ(saved().size(), 6u);
}

} // namespace
