// Local notifications: planned some seconds ahead and kept on record across launches; one due
// while the game runs is told to the game once, one due while it is away or closed is not.
#include "Model/scoreModel.h"
#include "Plugin/notification/localNotification.h"
#include "engine/Engine.h"
#include "platform/LocalNotifications.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using Plugin::localNotification;

namespace {

// The wall clock starts at a fixed whole second, so due times can be compared exactly: a delay of
// 7200 gives 1700007200. The same number ends up in the name of a record that is set aside.
constexpr double T0 = 1700000000;

testsupport::TestAppOptions offline() {
    testsupport::TestAppOptions o;
    o.server = false;
    o.wallStart = T0;
    return o;
}

// Every "localNotification" the game is told of.
struct Told {
    std::vector<Event> events;
    Listener listener = makeListener([this](Event& e) {
        if (e.name == "localNotification") events.push_back(e);
    });
    // Kept for the destructor, which takes the listener off again while events still exists. The
    // listener captures this, so a Told must not be copied, and it has to end before the app that
    // owns its source does.
    localNotification* source;
    explicit Told(localNotification& n) : source(&n) { n.addEventListener(listener); }
    ~Told() { source->removeEventListener(listener); }
    // The texts in the order they were told. One comparison thus checks order, number and repeats
    // together.
    std::vector<std::string> alerts() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.at("alert"));
        return out;
    }
};

// The record lies under the documents folder, which outlasts a relaunch. That is what carries
// plans from one launch to the next.
std::filesystem::path record(testsupport::TestApp& t) {
    return t.documents() / ".platform" / "local_notifications.json";
}

TEST(LocalNotifications, APlannedNotificationIsOnRecordForTheNextLaunch) {
    testsupport::TestApp t(offline());
    auto id = t.app().require<localNotification>().schedule(7200, {{"alert", "二時間後"}, {"kind", "visit"}});
    // The record is there straight after schedule(), with no frame run and no shutdown. A game
    // that is killed right after planning loses nothing.
    ASSERT_TRUE(std::filesystem::exists(record(t)));
    t.relaunch();
    // The plugin is asked for again after the relaunch, because a reference taken from the app
    // before it belongs to the launch that ended.
    const auto& planned = t.app().require<localNotification>().service().planned();
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].id, id);
    EXPECT_EQ(planned[0].text, "二時間後");
    EXPECT_EQ(planned[0].fireAt, T0 + 7200);
    EXPECT_EQ(planned[0].payload["kind"], "visit");
    // Ids go on from the record: a new one never takes an old one's id.
    EXPECT_GT(t.app().require<localNotification>().schedule(10, {{"alert", "x"}}), id);
}

TEST(LocalNotifications, OneDueWhileTheGameRunsIsToldOnceEarliestFirst) {
    testsupport::TestApp t(offline());
    auto& n = t.app().require<localNotification>();
    Told told(n);
    // The later one is planned first on purpose, so the order of telling can come from the due
    // times alone.
    const auto later = n.schedule(60, {{"alert", "後"}});
    const auto sooner = n.schedule(30, {{"alert", "先"}, {"n", 1}});
    // Delays are in seconds while the engine advances in milliseconds: 29000 is one second short
    // of the sooner one, and the next 1000 reach it exactly.
    t.engine().advance(29000);
    EXPECT_TRUE(told.events.empty());
    t.engine().advance(1000);
    ASSERT_EQ(told.alerts(), std::vector<std::string>{"先"});
    EXPECT_EQ(told.events[0].at("id"), sooner);
    EXPECT_EQ(told.events[0].at("payload")["n"], 1);
    // This brings the time to 90 s, past both. The sooner one does not appear a second time,
    // because telling it moved it from the planned ones to the shown ones.
    t.engine().advance(60000);
    EXPECT_EQ(told.alerts(), (std::vector<std::string>{"先", "後"}));
    EXPECT_EQ(told.events[1].at("id"), later);
    EXPECT_TRUE(n.service().planned().empty());
    ASSERT_EQ(n.service().shown().size(), 2u);
    EXPECT_EQ(n.service().shown()[0].shown, "foreground");
}

