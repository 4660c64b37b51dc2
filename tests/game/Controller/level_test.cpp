// The cat list overlay on the whole game, headless: the grid, unlocks in order, level-ups and
// items paid exactly their price after the model's success, every refusal's alert, the closing
// popup that buys nothing more, and the listeners that come with show and go with hide.
#include "Controller/level.h"

#include "App.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Plugin/share.h"
#include "View/charaPopupView.h"
#include "View/gameView.h"
#include "View/levelView.h"
#include "engine/Engine.h"
#include "platform/ShareSheet.h"
#include "support/Away.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A finished player (tutorial step 4) with the cat list shown over the game scene.
struct CatList : testsupport::GameFixture {
    Controller::level* scene = nullptr;

    CatList() : GameFixture(5) {}

    void SetUp() override {
        GameFixture::SetUp();
        showCatList();
        ASSERT_EQ(t.engine().scenes.overlay(), Controller::level::sceneName);
        scene = &t.app().require<Controller::level>();
        ASSERT_TRUE(scene->pageView);
    }

    Model::charaModel& cats() { return t.app().require<Model::charaModel>(); }
    Model::scoreModel& score() { return t.app().require<Model::scoreModel>(); }
    View::charaPopupView& popups() { return t.app().require<View::charaPopupView>(); }

    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Taps the cat's cell and waits for the popup's opening.
    std::shared_ptr<View::charaPopupView::popup> open(int id) {
        const size_t before = popups().popups().size();
        tapOn(*scene->pageView->cells[id - 1]->hit);
        EXPECT_EQ(popups().popups().size(), before + 1) << "cell " << id << " opened no popup";
        t.advance(400);
        return popups().popups().back();
    }
    // Closes the popup through its close area and lets the fade end.
    void close(const std::shared_ptr<View::charaPopupView::popup>& p) {
        tapOn(*p->closeArea);
        t.advance(300);
    }
    // The messages of the alerts now open, oldest first; then presses them all away.
    std::vector<std::string> takeAlerts() {
        std::vector<std::string> out;
        for (const auto& a : t.engine().alerts()) out.push_back(a.message);
        while (!t.engine().alerts().empty()) t.engine().pressAlert(1);
        return out;
    }
    // A successful unlock also brings the play field's unlock popup over everything; the
    // player closes it, once it has come up (300 ms wait, 300 ms fade), before tapping on.
    void closeUnlockPopup() {
        t.advance(400);
        for (const auto& child : std::vector(t.engine().stage().children()))
            if (auto pop = std::dynamic_pointer_cast<engine::Group>(child); pop && pop->name == "charaOpen")
                for (const auto& part : std::vector(pop->children()))
                    if (part->name == "close") tapOn(*part);
        t.advance(500);
    }
    // A tap delivered to the object itself, whatever lies above it on the screen.
    static void tapObject(engine::DisplayObject& o) {
        engine::TouchEvent e;
        e.name = "tap";
        e.target = &o;
        o.dispatchTouch(e);
    }
    void unlockUpTo(int id) {
        for (int k = 2; k <= id; ++k) {
            Model::chara c = *cats().getFromId(k);
            c.opened = true;
            cats().setData(k, c);
        }
    }
};

