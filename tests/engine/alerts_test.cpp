/*
 * Drives alerts through showAlert, pressAlert, cancelAlert and taps at screen points, then checks
 * both the list from alerts() and the objects on the display's alert layer. Alerts stack: the
 * newest stands at the back of the list and takes the press, and its callback receives the
 * button's number, counted from 1. The tests find the parts of a panel by child name ("button1",
 * "message", "title"), so renaming those children breaks them.
 */
#include "EngineTest.h"

using enginetest::EngineTest;
using namespace engine;

TEST_F(EngineTest, AlertsStackAndPressTheTopmost) {
    std::vector<std::string> pressed;
    e.showAlert({"フィーバー", "フィーバー鈴を持っていないよ！", {"OK"}, [&](int i) {
                     pressed.push_back("first " + std::to_string(i));
                 }});
    e.showAlert({"☆フィーバー鈴をゲット！☆",
                 "アプリレビューで☆5をつけてフィーバー鈴をGETしませんか？",
                 {"☆5をつけてあげる", "今はしない"},
                 [&](int i) { pressed.push_back("second " + std::to_string(i)); }});
    auto shown = e.alerts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back().title, "☆フィーバー鈴をゲット！☆");
    EXPECT_EQ(shown.back().buttons, (std::vector<std::string>{"☆5をつけてあげる", "今はしない"}));
    EXPECT_EQ(shown.front().message, "フィーバー鈴を持っていないよ！");

    EXPECT_FALSE(e.pressAlert(3)); // no such button: nothing happens
    EXPECT_EQ(e.alerts().size(), 2u);
    // Button 2 exists just on the newer alert. Closing that one uncovers the older, whose OK
    // answers to 1, and the third press finds an empty stack and returns false.
    EXPECT_TRUE(e.pressAlert(2));
    EXPECT_TRUE(e.pressAlert(1));
    EXPECT_FALSE(e.pressAlert(1));
    EXPECT_EQ(pressed, (std::vector<std::string>{"second 2", "first 1"}));
    EXPECT_EQ(e.display.alertLayer().numChildren(), 0u);
}

TEST_F(EngineTest, AnAlertWithoutButtonsGetsOkAndItsCallbackMayOpenAnother) {
    int opened = 0;
    // The callback calls showAlert while its own alert is being closed. The pressed alert must go
    // and the new one must stay, so exactly one is left, and a null callback is accepted when
    // showing.
    e.showAlert({"", "一", {}, [&](int) {
                     ++opened;
                     e.showAlert({"", "二", {"OK"}, nullptr});
                 }});
    EXPECT_EQ(e.alerts().front().buttons, (std::vector<std::string>{"OK"}));
    e.pressAlert(1);
    ASSERT_EQ(e.alerts().size(), 1u);
    EXPECT_EQ(e.alerts().front().message, "二");
    EXPECT_EQ(opened, 1);
}

TEST_F(EngineTest, AlertButtonsAnswerFingersAndSwallowTheRest) {
    int beneath = 0, answer = 0;
    // A field under the alert counts the taps that get through to the stage; returning true marks
    // a tap as handled.
    auto field = stage.newRect(rect(0, 0, 640, 1136));
    field->on("tap", [&](TouchEvent&) { return ++beneath, true; });
    e.showAlert({"", "はい・いいえ", {"はい", "いいえ"}, [&](int i) { answer = i; }});
    // Find the second button on screen and tap its centre.
    auto& layer = e.display.alertLayer();
    ASSERT_EQ(layer.numChildren(), 1u);
    auto panel = std::static_pointer_cast<Group>(layer.child(0));
    DisplayObjectRef second;
    for (auto& c : panel->children())
        if (c->name == "button2") second = c;
    ASSERT_TRUE(second);
    e.tap(10, 10); // on the veil
    EXPECT_EQ(beneath, 0);
    EXPECT_EQ(e.alerts().size(), 1u);
    const Bounds b = second->contentBounds();
    e.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(e.alerts().empty());
    // The same point as before now reaches the field, which shows that the alert held the first
    // tap back and not a deaf field.
    e.tap(10, 10);
    EXPECT_EQ(beneath, 1);
}

TEST_F(EngineTest, CancelledAlertsCallNothing) {
    bool called = false;
    AlertId id = e.showAlert({"t", "m", {"OK"}, [&](int) { called = true; }});
    // Cancelling twice, or with the id 0, must change nothing and must not run the callback.
    e.cancelAlert(id);
    e.cancelAlert(id);
    e.cancelAlert(0);
    EXPECT_TRUE(e.alerts().empty());
    EXPECT_FALSE(called);
}

TEST_F(EngineTest, AnAlertTooLongForTheScreenIsCutAndItsButtonsStayOnScreen) {
    struct Case {
        std::string title, message;
    };
    // A kana takes three bytes in UTF-8, hence the factor 3 in the limit. The phrase has 12
    // characters or 36 bytes, so 1792 repeats give 64512 bytes, or 21504 characters.
    std::string push;
    while (push.size() < 21500 * 3) push += "おしらせ、ねこがきたよ！";
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "ねこ\n";
    // The cases overflow in different ways: a long message with and without a title, a long title,
    // 400 short lines, and one word of 30000 letters with no space to wrap at.
    const Case cases[] = {{"", push}, {"おしらせ", push}, {push, "ねこ"}, {"", lines}, {"", std::string(30000, 'w')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.size() + c.message.size());
        int answer = 0;
        e.showAlert({c.title, c.message, {"OK"}, [&](int i) { answer = i; }});
        EXPECT_EQ(e.alerts().back().message, c.message) << "the alert itself keeps its whole text";
        auto panel = std::static_pointer_cast<Group>(e.display.alertLayer().child(0));
        DisplayObjectRef ok;
        std::shared_ptr<Text> message, title;
        for (auto& child : panel->children()) {
            if (child->name == "button1") ok = child;
            if (child->name == "message") message = std::static_pointer_cast<Text>(child);
            if (child->name == "title") title = std::static_pointer_cast<Text>(child);
            if (child->name == "message" || child->name == "title") {
                const Bounds b = child->contentBounds();
                EXPECT_GE(b.yMin, 0);
                EXPECT_LE(b.yMax, e.display.contentHeight());
            }
        }
        ASSERT_TRUE(ok);
        ASSERT_TRUE(message);
        // Picks the text that had to be cut. With the long title the message "ねこ" is 6 bytes,
        // under the 100, so the title is checked instead.
        const std::string& shown = (c.message.size() > 100 ? message : title)->text();
        ASSERT_GE(shown.size(), 3u);
        // The ellipsis is one character but three bytes in UTF-8, so the last three bytes are
        // compared.
        EXPECT_EQ(shown.substr(shown.size() - 3), "…");
        const Bounds b = ok->contentBounds();
        EXPECT_GE(b.yMin, 0);
        EXPECT_LE(b.yMax, e.display.contentHeight());
        if (c.title.empty() && c.message == push) {
            const std::string path = (dir / "long_alert.png").string();
            ASSERT_TRUE(e.screenshot(path));
            if (const char* shots = std::getenv("MIKEDAMA_SHOTS"))
                e.screenshot((std::filesystem::path(shots) / "long_alert.png").string());
            enginetest::Picture p(path);
            int ink = 0; // dark pixels of the text on the light panel
            for (int y = 200; y < 700; ++y)
                for (int x = 80; x < 560; ++x) ink += p.at(x, y).r < 100;
            EXPECT_GT(ink, 1000) << "the text is drawn";
        }
        // The tap also clears the layer for the next case, which takes its panel from child(0)
        // again.
        e.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(e.alerts().empty());
    }
}
