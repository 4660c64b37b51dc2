// The desktop game network behind the wrapper: the sign-in answer in the shape of each
// platform, a setting that forces an error, scores and achievements kept in the platform
// folder across runs, a store that isn't ours kept aside, and the leaderboard overlay that lists
// the local scores and closes with the answer the wrapper waits for.
#include "Plugin/gamecenter/gamecenter.h"

#include "App.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ojson = nlohmann::ordered_json;

// Later entries win here too, so the extra settings can replace the platform. No test server is
// started.
testsupport::TestAppOptions on(const char* platform, ojson extra = ojson::object()) {
    testsupport::TestAppOptions o;
    o.settings = {{"platform", platform}};
    for (auto& [k, v] : extra.items()) o.settings[k] = v;
    o.server = false;
    return o;
}

// Casting to a reference throws std::bad_cast when the wrapper runs another network, so a wrong
// set-up fails at once.
platform::DesktopGameNetwork& desktop(Plugin::gamecenter& gc) {
    return dynamic_cast<platform::DesktopGameNetwork&>(gc.network());
}

// Only direct text children are taken, in child order, so an index into the result counts texts
// and not children.
std::vector<std::string> texts(const engine::Group& g) {
    std::vector<std::string> out;
    for (const auto& c : g.children())
        if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) out.push_back(t->text());
    return out;
}

TEST(DesktopGameNetwork, SignsInInTheShapeOfEachPlatformOnALaterFrame) {
    for (const char* platform : {"Android", "iPhone OS"}) {
        SCOPED_TRACE(platform);
        testsupport::TestApp t(on(platform));
        auto& gc = t.app().require<Plugin::gamecenter>();
        std::vector<ojson> heard;
        auto l = makeListener([&](Event& e) { heard.push_back(e.fields); });
        gc.addEventListener(l);
        gc.login();
        EXPECT_FALSE(gc.initialised()) << "answers never come inside the call";
        t.frames(3);
        EXPECT_TRUE(gc.initialised());
        EXPECT_TRUE(gc.logined.value_or(false));
        ASSERT_EQ(heard.size(), 1u);
        // The ordered JSON type compares fields in their order, so on Android "type" must come
        // before "isError". For iOS only the type is compared.
        if (gc.platform() == "Android") EXPECT_EQ(heard[0], (ojson{{"type", "login"}, {"isError", false}}));
        else EXPECT_EQ(heard[0]["type"], "loadLocalPlayer");
    }
}

TEST(DesktopGameNetwork, TheErrorSettingFailsTheStartUp) {
    testsupport::TestApp t(on("Android", {{"game_network_error", true}}));
    auto& gc = t.app().require<Plugin::gamecenter>();
    gc.login();
    t.frames(3);
    EXPECT_FALSE(gc.initialised());
    auto alerts = t.engine().alerts();
    // The wrapper shows the failure as a single alert and stays uninitialised.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Failed!");
    EXPECT_EQ(alerts[0].message, "ゲームネットワークに接続できません");
}

TEST(DesktopGameNetwork, ScoresAndAchievementsStayInThePlatformFolderBestFirst) {
    testsupport::TestApp t(on("Android"));
    {
        auto& gc = t.app().require<Plugin::gamecenter>();
        gc.category = "best";
        gc.login();
        t.frames(3);
        // The scores go in unsorted, so finding 1200 first and 50 last after the relaunch proves
        // that they are ranked and not just appended. They are filed under the category set at
        // that moment, which is why 7 lands under "taps".
        for (double s : {300.0, 1200.0, 50.0}) gc.setHighScore(s);
        gc.category = "taps";
        gc.setHighScore(7);
        gc.setAchievements("first_cat");
        t.frames(3);
    }
    const auto file = t.documents() / ".platform" / "game_network.json";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));

    // The plugin is fetched again after the relaunch, because the earlier reference belonged to
    // the previous run. What the store holds now was read back from the file.
    t.relaunch();
    auto& gc = t.app().require<Plugin::gamecenter>();
    const auto& store = desktop(gc).store();
    ASSERT_EQ(store["scores"]["best"].size(), 3u);
    EXPECT_EQ(store["scores"]["best"][0]["value"], 1200);
    EXPECT_EQ(store["scores"]["best"][2]["value"], 50);
    EXPECT_EQ(store["scores"]["taps"][0]["value"], 7);
    EXPECT_EQ(store["achievements"]["first_cat"]["percentComplete"], 100);
}