TEST_F(CatList, TheGridHoldsFifteenCellsInEightFramedRows) {
    const auto& page = *scene->pageView;
    ASSERT_EQ(page.cells.size(), 15u);
    ASSERT_EQ(page.frames.size(), 8u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(page.frames[i]->name, "frame");
    EXPECT_EQ(page.frames[7]->name, "frame2") << "cat 15 stands alone";

    struct Case {
        int id;
        double left, top;
    };
    for (auto [id, left, top] : {Case{1, 10, 123}, {2, 330, 123}, {3, 10, 443}, {15, 10, 2363}}) {
        SCOPED_TRACE(id);
        const engine::Bounds b = page.cells[id - 1]->hit->contentBounds();
        EXPECT_DOUBLE_EQ(b.xMin, left);
        EXPECT_DOUBLE_EQ(b.yMin, top);
        EXPECT_DOUBLE_EQ(b.width(), 300);
        EXPECT_DOUBLE_EQ(b.height(), 400);
        const auto& pic = *page.cells[id - 1]->picture;
        EXPECT_NEAR(pic.contentWidth(), 190, 0.5);
        EXPECT_NEAR((pic.contentBounds().yMin + pic.contentBounds().yMax) / 2, top + 230, 0.5);
    }
    EXPECT_EQ(page.cells[0]->picture->name, "icon");
    for (int id = 2; id <= 15; ++id) EXPECT_EQ(page.cells[id - 1]->picture->name, "lock") << id;
}

TEST_F(CatList, AtFullScrollTheLastRowClearsTheFooterSlotAndTheTabBar) {
    auto& page = *scene->pageView;
    auto& sv = *page.scrollView;
    const double H = t.app().g.H;
    // The window: from 103 down to _H - _SH (45 on Android).
    EXPECT_DOUBLE_EQ(sv.contentBounds().yMin, 103);
    EXPECT_DOUBLE_EQ(sv.viewHeight(), H - 103 - 45);
    sv.scrollToY(sv.minScrollY());
    t.frame();
    // The tab bar's top is at _H - 107, the list's footer slot lies above it from _H - 203.
    const double lastBottom =
        std::max(page.frames.back()->contentBounds().yMax, page.cells.back()->hit->contentBounds().yMax);
    EXPECT_LE(lastBottom, H - 203);
    EXPECT_GE(lastBottom, H - 203 - 60) << "and the page does not scroll on into emptiness";
    if (const char* dir = std::getenv("MIKEDAMA_SHOTS"))
        t.engine().screenshot((std::filesystem::path(dir) / "level_bottom.png").string());
}

TEST_F(CatList, ACellTappedWhileTheListFadesOutOpensNothing) {
    t.engine().scenes.hideOverlay("fade", 100);
    t.advance(50); // half-way through the fade, the cells still on screen
    ASSERT_EQ(t.engine().scenes.overlay(), "");
    tapOn(*scene->pageView->cells[0]->hit);
    EXPECT_TRUE(popups().popups().empty());
    t.advance(100);
    // Shown again, the cells open their popups as before.
    showCatList();
    open(1);
    EXPECT_EQ(popups().popups().size(), 1u);
}

TEST_F(CatList, ADoubleTapOnTheUnlockButtonStillCelebratesOnce) {
    std::vector<std::string> shares;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "game-charaShare") shares.push_back(e.fields.value("shareType", ""));
    });
    auto& field = t.app().require<View::gameView>();
    field.addEventListener(spy);
    auto unlockPopups = [&] {
        std::vector<std::shared_ptr<engine::Group>> out;
        for (const auto& child : t.engine().stage().children())
            if (auto g = std::dynamic_pointer_cast<engine::Group>(child); g && g->name == "charaOpen") out.push_back(g);
        return out;
    };
    for (double gap : {0.0, 100.0, 240.0}) {
        SCOPED_TRACE(gap);
        const int id = gap == 0 ? 2 : gap == 100 ? 3 : 4;
        auto p = open(id);
        score().set(1e6);
        tapOn(*p->unlockButton);
        ASSERT_TRUE(cats().getFromId(id)->opened);
        EXPECT_DOUBLE_EQ(score().get(), 1e6 - cats().getFromId(id)->unlockPoint);
        t.advance(gap);
        const double paid = score().get();
        tapOn(*p->unlockButton); // the same place, the popup already fading
        EXPECT_DOUBLE_EQ(score().get(), paid) << "nothing more is charged";
        t.advance(300 + 300 + 100 - gap); // the unlock popup's wait and fade
        auto shown = unlockPopups();
        ASSERT_EQ(shown.size(), 1u) << "the unlock popup is up";
        EXPECT_DOUBLE_EQ(shown[0]->alpha, 1);
        EXPECT_TRUE(shares.empty()) << "the second tap shared nothing";
        closeUnlockPopup();
        EXPECT_TRUE(unlockPopups().empty());
    }
    field.removeEventListener(spy);
}

TEST_F(CatList, TheWallpaperSwallowsTapsAndACellOpensItsPopup) {
    // A tap on the page between cells reaches nothing of the game below and opens nothing.
    t.engine().tap(320, 600);
    EXPECT_TRUE(popups().popups().empty());
    auto p = open(3);
    EXPECT_EQ(p->id, 3);
    // The popup lies above the header on the stage.
    auto& stage = t.engine().stage();
    const auto& kids = stage.children();
    EXPECT_EQ(kids.back(), p->group);
    // Its veil swallows taps: the cell beneath does not open a second popup.
    tapOn(*scene->pageView->cells[0]->hit);
    EXPECT_EQ(popups().popups().size(), 1u);
}

