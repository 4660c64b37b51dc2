/*
 * Exercises the event dispatcher of Module::object: registration, removal, and the order of calls
 * while listeners change the list or dispatch again. The listeners append to a shared string, so
 * one comparison checks both who was called and in which order. They hold references to locals of
 * the test, so those locals must outlive each dispatch.
 */
#include "Module/object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// The listeners from make keep a pointer to this Recorder, so it must neither move nor die before
// the last dispatch that reaches them.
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
    // A second registration answers -1 and adds no call, so "ABC" below holds a single A.
    EXPECT_EQ(o.addEventListener(a), -1);
    o.addEventListener(b);
    o.addEventListener(c);
    o.dispatchEvent(Event("x"));
    EXPECT_EQ(r.calls, "ABC");
    EXPECT_THROW(o.addEventListener(nullptr), std::logic_error);
    try {
        o.addEventListener(nullptr);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ERROR : not found listener!");
    }
}

TEST(Dispatcher, NoRegisteredListenerIsSkippedWhileTheListChanges) {
    struct Case {
        const char* what;
        std::string first, second;
    };
    // Each case: what A does during the first dispatch, the calls of that dispatch, of the next.
    for (auto [what, first, second] : {Case{"A removes itself", "ABC", "BC"},
                                       Case{"A removes C", "AB", "AB"},
                                       Case{"B removes A", "ABC", "BC"},
                                       Case{"A adds D", "ABCD", "ABCD"},
                                       Case{"A removes B", "AC", "AC"}}) {
        SCOPED_TRACE(what);
        Module::object o;
        Recorder r;
        Listener a, b, c, d = r.make('D');
        std::string w = what;
        // Limits A's change to the first dispatch; the second then shows the list as that change
        // left it.
        bool once = false;
        // Captures by reference because a, b and c get their values only after this lambda is
        // made; it reads them during the dispatch.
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
        // When A removes itself, B moves up into A's place during the walk and must still be
        // called: ABC, then BC. When A removes C, C has not had its turn and drops out at once:
        // AB. An added D is reached within the same dispatch.
        o.dispatchEvent(Event("x"));
        EXPECT_EQ(r.calls, first);
        r.calls.clear();
        o.dispatchEvent(Event("x"));
        EXPECT_EQ(r.calls, second);
    }
}

TEST(Dispatcher, NestedDispatchWalksTheWholeListFirstAndEventsAreShared) {
    Module::object o;
    std::string calls;
    auto a = makeListener([&](Event& e) {
        calls += "A" + e.name;
        if (e.name == "outer") {
            e["seen"] = 1;
            // Dispatching from inside A runs the inner walk to its end before the outer one
            // reaches B, so Binner comes before Bouter.
            o.dispatchEvent(Event("inner"));
        }
    });
    auto b = makeListener([&](Event& e) {
        calls += "B" + e.name;
        if (e.name == "outer") {
            // Listeners get the same Event object, so B reads the field that A wrote.
            EXPECT_EQ(e["seen"], 1);
        }
    });
    o.addEventListener(a);
    o.addEventListener(b);
    o.dispatchEvent(Event("outer"));
    EXPECT_EQ(calls, "AouterAinnerBinnerBouter");
    o.removeEventListener(b);
    o.removeEventListener(b); // twice is harmless
    // Removing a listener that was not registered leaves the table alone: only a remains.
    o.removeEventListener(makeListener([](Event&) {}));
    EXPECT_EQ(o.listnersTable.size(), 1u);
}

} // namespace
