/*
 * Checks that `engine::parseJson` hands back a discarded value for text that is broken or nested
 * deeper than its bound, 64 levels unless the caller gives another.
 */
#include "engine/data/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonDoor, RefusesValuesNestedPastTheBound) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {nested(64), true},
        {nested(65), false},
        {nested(60000), false},                                // the 120 KB reply that crashed
        {R"({"a":)" + nested(70) + "}", false},                // objects count as levels too
        {R"({"s":")" + std::string(200, '[') + R"("})", true}, // brackets in strings don't
        {R"({"s":"\"[[[[\"","t":[1,2]})", true},               // nor behind escaped quotes
        {"{\"a\":1", false},                                   // shallow but broken
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because one of the texts is 120,000 long.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(!engine::parseJson(c.text).is_discarded(), c.ok);
    }
}

TEST(JsonDoor, ParsesOrdinaryValuesOfBothKinds) {
    auto ordered = engine::parseJson(R"({"z":1,"a":[true,null,"x"]})");
    ASSERT_TRUE(ordered.is_object());
    // The default type keeps keys in the order of the text. Plain nlohmann::json sorts them and
    // would give "a" first.
    EXPECT_EQ(ordered.begin().key(), "z");
    auto plain = engine::parseJson<nlohmann::json>("[1.5]", 1);
    ASSERT_TRUE(plain.is_array());
    // With a bound of 1 the single array above passes, and one array inside another is a level too
    // many.
    EXPECT_TRUE(engine::parseJson<nlohmann::json>("[[1]]", 1).is_discarded());
}

} // namespace