TEST_F(CatList, CatsUnlockInOrderAndOnlyForTheirWholePrice) {
    // Cat 2 costs 100, cat 3 400.
    struct Case {
        int id;
        double gold;
        bool unlocks;
        const char* alert;
    };
    const Case cases[] = {
        {2, 99, false, "お金が足りません"},
        {3, 1000, false, "ねこを順番に開放していきましょう！"}, // cat 2 still locked
        {3, 10, false, "お金が足りません"},                     // the price is tested first
        {2, 100, true, nullptr},
        {3, 400, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " with " + std::to_string(c.gold));
        auto p = open(c.id);
        score().set(c.gold);
        const double before = score().get();
        tapOn(*p->unlockButton);
        const double after = score().get();
        EXPECT_EQ(cats().getFromId(c.id)->opened, c.unlocks);
        if (c.unlocks) {
            EXPECT_DOUBLE_EQ(before - after, cats().getFromId(c.id)->unlockPoint);
            EXPECT_TRUE(takeAlerts().empty());
            // The cell shows the cat's icon without the list being reopened.
            EXPECT_EQ(scene->pageView->cells[c.id - 1]->picture->name, "icon");
        } else {
            EXPECT_DOUBLE_EQ(after, before);
            EXPECT_EQ(takeAlerts(), std::vector<std::string>{c.alert});
            EXPECT_EQ(scene->pageView->cells[c.id - 1]->picture->name, "lock");
        }
        // The unlock button closes the popup either way.
        EXPECT_TRUE(p->closing());
        t.advance(300);
        EXPECT_TRUE(p->closed());
        if (c.unlocks) closeUnlockPopup();
    }
}

TEST_F(CatList, ALevelUpCostsExactlyItsPriceAndOneCatLessIsRefused) {
    auto p = open(1);
    const double cost = cats().getLevelupCost(1);
    score().set(cost - 1);
    tapOn(*p->levelupArea);
    EXPECT_EQ(cats().getFromId(1)->level, 1);
    EXPECT_DOUBLE_EQ(score().get(), cost - 1);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"お金が足りません"});

    score().set(cost);
    tapOn(*p->levelupArea);
    EXPECT_EQ(cats().getFromId(1)->level, 2);
    EXPECT_DOUBLE_EQ(score().get(), 0);
    EXPECT_TRUE(takeAlerts().empty());
    EXPECT_EQ(p->level->text(), "Lv. 2") << "the popup follows the model at once";
    EXPECT_FALSE(p->closing()) << "a level-up keeps the popup open";
}

TEST_F(CatList, AnItemIsBoughtForItsPriceAndOneCatLessKeepsItsPopupOpen) {
    auto p = open(1);
    const Model::item item1 = *cats().getFromId(1)->itemAt(1);
    tapOn(*p->items[0].button);
    ASSERT_TRUE(p->purchase) << "item 1 is within reach at level 1";
    t.advance(300);

    score().set(item1.cost - 1);
    tapOn(*p->purchase->getArea);
    EXPECT_FALSE(cats().getFromId(1)->itemAt(1)->opened);
    EXPECT_DOUBLE_EQ(score().get(), item1.cost - 1);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"お金が足りません"});
    ASSERT_TRUE(p->purchase);
    EXPECT_FALSE(p->purchase->closing) << "the model was not asked, the popup stays";

    score().set(item1.cost);
    std::vector<double> rates;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "score-autoIncrementRate") rates.push_back(e.fields.value("rate", 0.0));
    });
    score().addEventListener(spy);
    tapOn(*p->purchase->getArea);
    score().removeEventListener(spy);
    EXPECT_TRUE(cats().getFromId(1)->itemAt(1)->opened);
    EXPECT_DOUBLE_EQ(score().get(), 0);
    EXPECT_EQ(rates, std::vector<double>{0.2}) << "the rate is recomputed once, with the x2 item";
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"アイテムを開放しました！"});
    t.advance(300);
    EXPECT_FALSE(p->purchase) << "the model's answer closed the item popup";
    EXPECT_EQ(p->items[0].picture->name, "picture");
    EXPECT_EQ(static_cast<engine::Image&>(*p->items[0].picture).tint().r, 255) << "a bought item in full colour";
}

