// The desktop share sheet in the game: the share icon's chooser opens the panel with the text,
// the link and the picture; "送信" writes the outbox and pays one bell, "キャンセル" pays nothing;
// a LINE address goes to the outbox.
#include "Controller/game.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Plugin/share.h"
#include "View/shareView.h"
#include "engine/Engine.h"
#include "platform/JsonLines.h"
#include "platform/ShareSheet.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

struct Sheet : ::testing::Test {
    // Must stay the first member: the references below are bound to it, and members are
    // initialised in the order they are declared.
    testsupport::TestApp t{[] {
        testsupport::TestAppOptions o;
        o.server = false;
        o.builtAssets = true;
        // The download page set here is the link expected in the outbox line.
        o.settings = {{"seed", 5}, {"download_page", "https://example.jp/dl"}};
        return o;
    }()};
    App& app = t.app();
    engine::Engine& e = t.engine();

    void SetUp() override {
        t.dir().write("documents/tutorial.json", "4");
        // The scene has to be registered before it can be entered; advancing by zero then lets the
        // engine work without moving the clock.
        Controller::game::registerScene(app);
        e.scenes.gotoScene(Controller::game::sceneName);
        e.advance(0);
        app.g.isDeveloped = false;
        app.require<Model::scoreModel>().set(1234.5);
    }
    platform::DesktopShareSheet& sheet() {
        // Casting to a reference throws if another kind of sheet is installed, instead of giving a
        // null pointer.
        return dynamic_cast<platform::DesktopShareSheet&>(app.require<Plugin::share>().sheet());
    }
    // Taps the middle of the button's bounds, so the touch takes the same way as a player's. A
    // failed assertion here leaves only this helper, not the calling test.
    void tapCentre(engine::Group* button) {
        ASSERT_TRUE(button);
        const auto b = button->contentBounds();
        e.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        e.advance(0);
    }
    // Reads the file again on each call, so take the lines after the action being checked.
    std::vector<nlohmann::json> outbox() { return platform::readJsonLines(sheet().outbox()); }
    int bells() { return app.require<Model::ticketModel>().getNumber(); }
};

TEST_F(Sheet, SentWritesTheOutboxAndPaysOneBellCancelPaysNothing) {
    const int before = bells();
    app.require<View::shareView>().dispatchEvent(Event("share"));
    ASSERT_EQ(e.alerts().size(), 1u);
    e.pressAlert(1); // "その他SNS": the share sheet
    ASSERT_TRUE(sheet().panel());
    tapCentre(sheet().cancelButton());
    EXPECT_FALSE(sheet().panel());
    EXPECT_EQ(bells(), before);
    EXPECT_TRUE(outbox().empty());

    // The same app shares again after the cancel, which shows that a cancelled panel does not
    // block the next one.
    app.require<View::shareView>().dispatchEvent(Event("share"));
    e.pressAlert(1);
    tapCentre(sheet().sendButton());
    EXPECT_FALSE(sheet().panel());
    EXPECT_EQ(bells(), before + 1);
    // The chooser went away when its button was pressed, so the only alert left is the one
    // announcing the bell.
    ASSERT_EQ(e.alerts().size(), 1u);
    EXPECT_EQ(e.alerts()[0].message, Controller::game::bellMessage);
    const auto lines = outbox();
    // One line after two openings: the cancelled one wrote nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["kind"], "share");
    EXPECT_EQ(lines[0]["service"], "share");
    EXPECT_EQ(lines[0]["message"], Controller::game::shareText(app));
    EXPECT_EQ(lines[0]["urls"], nlohmann::json::array({"https://example.jp/dl"}));
    EXPECT_EQ(lines[0]["images"], nlohmann::json::array({"1.jpg"}));
    EXPECT_EQ(lines[0]["time"], 1700000000);
}

TEST_F(Sheet, ALineShareGoesToTheOutboxAndPaysAfterTheTripBack) {
    const int before = bells();
    app.require<View::shareView>().dispatchEvent(Event("share"));
    e.pressAlert(2); // LINE
    const auto lines = outbox();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["kind"], "line");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0]["address"].get<std::string>().rfind("line://msg/text/", 0), 0u);
    e.suspend();
    // The wall clock moves while the app is suspended, which is how the length of the trip is
    // measured; 15 seconds is long enough to count as sent. The bell comes only after the resume.
    e.clock.advanceWall(15);
    e.resume();
    e.advance(0);
    EXPECT_EQ(bells(), before + 1);
}

} // namespace
