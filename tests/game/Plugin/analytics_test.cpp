// Analytics and the score store: the service starts with the platform's key (blanks trimmed,
// one warning that does not show it), the desktop service writes {time, name, params} lines and
// never the key; the score store keeps one value in a text file.
#include "Plugin/analytics.h"
#include "Plugin/score.h"

#include "App.h"
#include "engine/Engine.h"
#include "platform/Analytics.h"
#include "platform/JsonLines.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The extra settings are copied over the platform entry one by one, so an extra called "platform"
// would replace the name given here. The test server stays off.
testsupport::TestAppOptions on(const std::string& platformName, nlohmann::json extra = nlohmann::json::object()) {
    testsupport::TestAppOptions o;
    o.server = false;
    o.settings = {{"platform", platformName}};
    for (auto& [k, v] : extra.items()) o.settings[k] = v;
    return o;
}

// Counts log lines, not occurrences: the comparison adds 0 or 1 per line, so a line holding the
// text twice still counts once.
size_t mentions(const std::vector<std::string>& log, const std::string& text) {
    size_t n = 0;
    for (const auto& line : log) n += line.find(text) != std::string::npos;
    return n;
}

TEST(Analytics, StartsWithThePlatformsKeyTrimmedAndNeverShowsIt) {
    // Only the iOS key ends in a blank, so only the "iPhone OS" case expects a warning, and its
    // expected key is the value without that blank.
    const nlohmann::json keys = {{"analytics_key_ios", "IOSKEY0123456789ABCD "},
                                 {"analytics_key_android", "ANDKEY0123456789ABCD"}};
    struct Case {
        const char* platformName;
        std::optional<std::string> key;
        bool warned;
    };
    // Both keys are set in every case. On Windows neither applies, so the service must still
    // start, with no key at all.
    for (const auto& c : {Case{"iPhone OS", "IOSKEY0123456789ABCD", true},
                          {"Android", "ANDKEY0123456789ABCD", false},
                          {"Windows", std::nullopt, false}}) {
        SCOPED_TRACE(c.platformName);
        testsupport::TestApp t(on(c.platformName, keys));
        auto& a = t.app().require<Plugin::analytics>();
        auto recorder = std::make_unique<platform::RecordingAnalytics>();
        // The raw pointer is taken before the move, since recorder is null afterwards. It is valid
        // only while the analytics object holds the recorder.
        auto* r = recorder.get();
        a.useService(std::move(recorder));
        EXPECT_TRUE(r->started);
        EXPECT_EQ(r->key, c.key);
        EXPECT_EQ(mentions(t.log, "blanks around the platform's key were trimmed"), c.warned ? 1u : 0u);
        // This is the tail that both keys share, so one search covers the iOS and the Android key,
        // trimmed or not.
        EXPECT_EQ(mentions(t.log, "KEY0123456789ABCD"), 0u);
        a.logEvent("live_share"); // every reporter still reports, key or not
        ASSERT_EQ(r->events.size(), 1u);
        EXPECT_EQ(r->events[0].name, "live_share");
    }
}

TEST(Analytics, TheDesktopServiceWritesTimedEventsAndNoKey) {
    testsupport::TestApp t(on("iPhone OS", {{"analytics_key_ios", "SECRETKEY12345678901 "}}));
    auto& a = t.app().require<Plugin::analytics>();
    a.logEvent("tutorial1_finish");
    // The wall clock is moved by hand, which makes the second time exact: 1700000000 + 5 =
    // 1700000005.
    t.engine().clock.advanceWall(5);
    a.logEvent("share", {{"type", "twitter"}, {"page", "game"}});

    const platform::JsonLinesFile file{t.documents(), Plugin::analytics::file};
    const auto lines = platform::readJsonLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (nlohmann::json{
                            {"time", 1700000000}, {"name", "tutorial1_finish"}, {"params", nlohmann::json::object()}}));
    // The params were logged as type, page and are expected as page, type: nlohmann::json compares
    // objects by key, so the order does not matter.
    EXPECT_EQ(
        lines[1],
        (nlohmann::json{{"time", 1700000005}, {"name", "share"}, {"params", {{"page", "game"}, {"type", "twitter"}}}}));
    // The file is searched as raw text and not as parsed lines, so a key written anywhere in it
    // would be found.
    std::ifstream in(t.documents() / Plugin::analytics::file);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str().find("SECRETKEY"), std::string::npos);
}

TEST(ScoreStore, KeepsOneValueAsTextUntilRemoved) {
    testsupport::TestApp t(on("Android"));
    Plugin::score store(t.app());
    EXPECT_FALSE(store.exist());
    EXPECT_FALSE(store.get());
    EXPECT_TRUE(store.save(12345));
    EXPECT_TRUE(store.exist());
    EXPECT_EQ(store.get(), "12345");
    store.remove();
    EXPECT_FALSE(store.exist());
    store.remove(); // nothing there: nothing happens

    // The new path is relative to the documents folder, as the check for best.txt below shows.
    store.setFilePath("best.txt");
    store.save("9.5");
    EXPECT_EQ(store.get(), "9.5");
    EXPECT_TRUE(std::filesystem::exists(t.documents() / "best.txt"));
}

} // namespace