TEST_F(CatList, EveryRefusalOfAnItemHasItsAlert) {
    // The popup refuses some taps itself; the controller tells the model's refusals.
    auto p = open(1);
    tapOn(*p->items[1].button); // item 2 needs level 20
    ASSERT_EQ(t.engine().alerts().size(), 1u);
    EXPECT_EQ(t.engine().alerts()[0].title, "ロックされています");
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"レベルが足りないよ！レベルアップしよう"});
    EXPECT_FALSE(p->purchase);
    close(p);

    auto locked = open(2);
    tapOn(*locked->items[0].button);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"キャラクターを開放しよう！"});
    close(locked);

    // Requests that reach the controller directly (a second tap of an old get area, say).
    Model::chara c1 = *cats().getFromId(1);
    c1.items[0].opened = true;
    cats().setData(1, c1);
    struct Case {
        int charaId, itemId;
        const char* alert;
    };
    for (auto [charaId, itemId, alert] :
         {Case{1, 1, "既に解放済みです"}, {1, 2, "レベルが足りません"}, {2, 1, "まずはねこを開放しましょう！"}}) {
        SCOPED_TRACE(alert);
        score().set(1e12);
        popups().dispatchEvent(
            Event("item_buy", {{"item", Model::toJson(*cats().getFromId(charaId)->itemAt(itemId))}}));
        EXPECT_DOUBLE_EQ(score().get(), 1e12) << "nothing is charged on a refusal";
        EXPECT_EQ(takeAlerts(), std::vector<std::string>{alert});
    }
    // A bought item tapped in its cell.
    auto again = open(1);
    tapOn(*again->items[0].button);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"このアイテムはもう持っているよ！"});
}

TEST_F(CatList, AQuickSecondTapOnAClosingPopupBuysNothing) {
    auto p = open(2);
    score().set(1e6);
    tapOn(*p->unlockButton);
    ASSERT_TRUE(cats().getFromId(2)->opened);
    ASSERT_TRUE(p->closing());
    // The unlock turned the level-up area on under the same finger; the popup still fades.
    ASSERT_TRUE(p->levelupArea->isHitTestable);
    const double left = score().get();
    tapObject(*p->levelupArea);
    tapObject(*p->unlockButton);
    tapObject(*p->items[0].button->children().front());
    EXPECT_EQ(cats().getFromId(2)->level, 1);
    EXPECT_DOUBLE_EQ(score().get(), left);
    EXPECT_FALSE(p->purchase);
    EXPECT_TRUE(takeAlerts().empty());
    t.advance(300);
    closeUnlockPopup();

    // The same for an item popup that the model's answer is closing.
    auto q = open(1);
    tapOn(*q->items[0].button);
    t.advance(300);
    score().set(1e6);
    tapOn(*q->purchase->getArea);
    ASSERT_TRUE(q->purchase && q->purchase->closing);
    takeAlerts(); // "アイテムを開放しました！"
    const double paid = score().get();
    tapObject(*q->purchase->getArea->children().front());
    EXPECT_DOUBLE_EQ(score().get(), paid);
    EXPECT_TRUE(takeAlerts().empty()) << "no 既に解放済みです for a tap nobody meant";
}

TEST_F(CatList, TheCloseEventComesOnceAndSaysWhetherAnUnlockClosedIt) {
    std::vector<nlohmann::ordered_json> closes;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "charaPopup" && e.fields.value("phase", "") == "close") closes.push_back(e.fields);
    });
    popups().addEventListener(spy);
    auto p = open(1);
    tapOn(*p->closeArea);
    tapObject(*p->closeArea->children().front()); // a second close tap while it fades
    t.advance(300);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0]["open"], false);

    auto q = open(2);
    score().set(100);
    tapOn(*q->unlockButton);
    t.advance(300);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[1]["open"], true);
    popups().removeEventListener(spy);
}