TEST(LocalNotifications, OneDueWhileAwayWasTheSystemsToShow) {
    testsupport::TestApp t(offline());
    auto& n = t.app().require<localNotification>();
    Told told(n);
    n.schedule(60, {{"alert", "留守中"}});
    n.schedule(600, {{"alert", "戻った後"}});
    t.engine().advance(1000);
    t.engine().suspend();
    // Only the wall clock moves here, with no frame run, as when the device goes on while the game
    // is suspended. The time is now 1 + 120 = 121 s, past the first notification at 60 and well
    // before the second at 600.
    t.engine().clock.advanceWall(120);
    t.engine().resume();
    t.engine().advance(1000);
    EXPECT_TRUE(told.events.empty());
    ASSERT_EQ(n.service().shown().size(), 1u);
    EXPECT_EQ(n.service().shown()[0].text, "留守中");
    // "away" records that the system had to show it. It still leaves the planned ones, so it
    // cannot be told late.
    EXPECT_EQ(n.service().shown()[0].shown, "away");
    t.engine().advance(600000);
    EXPECT_EQ(told.alerts(), std::vector<std::string>{"戻った後"}); // the game is back in front
}

TEST(LocalNotifications, OneDueWhileTheGameWasClosedIsNotToldAtTheNextStart) {
    testsupport::TestApp t(offline());
    t.app().require<localNotification>().schedule(60, {{"alert", "閉じている間"}});
    t.relaunch();
    // The clock is moved before the plugin is first asked for in this launch. The plugin therefore
    // finds an entry whose time, 60 s, passed long ago, and has to file it as "away" instead of
    // telling it.
    t.engine().clock.advanceWall(3600); // the next launch, an hour later
    auto& n = t.app().require<localNotification>();
    Told told(n);
    t.engine().advance(1000);
    EXPECT_TRUE(told.events.empty());
    EXPECT_TRUE(n.service().planned().empty());
    ASSERT_EQ(n.service().shown().size(), 1u);
    EXPECT_EQ(n.service().shown()[0].shown, "away");
}

TEST(LocalNotifications, CancelledOnesAreNeverTold) {
    testsupport::TestApp t(offline());
    {
        // This block ends before the relaunch, so Told takes its listener off while the app it
        // came from still exists.
        auto& n = t.app().require<localNotification>();
        Told told(n);
        const auto a = n.schedule(10, {{"alert", "a"}});
        n.schedule(20, {{"alert", "b"}});
        n.schedule(30, {{"alert", "c"}});
        // cancel() answers whether something was still planned under that id, so the result is
        // information and not an error.
        EXPECT_TRUE(n.cancel(a));
        EXPECT_FALSE(n.cancel(a));      // twice is harmless
        EXPECT_FALSE(n.cancel(123456)); // so is an id never given
        // At 25 s the first would have been due at 10 but is cancelled, the second was told at 20,
        // and the third waits for 30 until cancelAll() removes it.
        t.engine().advance(25000);
        EXPECT_EQ(told.alerts(), std::vector<std::string>{"b"});
        n.cancelAll();
        t.engine().advance(60000);
        EXPECT_EQ(told.alerts(), std::vector<std::string>{"b"});
    }
    t.relaunch();
    // Cancelling has to reach the record as well; otherwise the entries would come back with the
    // next launch.
    EXPECT_TRUE(t.app().require<localNotification>().service().planned().empty());
}

TEST(LocalNotifications, ATextCutInTheMiddleOfACharacterIsStillOnRecord) {
    testsupport::TestApp t(offline());
    auto& n = t.app().require<localNotification>();
    // "猫" cut after two of its three bytes, in the text and in the payload.
    const std::string cut = std::string("猫").substr(0, 2) + "が来た";
    {
        // The record is written as the batch ends, from its destructor.
        const auto held = n.service().batch();
        // nlohmann's dump() throws on broken UTF-8 unless it is told to replace it. Here the
        // writing happens in a destructor, where an escaping exception would end the program, so
        // the replacement is needed for more than looks.
        n.schedule(600, {{"alert", cut}, {"kind", cut}});
        n.schedule(1200, {{"alert", "次"}});
    }
    ASSERT_TRUE(std::filesystem::exists(record(t)));
    t.relaunch();
    const auto& planned = t.app().require<localNotification>().service().planned();
    ASSERT_EQ(planned.size(), 2u);
    // The broken bytes read back as U+FFFD; the rest of the text and the record stand.
    EXPECT_EQ(planned[0].text, "\xEF\xBF\xBD" "が来た");
    // The two leftover bytes become one replacement character, as they are the start of a single
    // character. Text inside the payload is treated in the same way as the alert itself.
    EXPECT_EQ(planned[0].payload["kind"], "\xEF\xBF\xBD" "が来た");
    EXPECT_EQ(planned[0].fireAt, T0 + 600);
    // The intact entry after the broken one shows that the writing did not stop halfway.
    EXPECT_EQ(planned[1].text, "次");
}

