// The achievement list: the built-in 30 rows in their order with their kinds and thresholds,
// every row unopened, and a saved "result.json" taken in its place only when it is a list of
// records (anything else is kept aside and the built-in list is used).
#include "Model/resultData.h"
#include "Model/resultModel.h"

#include "Module/object.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// The rows are walked in one pass against a table of kinds, so the test fixes their order as well
// as their content.
TEST(Results, TheBuiltInListHoldsThirtyUnopenedRowsOfTheirKindsAndThresholds) {
    ModelApp m;
    const json& list = m.get<Model::resultData>().get();
    struct Kind {
        const char* type;
        std::vector<double> thresholds;
    };
    // The order of kinds is the order of the rows, and the threshold counts 3+3+2+3+4+4+3+3+5 add
    // up to the 30 asserted below. Thresholds need not rise within a kind: the idleItem rows start
    // at 50 and go on with 5.
    const std::vector<Kind> kinds = {{"yale", {50, 100, 200}},
                                     {"straightYale", {50, 100, 200}},
                                     {"stage", {3, 5}},
                                     {"idolScout", {5, 10, 15}},
                                     {"idolLevel", {1, 5, 10, 15}},
                                     {"idleItem", {50, 5, 10, 15}},
                                     {"goldYale", {50000, 500000, 500000000}},
                                     {"totalGold", {100000000, 1000000000000, 1e16}},
                                     {"result", {5, 10, 15, 20, 25}}};
    // Stops the test on another size, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(list.size(), 30u);
    size_t i = 0;
    std::vector<std::string> names;
    for (const auto& k : kinds)
        for (double threshold : k.thresholds) {
            SCOPED_TRACE(i + 1);
            const json& row = list[i++];
            std::vector<std::string> keys;
            for (const auto& [key, value] : row.items()) keys.push_back(key);
            // ordered_json keeps keys in the order they were inserted, so this compares their
            // order too, not just which ones exist.
            EXPECT_EQ(keys, (std::vector<std::string>{"name", "type", "score", "opened", "date"}));
            EXPECT_EQ(row["type"], k.type);
            EXPECT_EQ(row["score"].get<double>(), threshold);
            EXPECT_EQ(row["opened"], false);
            EXPECT_TRUE(row["date"].is_null());
            // An assert, since reading a name that is no string would throw on the next line.
            ASSERT_TRUE(row["name"].is_string());
            EXPECT_FALSE(row["name"].get<std::string>().empty());
            names.push_back(row["name"]);
        }
    // adjacent_find compares neighbours only; sorting first brings equal names next to each other.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two achievements read alike";
}

TEST(Results, EveryGetSendsTheListAndTheFileIsReadOnce) {
    ModelApp m;
    m.write(Model::resultModel::file, R"([{"name":"x","type":"yale","score":1,"opened":false,"date":null}])");
    auto& model = m.get<Model::resultModel>();
    int heard = 0;
    auto l = makeListener([&](Event& e) {
        if (e.name != "result-get") return;
        ++heard;
        // Runs inside each get(), so both calls must send the one row loaded first.
        EXPECT_EQ(e.at("data").size(), 1u);
    });
    model.addEventListener(l);
    EXPECT_EQ(model.get().size(), 1u);
    m.write(Model::resultModel::file, "[]"); // kept for the run: not read again
    EXPECT_EQ(model.get()[0]["name"], "x");
    EXPECT_EQ(heard, 2);
    model.removeEventListener(l);
}

TEST(Results, ASavedFileThatIsNoListOfRecordsGivesTheBuiltInList) {
    // In turn: a record without a list, a row lacking type and score, numbers for rows, text that
    // doesn't parse, and a name that isn't a string.
    for (const char* text :
         {R"({"name":"x"})", R"([{"name":"x"}])", R"([1,2])", "not json", R"([{"name":1,"type":"yale","score":1}])"}) {
        SCOPED_TRACE(text);
        ModelApp m;
        m.write(Model::resultModel::file, text);
        EXPECT_EQ(m.get<Model::resultModel>().get(), m.get<Model::resultData>().get());
        // Unlike the tutorial and review files, no default is written in its place: the name stays
        // free.
        EXPECT_FALSE(m.exists(Model::resultModel::file)) << "kept aside";
        EXPECT_EQ(m.filesStartingWith(std::string(Model::resultModel::file) + ".corrupt-").size(), 1u);
    }
}

} // namespace