TEST_F(CatList, ListenersComeWithShowAndGoWithHideAndASecondHideIsHarmless) {
    auto& levelView = t.app().require<View::levelView>();
    const size_t modelShown = cats().listnersTable.size();
    EXPECT_TRUE(popups().hasEventListener(scene->viewListener()));
    EXPECT_TRUE(levelView.hasEventListener(scene->viewListener()));
    EXPECT_TRUE(cats().hasEventListener(scene->modelListener()));

    t.engine().scenes.hideOverlay("fade", 100);
    t.advance(200);
    EXPECT_EQ(t.engine().scenes.overlay(), "");
    EXPECT_FALSE(popups().hasEventListener(scene->viewListener()));
    EXPECT_FALSE(levelView.hasEventListener(scene->viewListener()));
    EXPECT_FALSE(cats().hasEventListener(scene->modelListener()));
    EXPECT_EQ(cats().listnersTable.size(), modelShown - 1) << "the cells keep listening with their page";

    // Hidden, the list does not act on a popup's request.
    score().set(1000);
    popups().dispatchEvent(Event("level_up", {{"id", 2}, {"opened", false}}));
    EXPECT_FALSE(cats().getFromId(2)->opened);

    // A second hide (the manager's and one by hand) changes nothing.
    t.engine().scenes.hideOverlay("fade", 100);
    t.advance(200);
    engine::SceneEvent hide;
    hide.name = "hide";
    scene->hide(hide);
    EXPECT_EQ(cats().listnersTable.size(), modelShown - 1);

    // Shown again: the same listeners, once each.
    t.engine().scenes.showOverlay(Controller::level::sceneName, {"fade", 100});
    t.advance(200);
    EXPECT_EQ(cats().listnersTable.size(), modelShown);
    score().set(1000);
    popups().dispatchEvent(Event("level_up", {{"id", 2}, {"opened", false}}));
    EXPECT_TRUE(cats().getFromId(2)->opened);
    EXPECT_DOUBLE_EQ(score().get(), 900) << "charged once";
}

TEST_F(CatList, CellsStopListeningWhenTheirPageIsTakenDown) {
    const size_t before = cats().listnersTable.size();
    auto page = scene->pageView;
    auto cell2 = page->cells[1];
    t.engine().scenes.removeScene(Controller::level::sceneName);
    t.frame();
    EXPECT_FALSE(scene->pageView);
    EXPECT_TRUE(page->removed());
    // The 15 cells and the hidden list's own listener are gone at once, not at a later event.
    EXPECT_EQ(cats().listnersTable.size(), before - 16);
    EXPECT_FALSE(cats().hasEventListener(cell2->listener));
    unlockUpTo(2);
    EXPECT_EQ(cell2->picture->name, "lock") << "a cell of a page that is gone is left alone";

    // The list made anew shows the unlock and listens again.
    t.engine().scenes.showOverlay(Controller::level::sceneName, {"fade", 100});
    t.advance(200);
    ASSERT_TRUE(scene->pageView);
    EXPECT_NE(scene->pageView, page);
    EXPECT_EQ(scene->pageView->cells[1]->picture->name, "icon");
    EXPECT_EQ(cats().listnersTable.size(), before);
}

TEST_F(CatList, APopupStopsListeningOnceItIsClosed) {
    const size_t before = cats().listnersTable.size();
    auto p = open(1);
    EXPECT_EQ(cats().listnersTable.size(), before + 1);
    close(p);
    EXPECT_TRUE(p->closed());
    EXPECT_FALSE(p->group->parent()) << "removed from the stage";
    EXPECT_EQ(cats().listnersTable.size(), before);
    EXPECT_TRUE(popups().popups().empty());
}

TEST_F(CatList, ACatIsSharedWithItsPictureAndTheScoreWithoutItsFraction) {
    auto p = open(1);
    score().set(1234.99);
    const Plugin::share_option o = scene->charaShareOption(1);
    EXPECT_EQ(o.message, "【1234匹】匹のねこが生まれました！「ころりんみけだま！」 #ころりんみけだま");
    EXPECT_EQ(o.image, "Images/share/chara/1.jpg");
    EXPECT_TRUE(std::filesystem::exists(t.engine().folders.resource / o.image));
    EXPECT_EQ(o.type, "chara");
    EXPECT_FALSE(o.fever.has_value());
    EXPECT_FALSE(o.listener);
    std::vector<std::string> types;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "charaPopup-share") types.push_back(e.fields.value("type", ""));
    });
    popups().addEventListener(spy);
    // The recording sheet: the desktop one would lay its panel over the list.
    auto sheet = std::make_unique<platform::RecordingShareSheet>();
    auto* shared = sheet.get();
    t.app().require<Plugin::share>().useSheet(std::move(sheet));
    tapOn(*p->lineArea);
    ASSERT_TRUE(testsupport::tapBack(t.app())); // back from LINE
    tapOn(*p->twitterArea);
    EXPECT_EQ(types, (std::vector<std::string>{"line", "twitter"}));
    EXPECT_EQ(shared->lineAddresses.size(), 1u);
    ASSERT_EQ(shared->shared.size(), 1u);
    EXPECT_EQ(shared->shared[0].images.at(0).filename(), "1.jpg");
    EXPECT_TRUE(takeAlerts().empty());
    close(p);
    auto locked = open(2);
    tapOn(*locked->lineArea);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"まずはねこを解放しましょう！"});
    popups().removeEventListener(spy);
}

} // namespace