TEST(LocalNotifications, DelaysAndOptionsAtTheEdges) {
    testsupport::TestApp t(offline());
    auto& n = t.app().require<localNotification>();
    Told told(n);
    try {
        // No delay at all is a mistake of the caller and throws, unlike a negative one or one that
        // is not a number, which are taken as due at once.
        n.schedule(std::nullopt, {{"alert", "x"}});
        ADD_FAILURE() << "no seconds must stop";
    } catch (const std::logic_error& e) { EXPECT_STREQ(e.what(), "ERR : Not Found sec!"); }
    n.schedule(-5, {{"alert", "負"}});
    // NaN compares false with every number, so a due time computed from it might never be reached.
    // It has to be turned into "now" when planning.
    n.schedule(std::nan(""), {{"alert", "数でない"}});
    n.schedule(1); // no options: an empty text
    t.engine().advance(0);
    // Less than 17 ms have passed, so the one planned for 1 s is not due yet. The two due at the
    // same moment are told in the order they were planned.
    t.engine().advance(1000.0 / 60);
    EXPECT_EQ(told.alerts(), (std::vector<std::string>{"負", "数でない"})); // at once, in order
    t.engine().advance(1000);
    ASSERT_EQ(told.events.size(), 3u);
    // The "alert" field is there even without options, so listeners can read it without asking
    // first.
    EXPECT_EQ(told.events[2].at("alert"), "");
}

TEST(LocalNotifications, AListenerMayPlanTheNextOneWhileToldOfOne) {
    testsupport::TestApp t(offline());
    auto& n = t.app().require<localNotification>();
    std::vector<std::string> seen;
    auto again = makeListener([&](Event& e) {
        if (e.name != "localNotification") return;
        seen.push_back(e.at("alert"));
        // Planning happens in the middle of the telling, so the service must not be upset by its
        // list changing under it. The steps are 5 s for the first, 10 s for "次1" and 15 s for
        // "次2"; then seen holds three and the chain stops, inside the 20 s advanced.
        if (seen.size() < 3) n.schedule(5, {{"alert", "次" + std::to_string(seen.size())}});
    });
    n.addEventListener(again);
    n.schedule(5, {{"alert", "最初"}});
    t.engine().advance(20000);
    n.removeEventListener(again);
    EXPECT_EQ(seen, (std::vector<std::string>{"最初", "次1", "次2"}));
}

TEST(LocalNotifications, AnUnreadableRecordIsKeptAsideAndPlanningGoesOn) {
    // Three ways to be unreadable: JSON that breaks off, valid JSON that is a list instead of an
    // object, and an object whose "planned" is not a list. The last two parse without an error, so
    // the shape has to be checked too.
    for (const std::string text : {"{\"planned\": [", "[1,2,3]", "{\"planned\": 7}"}) {
        SCOPED_TRACE(text);
        testsupport::TestApp t(offline());
        std::filesystem::create_directories(record(t).parent_path());
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // on disk before the plugin reads it.
        std::ofstream(record(t)) << text;
        auto& n = t.app().require<localNotification>();
        EXPECT_TRUE(n.service().planned().empty());
        n.schedule(10, {{"alert", "新しく"}});
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(record(t).parent_path()))
            if (e.path().filename().string().find("local_notifications") != std::string::npos)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // Every name containing "local_notifications" is collected, so a leftover from writing
        // would make it three. The two expected are the fresh record and the one set aside.
        ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names); // no temporary file left
        EXPECT_EQ(names[0], "local_notifications.json");
        EXPECT_EQ(names[1], "local_notifications.json.corrupt-1700000000");
        // The unreadable record is moved aside with its content untouched, so it can still be
        // looked at or rescued.
        EXPECT_EQ(t.dir().read("documents/.platform/" + names[1]), text);
    }
}

