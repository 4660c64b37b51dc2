/*
 * Checks the string helpers against tables of inputs and results, and the random text source both
 * with scripted draws and with its real entropy. The helpers are free functions and need no App,
 * while the random tests take the mrutil module from a ModuleApp built anew for each test.
 * Replacing the generator with a counter turns random() into a listing of the character class,
 * which makes its order and its limits checkable. Passing a null generator brings the real source
 * back.
 */
#include "Module/mrutil.h"

#include "module_app.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Mrutil, BasenameKeepsTheFileName) {
    struct Case {
        const char* path;
        const char* name;
    };
    // One trailing ".dds" is dropped after the folders are cut, so "tex/cat.png.dds" gives
    // "cat.png". In "a.dds.png" it is not at the end and stays. A path that ends in a slash has an
    // empty name.
    for (auto [path, name] : {Case{"images/review.jpg", "review.jpg"},
                              {"tex/cat.png.dds", "cat.png"},
                              {"review.jpg", "review.jpg"},
                              {"images/", ""},
                              {"", ""},
                              {"http://example.test/a/b/icon.png", "icon.png"},
                              {"a.dds.png", "a.dds.png"}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Module::basename(path), name);
    }
}

TEST(Mrutil, StartsWithComparesTheFirstBytes) {
    struct Case {
        const char* text;
        const char* prefix;
        bool result;
    };
    // An empty prefix matches any text, the empty one included, and a text shorter than the prefix
    // does not match.
    for (auto [text, prefix, result] : {Case{"local://cat.png", "local://", true},
                                        {"http://x", "local://", false},
                                        {"anything", "", true},
                                        {"", "", true},
                                        {"loc", "local://", false},
                                        {"ねこ", "ね", true}}) {
        SCOPED_TRACE(std::string(text) + " / " + prefix);
        EXPECT_EQ(Module::startsWith(text, prefix), result);
    }
}

TEST(Mrutil, GetPathGivesTheLeadingFolders) {
    struct Case {
        const char* path;
        const char* sep;
        std::optional<std::string> result;
    };
    // The result runs through the last separator and includes it, whatever the separator's length:
    // "a::b::c" gives "a::b::". No separator in the path, or an empty one, gives nullopt and not
    // an empty string.
    for (const auto& [path, sep, result] : {Case{"a/b/c.png", "/", "a/b/"},
                                            {"c.png", "/", std::nullopt},
                                            {"a/", "/", "a/"},
                                            {"a\\b\\c", "\\", "a\\b\\"},
                                            {"a::b::c", "::", "a::b::"},
                                            {"abc", "", std::nullopt}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Module::getPath(path, sep), result);
    }
}

TEST(Mrutil, MyTostringWritesOneLevel) {
    using json = nlohmann::ordered_json;
    // ordered_json keeps insertion order, so the keys come out as written here. Array entries are
    // numbered from 1, and texts carry no quotes.
    EXPECT_EQ(Module::my_tostring(json{{"id", 3}, {"name", "tama"}, {"ok", true}}), "{id=3,name=tama,ok=true}");
    EXPECT_EQ(Module::my_tostring(json{"a", 2.5}), "{1=a,2=2.5}");
    EXPECT_EQ(Module::my_tostring(json::object()), "{}");
    EXPECT_EQ(Module::my_tostring(json(12)), "12");
    EXPECT_EQ(Module::my_tostring(json("x")), "x");
    EXPECT_EQ(Module::my_tostring(json(nullptr)), "nil");
}

struct Random : ::testing::Test {
    ModuleApp t;
    // A reference into the App that t owns, so t must stay declared before it.
    Module::mrutil& m = t.app->require<Module::mrutil>();
};

TEST_F(Random, ClassesListTheirBytesInAscendingOrder) {
    uint64_t next = 0;
    // The lambda holds next by reference, so setting next to 0 starts the listing again at the
    // first character.
    m.setGenerator([&] { return next++; }); // index 0, 1, 2, …: the class list itself
    struct Case {
        const char* cls;
        int n;
        std::string text;
    };
    // Order follows byte values, not the order in the class: "%l%d" names letters first, yet
    // digits lead. "^%w%c" removes alphanumerics and control characters, which leaves the space as
    // the first byte.
    for (const auto& [cls, n, text] : {Case{"%l%d", 36, "0123456789abcdefghijklmnopqrstuvwxyz"},
                                       {"a-f", 6, "abcdef"},
                                       {"%x", 22, "0123456789ABCDEFabcdef"},
                                       {"^%w%c", 5, " !\"#$"},
                                       {"%.%-", 2, "-."},
                                       {"%u", 3, "ABC"}}) {
        SCOPED_TRACE(cls);
        next = 0;
        EXPECT_EQ(m.random(n, cls), text);
    }
    next = 0;
    const std::string all = m.random(256);
    ASSERT_EQ(all.size(), 256u);
    // Without a class every byte value is a candidate, zero included. The cast matters where char
    // is signed: byte 200 would otherwise compare as -56.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(static_cast<unsigned char>(all[static_cast<size_t>(c)]), c);
}

TEST_F(Random, CountsAndEmptyClasses) {
    EXPECT_EQ(m.random(0, "%l%d"), "");
    EXPECT_EQ(m.random(-3, "%l%d"), "");
    // An empty class yields an empty text, while a class that is written but matches no byte
    // throws.
    EXPECT_EQ(m.random(7, ""), "");
    EXPECT_THROW(m.random(7, "z-a"), std::logic_error); // matches nothing
}

TEST_F(Random, SessionIdsFromOsEntropy) {
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        std::string id = m.random(7, "%l%d");
        ASSERT_EQ(id.size(), 7u);
        for (char c : id) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u); // 36^7 ids: a repeat here means the source isn't random
    // Nothing seeds it: a second game draws different ids.
    ModuleApp other;
    EXPECT_NE(other.app->require<Module::mrutil>().random(20, "%l%d"), m.random(20, "%l%d"));
}

TEST_F(Random, DrawsAreUniformOverTheClass) {
    // A generator that hits the rejection band first must not bias towards low indexes.
    std::vector<uint64_t> script = {UINT64_MAX, UINT64_MAX - 1, 40};
    size_t at = 0;
    m.setGenerator([&] { return script[at++ % script.size()]; });
    EXPECT_EQ(m.random(1, "%l%d"), "4"); // 40 % 36 = 4 after two rejected draws
    // Null restores the default source. The scripted lambda refers to locals of this test and must
    // not be called after they are gone.
    m.setGenerator(nullptr);
    EXPECT_EQ(m.random(7, "%d").size(), 7u);
}

} // namespace