TEST(DesktopGameNetwork, AStoreThatIsNotOursIsKeptAsideAndBadRowsAreDropped) {
    testsupport::TestApp t(on("Android"));
    const auto folder = t.documents() / ".platform";
    std::filesystem::create_directories(folder);
    // The brackets are balanced, so this is valid JSON and only its depth of 200 levels can make
    // the reader reject it.
    std::ofstream(folder / "game_network.json") << std::string(200, '[') << std::string(200, ']');
    t.relaunch();
    EXPECT_TRUE(desktop(t.app().require<Plugin::gamecenter>()).store()["scores"].empty());
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        aside = aside || e.path().filename().string().rfind("game_network.json.corrupt-", 0) == 0;
    EXPECT_TRUE(aside) << "a too-deep store is no store of ours";

    std::ofstream(folder / "game_network.json")
        << R"({"scores": {"best": [{"value": 10}, {"value": "x"}, 5, {"value": 1e300}], "": [{"value": 1}]},)"
           R"( "achievements": {"a": {"percentComplete": 500}, "b": 3}})";
    t.relaunch();
    const auto& store = desktop(t.app().require<Plugin::gamecenter>()).store();
    // Of the four rows in "best" only the 10 survives, with a date of 0 filled in. The text value,
    // the bare 5 and the oversized 1e300 are dropped, and so is the category without a name.
    EXPECT_EQ(store["scores"], (ojson{{"best", {{{"value", 10}, {"date", 0}}}}}));
    // A percentage over the range is cut to 100 and the row is kept, whereas "b" is a bare number
    // and not an object, so it is dropped.
    EXPECT_EQ(store["achievements"], (ojson{{"a", {{"percentComplete", 100.0}, {"date", 0}}}}));
}

TEST(DesktopGameNetwork, TheLeaderboardOverlayListsTheLocalScoresAndClosesTheBoard) {
    testsupport::TestApp t(on("Android"));
    auto& gc = t.app().require<Plugin::gamecenter>();
    gc.category = "best";
    gc.login();
    t.frames(3);
    for (double s : {1234567.0, 980.0}) gc.setHighScore(s);
    gc.category = "とても長いカテゴリの名前になっています";
    // This is 2 to the power of 53, up to which a double holds every whole number exactly, so all
    // 16 digits must appear unrounded. With the long category name it also makes the widest row.
    gc.setHighScore(9007199254740992.0);
    int closed = 0;
    gc.showRankingBoard({.onCompleted = [&] { ++closed; }});
    t.frames(2);
    auto overlay = desktop(gc).overlay();
    ASSERT_NE(overlay, nullptr);
    auto shown = texts(*overlay);
    EXPECT_EQ(shown[0], "ランキング");
    // After the heading each rank takes two texts, the score and then its category, so the scores
    // stand at 1, 3 and 5. Ranks run across all categories by value.
    EXPECT_EQ(shown[1], "1位  9,007,199,254,740,992");
    EXPECT_EQ(shown[3], "2位  1,234,567");
    EXPECT_EQ(shown[4], "best");
    EXPECT_EQ(shown[5], "3位  980");
    // The picture is taken only when the environment variable is set; no check depends on it.
    if (const char* out = std::getenv("GAMENET_SHOTS")) t.engine().screenshot(std::string(out) + "/leaderboard.png");

    // Every row inside the plate (the close box sits on its corner).
    const auto plate = overlay->child(1)->contentBounds();
    // Child 1 is the plate itself, so the comparison starts behind it.
    for (size_t i = 2; i < overlay->numChildren(); ++i) {
        auto c = overlay->child(i);
        if (auto text = std::dynamic_pointer_cast<engine::Text>(c); text && text->text() != "×") {
            EXPECT_GE(c->contentBounds().xMin, plate.xMin) << text->text();
            EXPECT_LE(c->contentBounds().xMax, plate.xMax) << text->text();
        }
    }

    engine::DisplayObjectRef close;
    // The close box is found by its name and tapped at its centre, so the test does not depend on
    // where the layout puts it.
    for (const auto& c : overlay->children())
        if (c->name == "×") close = c;
    ASSERT_NE(close, nullptr);
    const auto b = close->contentBounds();
    t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    t.frames(2);
    EXPECT_EQ(desktop(gc).overlay(), nullptr);
    // The callback must run exactly once, and the wrapper must have let go of its board as well.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(gc.board().has_value());
}

} // namespace