TEST(LocalNotifications, TheRecordKeepsOnlyTheLastShownAndDropsEntriesItCannotRead) {
    testsupport::TempDir dir("notifications");
    double now = T0;
    platform::LocalNotificationsSetup setup;
    setup.folder = dir.path();
    // The clock is captured by reference: raising now moves the time for each service built from
    // this setup.
    setup.wallNow = [&now] { return now; };
    setup.keepShown = 3;
    {
        platform::LocalNotifications n(setup);
        // Delays 0 to 4 s are all past after 10 s, and "later" at 100 s is not. Five are shown but
        // three may be kept, so "n0" and "n1" drop out and "n2" becomes the oldest.
        for (int i = 0; i < 5; ++i) n.schedule("n" + std::to_string(i), i);
        n.schedule("later", 100);
        now += 10;
        n.update();
        ASSERT_EQ(n.shown().size(), 3u);
        EXPECT_EQ(n.shown().front().text, "n2");
    }
    // An entry spoilt by hand is dropped; the rest of the record stands.
    auto j = nlohmann::json::parse(dir.read("local_notifications.json"));
    // The id is a string where the record holds numbers. The service that wrote the file has ended
    // with the block above, so it cannot write over this edit.
    j["planned"].push_back({{"id", "seven"}, {"text", "bad"}, {"fireAt", T0}});
    dir.write("local_notifications.json", j.dump());
    platform::LocalNotifications n(setup);
    ASSERT_EQ(n.planned().size(), 1u);
    EXPECT_EQ(n.planned()[0].text, "later");
    EXPECT_EQ(n.shown().size(), 3u);
}

TEST(LocalNotifications, ABatchWritesTheRecordOnceWhenTheLastOneEnds) {
    testsupport::TempDir dir("notifications");
    double now = T0;
    platform::LocalNotificationsSetup setup;
    setup.folder = dir.path();
    setup.wallNow = [&now] { return now; };
    // Reads the record through a second service, so it counts what is on disk and not what n holds
    // in memory. A missing file counts as 0; size_t{0} gives both returns the same type, which a
    // lambda with a deduced return type needs.
    const auto onRecord = [&] {
        if (!std::filesystem::exists(dir.path() / "local_notifications.json")) return size_t{0};
        return platform::LocalNotifications(setup).planned().size();
    };
    platform::LocalNotifications n(setup);
    {
        const auto outer = n.batch();
        n.schedule("a", 10);
        {
            const auto inner = n.batch();
            n.schedule("b", 20);
            n.schedule("c", 30);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "local_notifications.json")); // still held
        // Still inside the outer batch, so this cancel and the three plans end in a single write:
        // a, b and c less the last one leave two.
        n.cancel(n.planned().back().id);
    }
    EXPECT_EQ(onRecord(), 2u);

    // A batch that changed nothing writes nothing.
    std::filesystem::remove(dir.path() / "local_notifications.json");
    { const auto idle = n.batch(); }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "local_notifications.json"));

    // One that falls due inside a batch is on record before it is reported.
    std::vector<size_t> plannedOnRecordWhenDue;
    // Called from within update() while the batch is still held. It looks at the disk at that very
    // moment, to see whether the write came before the report.
    n.onDue = [&](const platform::LocalNotification&) { plannedOnRecordWhenDue.push_back(onRecord()); };
    {
        const auto held = n.batch();
        n.schedule("d", 100);
        // At 15 s the first one, due at 10, is over, while b at 20 and d at 100 remain. The file
        // was removed above, so a write that waited for the end of the batch would be seen here as
        // 0 instead of 2.
        now += 15;
        n.update();
        EXPECT_EQ(plannedOnRecordWhenDue, std::vector<size_t>{2}); // b and d left; a shown
    }
    EXPECT_EQ(onRecord(), 2u);
}

TEST(LocalNotifications, EveryVisitPlannedAtAFirstStartIsOnRecord) {
    testsupport::TestApp t(offline());
    t.app().require<Model::scoreModel>().onStart(); // plans the visits, each with a notification
    const auto& planned = t.app().require<localNotification>().service().planned();
    ASSERT_EQ(planned.size(), 5u);
    platform::LocalNotificationsSetup setup;
    setup.folder = record(t).parent_path();
    // The clock stands still at the start, so none of the visits can fall due while the record is
    // read and the two counts can be compared.
    setup.wallNow = [] { return T0; };
    EXPECT_EQ(platform::LocalNotifications(setup).planned().size(), planned.size());
}

} // namespace
