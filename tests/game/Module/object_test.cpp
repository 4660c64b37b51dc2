/*
 * Checks how Module::object keeps and calls its listeners, and how an Event's fields are read as
 * numbers or texts. The dispatcher tests let each listener add its letter to a string, so one
 * comparison shows who was called, how often and in what order. Lists that change during a
 * dispatch and dispatches inside a dispatch are covered the same way. The field test runs one
 * table through both the Event methods and the lua functions, which must agree.
 */
#include "Module/object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Listeners made here hold a pointer to the recorder, so it must stay in place while they can be
// called. The letter is written before extra runs, so a listener that removes itself is still
// counted.
struct Recorder {
    std::string calls;
    Listener make(char name, std::function<void(Event&)> extra = nullptr) {
        return makeListener([this, name, extra](Event& e) {
            calls.push_back(name);
            if (extra) extra(e);
        });
    }
};

TEST(Dispatcher, RegistersOnceAndCallsInOrder) {
    Module::object o;
    Recorder r;
    auto a = r.make('A'), b = r.make('B'), c = r.make('C');
    EXPECT_EQ(o.addEventListener(a), 1);
    EXPECT_EQ(o.addEventListener(a), -1);
    o.addEventListener(b);
    o.addEventListener(c);
    o.dispatchEvent(Event("x"));
    EXPECT_EQ(r.calls, "ABC");
    EXPECT_THROW(o.addEventListener(nullptr), std::logic_error);
    // This block checks only the message and would pass if nothing were thrown; the EXPECT_THROW
    // above demands the exception.
    try {
        o.addEventListener(nullptr);
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), "ERROR : not found listener!"); }
}

// A removal must not shift the walk past a neighbour: if A leaves slot 0 and B moves into it,
// stepping on to slot 1 would give AC instead of ABC. A listener removed before its turn isn't
// called, and one added during the walk is called in that same dispatch.
TEST(Dispatcher, NoRegisteredListenerIsSkippedWhileTheListChanges) {
    struct Case {
        const char* what;
        std::string first, second;
    };
    // Each case: what A does during the first dispatch, the calls of that dispatch, of the next.
    for (auto [what, first, second] :
         {Case{"A removes itself", "ABC", "BC"}, Case{"A removes C", "AB", "AB"}, Case{"B removes A", "ABC", "BC"},
          Case{"A adds D", "ABCD", "ABCD"}, Case{"A removes B", "AC", "AC"}}) {
        SCOPED_TRACE(what);
        Module::object o;
        Recorder r;
        // Declared before the lambdas, which capture them by reference and read them only when
        // called, after all are assigned.
        Listener a, b, c, d = r.make('D');
        std::string w = what;
        bool once = false;
        a = r.make('A', [&](Event&) {
            if (once) return;
            once = true;
            if (w == "A removes itself") o.removeEventListener(a);
            if (w == "A removes C") o.removeEventListener(c);
            if (w == "A adds D") o.addEventListener(d);
            if (w == "A removes B") o.removeEventListener(b);
        });
        b = r.make('B', [&](Event&) {
            if (w == "B removes A") o.removeEventListener(a);
        });
        c = r.make('C');
        o.addEventListener(a);
        o.addEventListener(b);
        o.addEventListener(c);
        o.dispatchEvent(Event("x"));
        EXPECT_EQ(r.calls, first);
        r.calls.clear();
        o.dispatchEvent(Event("x"));
        EXPECT_EQ(r.calls, second);
    }
}

// A's inner dispatch reaches A and B before B gets the outer event. The test on the name keeps A
// from dispatching without end. B sees the field A set because both receive the same Event by
// reference.
TEST(Dispatcher, NestedDispatchWalksTheWholeListFirstAndEventsAreShared) {
    Module::object o;
    std::string calls;
    auto a = makeListener([&](Event& e) {
        calls += "A" + e.name;
        if (e.name == "outer") {
            e["seen"] = 1;
            o.dispatchEvent(Event("inner"));
        }
    });
    auto b = makeListener([&](Event& e) {
        calls += "B" + e.name;
        if (e.name == "outer") { EXPECT_EQ(e["seen"], 1); }
    });
    o.addEventListener(a);
    o.addEventListener(b);
    o.dispatchEvent(Event("outer"));
    EXPECT_EQ(calls, "AouterAinnerBinnerBouter");
    o.removeEventListener(b);
    o.removeEventListener(b); // twice is harmless
    o.removeEventListener(makeListener([](Event&) {}));
    EXPECT_EQ(o.listnersTable.size(), 1u);
}

// Every listener reads fields by one rule: numbers and numeric texts are numbers, everything else
// the fallback; texts bare, numbers as the game prints them, absent or null "".
TEST(EventFields, OneRuleForNumbersAndTexts) {
    struct Row {
        const char* value; // the field as JSON; nullptr: no field at all
        double number;     // number("k", -1)
        const char* text;  // text("k")
    };
    // The fallback -1 is no row's real value, so it can't pass for a number that was read. A text
    // must be numeric as a whole: " 7 " and "0x10" count, "12abc" doesn't give 12. text keeps the
    // spaces that number ignores.
    const Row rows[] = {
        {nullptr, -1, ""},
        {"null", -1, ""},
        {"3", 3, "3"},
        {"2.5", 2.5, "2.5"},
        {"-0.1", -0.1, "-0.1"},
        {"1e20", 1e20, "1e+20"},
        {"\"42\"", 42, "42"},
        {"\" 7 \"", 7, " 7 "},
        {"\"0x10\"", 16, "0x10"},
        {"\"success\"", -1, "success"},
        {"\"\"", -1, ""},
        {"\"12abc\"", -1, "12abc"},
        {"true", -1, "true"},
        {"false", -1, "false"},
        {"[1]", -1, "[1]"},
        {"{\"a\":1}", -1, "{\"a\":1}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(absent)");
        Event e("x");
        if (row.value) e["k"] = nlohmann::ordered_json::parse(row.value);
        EXPECT_EQ(e.number("k", -1), row.number);
        EXPECT_EQ(e.text("k"), row.text);
        EXPECT_EQ(lua::numberAt(e.fields, "k", -1), row.number); // the same rule for nested records
        EXPECT_EQ(lua::textAt(e.fields, "k"), row.text);
    }
    EXPECT_EQ(Event("x").number("k"), 0);                                    // the usual fallback
    EXPECT_EQ(lua::numberAt(nlohmann::ordered_json::array({1}), "k", 5), 5); // not a record
    // The value is itself the text "k", which must not be taken for a field of that name.
    EXPECT_EQ(lua::textAt(nlohmann::ordered_json("k"), "k"), "");
}

} // namespace
