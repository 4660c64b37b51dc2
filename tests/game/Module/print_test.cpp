/*
 * Runs the debug printer inside a small app and compares the lines it emits, collected in t.lines,
 * character for character. A printed line is a file-and-line prefix followed by nine fields, each
 * led by its own tab, so the expected strings are padded with tabs for the fields left empty.
 * Tests that need the prefix capture one source_location and give it both to the printer and to
 * prefix(). The later tests cover tables written out over several lines, the debug setting and the
 * masking of private values. The collected lines pile up over calls, so loops clear them before
 * each case.
 */
#include "module_app.h"

#include <gtest/gtest.h>

#include <source_location>

namespace {

using json = nlohmann::ordered_json;

// Stands for n empty trailing fields: a line with two values ends in tabs(7), as 2 + 7 = 9. A
// negative n would turn into a huge size in the cast.
std::string tabs(int n) { return std::string(static_cast<size_t>(n), '\t'); }

TEST(DebugPrint, OneLineOfTenTabSeparatedFields) {
    ModuleApp t;
    // The + 1 points at the print call, so the two statements must stay on neighbouring lines.
    const int line = static_cast<int>(std::source_location::current().line()) + 1;
    t.app->print({"a", nullptr, 3});
    ASSERT_EQ(t.lines.size(), 1u);
    // The null gives an empty field, hence two tabs in a row before the 3. Three values and
    // tabs(6) make the nine fields.
    EXPECT_EQ(t.lines[0], "print_test.cpp:" + std::to_string(line) + ":\ta\t\t3" + tabs(6));
}

TEST(DebugPrint, FieldsAsTheGameWritesThem) {
    ModuleApp t;
    struct Case {
        const char* what;
        std::vector<Module::PrintValue> values;
        std::string fields; // after the prefix
    };
    // Whole doubles print without exponent or decimal point, and a table that is not the first
    // value is written compactly inside its field.
    const std::vector<Case> cases = {
        {"no values", {}, tabs(9)},
        {"a tenth value is dropped", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "\t1\t2\t3\t4\t5\t6\t7\t8\t9"},
        {"booleans and fractions", {true, false, 1.5}, "\ttrue\tfalse\t1.5" + tabs(6)},
        {"whole numbers in full", {1e15, 3.0}, "\t1000000000000000\t3" + tabs(7)},
        {"a null is an empty field", {json(nullptr), "x"}, "\t\tx" + tabs(7)},
        {"a table after the first value", {"t", json{{"a", 1}}}, "\tt\t{\"a\":1}" + tabs(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.lines.clear();
        const auto where = std::source_location::current();
        t.app->require<Module::print>().write(c.values, where);
        ASSERT_EQ(t.lines.size(), 1u);
        EXPECT_EQ(t.lines[0], Module::print::prefix(where) + c.fields);
    }
}

TEST(DebugPrint, PrefixIsTheFileNameWithoutFolders) {
    ModuleApp t;
    const auto where = std::source_location::current();
    EXPECT_EQ(Module::print::prefix(where), "print_test.cpp:" + std::to_string(where.line()) + ":");
}

TEST(DebugPrint, SilentUnlessTheDebugSettingIsOn) {
    // A missing setting and an explicit false must behave alike.
    for (json settings : {json::object(), json{{"debug", false}}}) {
        ModuleApp t(settings);
        EXPECT_FALSE(t.app->require<Module::print>().isDebug);
        t.app->print({"a", 1});
        // A table as first value takes the path that dumps it, so it is tried beside plain values
        // and a direct dump.
        t.app->print({json{{"score", 1}}});
        t.app->require<Module::print>().dump(json{{"score", 1}});
        EXPECT_TRUE(t.lines.empty());
    }
    ModuleApp on(json{{"debug", true}});
    EXPECT_TRUE(on.app->require<Module::print>().isDebug);
}

TEST(DebugPrint, DumpsATableInItsOwnOrder) {
    ModuleApp t;
    const auto where = std::source_location::current();
    t.app->require<Module::print>()(
        {json{{"score", 1}, {"sub", {{"a", 2}, {"deep", {{"b", "x"}}}}}, {"list", {7, 8}}}, "ignored"}, where);
    // With a table as first value the line itself has nine empty fields and the table follows,
    // while later values are dropped. Depth adds three spaces, list positions count from 1, and
    // keys keep insertion order: sorted, "list" would come before "score".
    const std::vector<std::string> expected = {
        Module::print::prefix(where) + tabs(9),
        "### score: 1",
        "### sub",
        "### {",
        "###    a: 2",
        "###    deep",
        "###    {",
        "###       b: x",
        "###    }",
        "### }",
        "### list",
        "### {",
        "###    1: 7",
        "###    2: 8",
        "### }",
    };
    EXPECT_EQ(t.lines, expected);
}

TEST(DebugPrint, DeepTablesAreCutNotFollowedForever) {
    ModuleApp t;
    json deep = json{{"leaf", 1}};
    // Written in full, each of the 200 wrappers would take three lines (key, opening and closing
    // brace) and the leaf one, 601 in all. Fewer than 200 lines therefore proves the cut, and the
    // last line must still be a closing brace.
    for (int i = 0; i < 200; ++i) deep = json{{"n", deep}};
    t.app->require<Module::print>().dump(deep);
    ASSERT_FALSE(t.lines.empty());
    EXPECT_LT(t.lines.size(), 200u);
    EXPECT_NE(t.lines.back().find("}"), std::string::npos);
}

TEST(DebugPrint, SecretsAreMaskedWhateverIsPrinted) {
    ModuleApp t(
        json{{"debug", true}, {"push_app_key", "K3Y-0f-push"}, {"analytics_key_ios", ""}, {"server_host", "h"}});
    struct Case {
        const char* what;
        std::vector<Module::PrintValue> values;
        std::string fields;
    };
    // Names are matched as whole words, so "fluid=" is not taken for "uid=". Separators, quotes
    // and spacing around a masked value stay as they were, and a name passed as one value masks
    // the value after it, with or without a colon.
    const std::vector<Case> cases = {
        {"a query string", {"url?uid=42&token=t0k&x=1"}, "\turl?uid=***&token=***&x=1" + tabs(8)},
        {"a JSON body",
         {R"({"uid":"42","token": "t0k","password":"pw","n":1})"},
         "\t" + std::string(R"({"uid":"***","token": "***","password":"***","n":1})") + tabs(8)},
        {"a name then its value", {"token", "t0k", "uid:", 42}, "\ttoken\t***\tuid:\t***" + tabs(5)},
        {"a table field",
         {"p", json{{"uid", 42}, {"name", "tama"}}},
         "\tp\t{\"uid\":\"***\",\"name\":\"tama\"}" + tabs(7)},
        {"a secret setting inside a text", {"key is K3Y-0f-push!"}, "\tkey is ***!" + tabs(8)},
        {"words that only look alike", {"fluid=3 tokens"}, "\tfluid=3 tokens" + tabs(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.lines.clear();
        const auto where = std::source_location::current();
        t.app->require<Module::print>().write(c.values, where);
        ASSERT_EQ(t.lines.size(), 1u);
        EXPECT_EQ(t.lines[0], Module::print::prefix(where) + c.fields);
    }

    t.lines.clear();
    // Fields are masked by key at any depth, whereas "note" is masked because its text equals the
    // push_app_key setting.
    t.app->require<Module::print>().dump(
        json{{"uid", "42"}, {"user", {{"token", "t0k"}, {"oauth_token", "o"}}}, {"note", "K3Y-0f-push"}});
    const std::vector<std::string> expected = {
        "### uid: ***", "### user", "### {", "###    token: ***", "###    oauth_token: ***", "### }", "### note: ***"};
    EXPECT_EQ(t.lines, expected);
}

TEST(DebugPrint, RunTimeSecretsJoinTheMask) {
    ModuleApp t;
    auto& p = t.app->require<Module::print>();
    // The shorter secret is added first on purpose: replaced in that order, "abcdef" would come
    // out as "***def".
    p.addSecret("abc");
    p.addSecret("abcdef"); // the longer one is masked whole
    t.app->print({"abcdef abc"});
    ASSERT_EQ(t.lines.size(), 1u);
    // Cutting at the first tab drops the prefix, which depends on where print was called.
    EXPECT_EQ(t.lines[0].substr(t.lines[0].find('\t')), "\t*** ***" + tabs(8));
}

TEST(DebugPrint, SerialiserWritesNestedTables) {
    EXPECT_EQ(Module::print::serialize(json("x")), "\"x\"");
    // Numbers are written as quoted strings, list positions start at 1, and the comma stands only
    // between entries. Secret keys are masked here too.
    EXPECT_EQ(Module::print::serialize(json{{"a", 1}, {"token", "t"}, {"l", {5}}}),
              "{\n  [\"a\"] = \"1\", \n  [\"token\"] = \"***\", \n  [\"l\"] =   {\n    [1] = \"5\"\n  }\n}");
}

} // namespace
