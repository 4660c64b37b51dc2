// The store overlay on the whole game, headless: a fresh page at every opening filled from the
// models, teasers, cases and tools bought in order with exactly their price deducted after the
// model's success, every refusal's alert, the item popup's rules, and a page taken down with its
// popup so the store never locks.
#include "Controller/store.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Model/reward.h"
#include "Model/scoreModel.h"
#include "Model/spModel.h"
#include "Model/stageModel.h"
#include "Model/store_model.h"
#include "Model/ticketModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/number.h"
#include "Startup.h"
#include "View/menuView.h"
#include "View/storeView.h"
#include "engine/Engine.h"
#include "support/GameFixture.h"
#include "support/Away.h"
#include "support/TestApp.h"
#include "tools/assetgen/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::TestApp;
using Popup = View::storeView::popup;

// A finished player (tutorial step 4) with the store open through its tab.
struct Store : ::testing::Test {
    TestApp t{testsupport::screenOptions(5)};
    // Belongs to the app inside t. It stays null until launch() has opened the store; later tests
    // close and reopen the overlay through this same pointer, and just its pageView changes.
    Controller::store* scene = nullptr;

    void SetUp() override { launch(); }

    // The stand-in's promoted app; off unless a test wants the card.
    bool withOffer = false;

    // The server script and the saved files are put in place before Startup::main, so the app
    // already has them when it starts. A fatal failure here during SetUp makes gtest skip the test
    // body.
    void launch(const std::string& spJson = "") {
        if (!withOffer) t.server().script("store/reward.php", gameserver::Script::reply(200, "{}").always());
        std::filesystem::create_directories(t.documents());
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the app starts.
        std::ofstream(t.documents() / "tutorial.json") << "4";
        // A best score past the review's threshold: the review prompt is not this screen's business.
        std::ofstream(t.documents() / Model::scoreModel::file) << R"({"maxScore": 10001})";
        // With no text given no file is written, and the player starts with no teasers and room
        // for two, as the first test checks.
        if (!spJson.empty()) std::ofstream(t.documents() / "sp.json") << spJson;
        Startup::main(t.app());
        t.advance(0);
        openStore();
        scene = &t.app().require<Controller::store>();
        ASSERT_TRUE(scene->pageView);
    }
    // An ASSERT leaves just the function it stands in, so after a failure here a caller in the
    // middle of a test still runs on.
    void openStore() {
        t.app().require<View::menuView>().tapBtn("store");
        t.advance(200);
        ASSERT_EQ(t.engine().scenes.overlay(), Controller::store::sceneName);
    }

    Model::scoreModel& score() { return t.app().require<Model::scoreModel>(); }
    View::storeView& view() { return t.app().require<View::storeView>(); }
    // Valid while the store is open. Closing empties pageView and the next opening fills it with
    // another page, so ask again after a reopening instead of keeping the reference.
    View::storeView::page& page() { return *scene->pageView; }

    // Taps a screen position, the middle of the object's bounds, not the object itself: bounds of
    // 100 to 300 by 40 to 80 give (200, 60). Whatever lies on top there gets the tap, which is how
    // the veil is tested.
    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Scrolls the page so the object shows, then taps it.
    void scrollAndTap(const engine::DisplayObject& o) {
        auto& sv = *page().scrollView;
        const engine::Bounds b = o.contentBounds();
        const double window = sv.contentBounds().yMin + sv.viewHeight() / 2;
        // A smaller scrollY moves the content up. With the object's middle at 900 and the window's
        // at 500, scrollY drops by 400 and the object lands in the middle.
        sv.scrollToY(sv.scrollY() - ((b.yMin + b.yMax) / 2 - window));
        // tapOn reads the bounds afresh, because b still holds the place from before the
        // scrolling.
        tapOn(o);
    }
    std::shared_ptr<Popup> openOffer(const engine::DisplayObject& buy) {
        scrollAndTap(buy);
        auto p = view().openItemPopup();
        // EXPECT, not ASSERT, since a function that returns a value can't use ASSERT. The result
        // may therefore be null, and callers check it before use.
        EXPECT_TRUE(p) << "the offer opened no popup";
        return p;
    }
    // The messages of the alerts now open, oldest first; then presses them all away.
    std::vector<std::string> takeAlerts() {
        std::vector<std::string> out;
        // Messages are copied first because the presses below empty the list. A second call
        // straight after returns nothing.
        for (const auto& a : t.engine().alerts()) out.push_back(a.message);
        while (!t.engine().alerts().empty()) t.engine().pressAlert(1);
        return out;
    }
    // The text of a named child of the page's group tree.
    static std::shared_ptr<engine::Text> textNamed(const engine::Group& g, const std::string& name) {
        // Searches depth first and returns the first text with that name. An object of another
        // kind with the same name doesn't end the search, and a group is searched whatever it is
        // called.
        for (const auto& c : g.children()) {
            if (c->name == name)
                if (auto txt = std::dynamic_pointer_cast<engine::Text>(c)) return txt;
            if (auto sub = std::dynamic_pointer_cast<engine::Group>(c))
                if (auto found = textNamed(*sub, name)) return found;
        }
        return nullptr;
    }
    // What a digit row shows, read back from its pictures' names.
    static std::string digits(const Module::numberRow& row) {
        std::string s;
        // Joins the file stems in child order, so pictures named 1 and 0 read "10". Children that
        // are not images are skipped.
        for (const auto& c : row.inner->children()) {
            auto img = std::dynamic_pointer_cast<engine::Image>(c);
            if (!img) continue;
            const std::string file = std::filesystem::path(img->path()).stem().string();
            s += file;
        }
        return s;
    }
    void shot(const std::string& name) {
        // The picture in the test's own folder must succeed; the extra copy, made when the
        // variable is set, is not checked.
        ASSERT_TRUE(t.engine().screenshot((t.dir() / (name + ".png")).string()));
        if (const char* dir = std::getenv("MIKEDAMA_SHOTS"))
            t.engine().screenshot((std::filesystem::path(dir) / (name + ".png")).string());
    }
};

TEST_F(Store, AFreshPageShowsTheBellsTheTeasersAndTheNextTool) {
    auto& p = page();
    ASSERT_TRUE(p.feverCount && p.spHeld && p.spLimit);
    EXPECT_EQ(digits(*p.feverCount), "0");
    EXPECT_EQ(digits(*p.spHeld), "0");
    EXPECT_EQ(digits(*p.spLimit), "2");
    ASSERT_TRUE(p.nextTeaserBuy);
    for (const auto& b : p.caseBuys) EXPECT_TRUE(b);
    EXPECT_EQ(p.offeredStage, 2);
    ASSERT_TRUE(textNamed(*p.group, "stageName"));
    EXPECT_EQ(textNamed(*p.group, "stageName")->text(), "ノーマルねこつまみ");
    EXPECT_EQ(textNamed(*p.group, "nextTeaserPrice")->text(), "1,000");
    // The three areas keep their reserved places, stacked from 70 + _SH.
    const double sh = t.app().g.SH;
    // With SH at 0 the tops are 70, 390 and 1270: 320 for the bells' area and 880 for the teasers'
    // area.
    EXPECT_DOUBLE_EQ(p.feverTop, 70 + sh);
    EXPECT_DOUBLE_EQ(p.spTop, 70 + sh + 320);
    EXPECT_DOUBLE_EQ(p.stageTop, 70 + sh + 320 + 880);
    shot("store_top");
    p.scrollView->scrollToY(p.scrollView->minScrollY());
    shot("store_bottom");
    // The tool card's buy area scrolls clear of the tab bar.
    const double barTop = t.app().require<View::menuView>().group()->contentBounds().yMin;
    EXPECT_LT(p.stageBuy->contentBounds().yMax, barTop);

    // Every opening builds a new page; the one before leaves the screen.
    std::weak_ptr<View::storeView::page> first = scene->pageView;
    // Holding the group keeps it alive, so removed() can still be asked after the page is gone.
    // The weak pointer owns nothing and expires once the last owner lets the page go. The
    // reference p must not be used after the store closes below.
    auto firstGroup = page().group;
    t.app().require<View::menuView>().tapBtn("game");
    t.advance(200);
    EXPECT_FALSE(scene->pageView);
    EXPECT_TRUE(firstGroup->removed());
    // Added while the store is closed, so the 1 expected below can't come from a redraw of the old
    // page.
    t.app().require<Model::ticketModel>().addNumber();
    openStore();
    EXPECT_NE(scene->pageView.get(), nullptr);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(digits(*page().feverCount), "1") << "the bell count is read at the opening";
}

TEST_F(Store, TeasersCostTenfoldEachAndTheCaseLimitsThem) {
    // Exactly the first two prices, 1,000 and 10,000, so the score ends at 0 and the third attempt
    // meets the limit of two.
    score().set(11000);
    auto pop = openOffer(*page().nextTeaserBuy);
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->item.type, "spitem");
    EXPECT_DOUBLE_EQ(pop->buyButton->contentWidth(), 490) << "a teaser's gold button spans the card";
    EXPECT_EQ(pop->cost->text(), "1,000");
    shot("store_popup_teaser");

    struct Case {
        // The score before and after the tap; each row's after is the next row's before, so the
        // rows depend on their order.
        double before, after;
        const char* alert;
        const char* cost;
    };
    // The popup shows the price the Japanese way (format with no decimals).
    for (auto [before, after, message, cost] : {Case{11000, 10000, "ねこじゃらしを購入しました。", "1万0"},
                                                {10000, 0, "ねこじゃらしを購入しました。", "10万0"},
                                                {0, 0, "既に上限いっぱいです", "10万0"}}) {
        SCOPED_TRACE(message);
        EXPECT_DOUBLE_EQ(score().get(), before);
        tapOn(*pop->buyButton);
        EXPECT_DOUBLE_EQ(score().get(), after);
        // In the third row the score is 0 and the price 100,000, yet the alert speaks of the
        // limit: the limit is judged before the money.
        EXPECT_EQ(takeAlerts(), std::vector<std::string>{message});
        EXPECT_FALSE(pop->removed()) << "the teaser popup stays open";
        // Read after the tap, so a purchase shows the next teaser's price: 1万0 is 10,000 and 10万0
        // is 100,000. The refused third attempt leaves it as it was.
        EXPECT_EQ(pop->cost->text(), cost);
    }
    EXPECT_EQ(digits(*page().spHeld), "2") << "the teaser area is redrawn after every attempt";
}

TEST_F(Store, APriceOneCatShortIsRefusedWithItsAlert) {
    score().set(999);
    auto pop = openOffer(*page().nextTeaserBuy);
    ASSERT_TRUE(pop);
    tapOn(*pop->buyButton);
    EXPECT_DOUBLE_EQ(score().get(), 999);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"お金が足りないよ〜"});
    // The refused popup is still up and would keep the next offer from opening, so it is closed by
    // hand.
    tapOn(*pop->closeArea);
    EXPECT_TRUE(pop->removed());

    // One below the first tool's price of 50,000.
    score().set(49999);
    pop = openOffer(*page().stageBuy);
    ASSERT_TRUE(pop);
    tapOn(*pop->buyButton);
    EXPECT_DOUBLE_EQ(score().get(), 49999);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"お金が足りないよ〜"});
    EXPECT_FALSE(pop->removed());
}

TEST_F(Store, CasesAreBoughtInOrderAndCloseTheirPopup) {
    // Enough for the second case, which costs 100,000, so the refusal below is about the order and
    // not the money.
    score().set(200000);
    // caseBuys counts from 0, so index 1 is the second case.
    auto pop = openOffer(*page().caseBuys[1]);
    ASSERT_TRUE(pop);
    EXPECT_DOUBLE_EQ(pop->buyButton->contentWidth(), 240) << "a case's gold button is the left half";
    shot("store_popup_case");
    tapOn(*pop->buyButton);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"順番にしか解放できません"});
    EXPECT_DOUBLE_EQ(score().get(), 200000);
    tapOn(*pop->closeArea);

    pop = openOffer(*page().caseBuys[0]);
    ASSERT_TRUE(pop);
    tapOn(*pop->buyButton);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"ねこじゃらしの持てる上限が増えました"});
    // The first case costs 1,000; the second, bought further down, takes 199,000 to 99,000.
    EXPECT_DOUBLE_EQ(score().get(), 199000);
    EXPECT_TRUE(pop->removed()) << "a bought case closes its popup";
    EXPECT_EQ(digits(*page().spLimit), "4");

    // An owned case keeps its buy area and still opens a popup; the refusal comes at the purchase.
    // This popup stays open and has to be closed before the next offer.
    pop = openOffer(*page().caseBuys[0]);
    ASSERT_TRUE(pop);
    tapOn(*pop->buyButton);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"既に購入済みです"});
    tapOn(*pop->closeArea);
    pop = openOffer(*page().caseBuys[1]);
    ASSERT_TRUE(pop);
    tapOn(*pop->buyButton);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"ねこじゃらしの持てる上限が増えました"});
    EXPECT_DOUBLE_EQ(score().get(), 99000);
    EXPECT_EQ(digits(*page().spLimit), "6");
}

TEST_F(Store, ToolsAreOfferedInOrderAndRaiseTheTap) {
    // The five prices add up to 505,050,550,000, so the score lasts through the whole loop.
    score().set(600000000000);
    struct Case {
        int offered;
        const char* name;
        double price;
        double tap;
    };
    for (auto [offered, name, price, tap] : {Case{2, "ノーマルねこつまみ", 50000, 20},
                                             {3, "レアねこつまみ", 500000, 400},
                                             {4, "スーパーレアねこつまみ", 50000000, 10000},
                                             {5, "ウルトラスーパーレアねこつまみ", 5000000000, 1000000},
                                             {6, "レジェンドねこつまみ", 500000000000, 100000000}}) {
        SCOPED_TRACE(name);
        // Stops the test at the first wrong tool, because every later row relies on the purchase
        // before it.
        ASSERT_EQ(page().offeredStage, offered);
        EXPECT_EQ(textNamed(*page().stageCard, "stageName")->text(), name);
        auto pop = openOffer(*page().stageBuy);
        ASSERT_TRUE(pop);
        if (offered == 2) shot("store_popup_tool");
        if (offered == 5) shot("store_popup_tool5");
        const double before = score().get();
        tapOn(*pop->buyButton);
        // Compared with the score read just before the tap, so each row checks its own price and
        // not a running total.
        EXPECT_DOUBLE_EQ(score().get(), before - price);
        EXPECT_TRUE(pop->removed());
        EXPECT_EQ(takeAlerts(), std::vector<std::string>{"ねこつまみを増強したよ！"});
        EXPECT_DOUBLE_EQ(score().getTapScore(), tap);
    }
    // Every tool owned: the card keeps the last one, and the model refuses it again.
    EXPECT_EQ(page().offeredStage, 6);
    // About 95,000,000,000 is left after the loop, less than the last tool's price. The score is
    // filled up again so that a lack of money can't be the reason for the refusal.
    score().set(600000000000);
    auto pop = openOffer(*page().stageBuy);
    ASSERT_TRUE(pop);
    tapOn(*pop->buyButton);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"既に解放済みです"});
    EXPECT_FALSE(pop->removed());
}

// Where a text's letters lie: a wrapped text's box is wider than its lines.
engine::Bounds ink(const engine::Text& t) {
    engine::Bounds b = t.contentBounds();
    // A width of 0 or less means the text isn't wrapped, and its bounds are used as they are.
    if (t.def().width <= 0) return b;
    // Takes the lines as centred in their box: a box from 100 to 500 with a widest line of 200
    // gives 200 to 400. The height is left alone.
    const double half = Module::widestLine(t) / 2, cx = (b.xMin + b.xMax) / 2;
    return {cx - half, b.yMin, cx + half, b.yMax};
}

// The text lies inside the named place of the picture (from the art's own description), with
// margin to spare, and no wrapped line is wider than its box (it would be cut off).
void expectInside(const engine::Text& text, const engine::DisplayObject& picture, const std::string& art,
                  const std::string& region, double margin) {
    SCOPED_TRACE(art + " " + region + ": " + text.text());
    const auto* a = tools::assetgen::defaultManifest().find(art);
    ASSERT_TRUE(a);
    const auto regions = tools::assetgen::regionsOf(*a);
    // Checked first because at() throws on a missing name. A failed ASSERT ends this helper alone,
    // and the calling test goes on to its next text.
    ASSERT_TRUE(regions.count(region));
    const auto& r = regions.at(region);
    const engine::Bounds p = picture.contentBounds(), b = ink(text);
    if (text.def().width > 0) { EXPECT_LE(Module::widestLine(text), text.def().width); }
    // Regions are measured from the picture's top left corner. With the picture at 100, a region
    // starting at 20 and a margin of 4, the letters must begin at 124 or later.
    EXPECT_GE(b.xMin, p.xMin + r.x + margin);
    EXPECT_LE(b.xMax, p.xMin + r.x + r.w - margin);
    EXPECT_GE(b.yMin, p.yMin + r.y + margin);
    EXPECT_LE(b.yMax, p.yMin + r.y + r.h - margin);
}

std::shared_ptr<engine::DisplayObject> childNamed(const engine::Group& g, const std::string& name) {
    // Looks at direct children alone, of whatever kind, unlike textNamed, which goes down the
    // tree. Returns null when nothing matches.
    for (const auto& c : g.children())
        if (c->name == name) return c;
    return nullptr;
}

TEST_F(Store, EveryCardAndPopupKeepsItsTextsInsideTheirPlates) {
    auto& p = page();
    // The teaser card and the four cases.
    const auto teaserCard = childNamed(*p.spContent, "nextTeaser");
    ASSERT_TRUE(teaserCard);
    expectInside(*textNamed(*p.spContent, "nextTeaserName"), *teaserCard, "Images/store/spBg1.png", "name", 2);
    expectInside(*textNamed(*p.spContent, "nextTeaserPrice"), *teaserCard, "Images/store/spBg1.png", "price", 4);
    // The names count the cases from 1, while caseBuys counts from 0, hence the k - 1 further
    // down.
    for (int k = 1; k <= 4; ++k) {
        const auto bg = childNamed(*p.spContent, "case" + std::to_string(k));
        ASSERT_TRUE(bg);
        const std::string n = std::to_string(k);
        expectInside(*textNamed(*p.spContent, "caseName" + n), *bg, "Images/store/spItemBg.png", "name", 2);
        expectInside(*textNamed(*p.spContent, "casePrice" + n), *bg, "Images/store/spItemBg.png", "price", 4);
    }
    auto popupTexts = [&](const std::shared_ptr<Popup>& pop, const std::string& art, const std::string& shotName) {
        ASSERT_TRUE(pop);
        const auto cardPicture = childNamed(*pop->card, "cardPicture");
        ASSERT_TRUE(cardPicture);
        expectInside(*textNamed(*pop->card, "name"), *cardPicture, art, "name", 4);
        expectInside(*textNamed(*pop->card, "detail"), *cardPicture, art, "detail", 8);
        expectInside(*pop->cost, *cardPicture, art, "cost", 2);
        shot(shotName);
        // Closes the popup it was given, so the next openOffer can succeed. A caller that wants to
        // buy afterwards must open another one.
        tapOn(*pop->closeArea);
    };
    popupTexts(openOffer(*p.nextTeaserBuy), "Images/store/popup3.png", "store_text_teaser");
    for (int k = 1; k <= 4; ++k)
        popupTexts(openOffer(*p.caseBuys[static_cast<size_t>(k - 1)]), "Images/store/popup.png",
                   "store_text_case" + std::to_string(k));

    // Every tool in turn: its card and its popup.
    score().set(1e12);
    for (int tool = 2; tool <= 6; ++tool) {
        SCOPED_TRACE(tool);
        ASSERT_EQ(page().offeredStage, tool);
        // Asked of the page again in every round, since the purchase at the end of a round changes
        // the tool on offer.
        const auto banner = childNamed(*page().stage, "banner");
        ASSERT_TRUE(banner);
        for (auto [name, region] : {std::pair{"stageName", "name"}, {"stageDetail", "detail"}, {"stagePrice", "price"}})
            expectInside(*textNamed(*page().stageCard, name), *banner, "Images/store/stage.png", region, 4);
        auto pop = openOffer(*page().stageBuy);
        popupTexts(pop, "Images/store/popup.png", "store_text_tool" + std::to_string(tool));
        // The first popup was measured and closed by popupTexts; this second one makes the
        // purchase that brings up the next tool.
        pop = openOffer(*page().stageBuy);
        ASSERT_TRUE(pop);
        tapOn(*pop->buyButton);
        takeAlerts();
    }
}

View::storeItem aCase() {
    View::storeItem item;
    item.type = "spbox";
    item.id = 1;
    return item;
}

TEST_F(Store, OnePopupAtATimeAndItsVeilCoversTheTabBar) {
    auto pop = openOffer(*page().nextTeaserBuy);
    ASSERT_TRUE(pop);
    // A second offer under the veil opens nothing, and the tab bar can't be reached.
    EXPECT_FALSE(view().openPopup(page(), aCase()));
    t.engine().tap(80, t.app().g.H - 50);
    // Gives a change of scene time to finish, so a tap that had reached the tab bar would show in
    // the next check.
    t.advance(200);
    EXPECT_EQ(t.engine().scenes.overlay(), Controller::store::sceneName);
    tapOn(*pop->closeArea);
    EXPECT_TRUE(pop->removed());
    EXPECT_TRUE(view().openPopup(page(), aCase())) << "closing allows the next one";
}

TEST_F(Store, TakingThePageDownTakesItsPopupAndNeverLocksTheStore) {
    auto pop = openOffer(*page().nextTeaserBuy);
    ASSERT_TRUE(pop);
    // Something else closes the overlay while the popup is up (an ad, a server popup).
    t.engine().scenes.hideOverlay("fade", 100);
    // Longer than the fade of 100, so the overlay is fully gone before the checks. The test's own
    // pointer keeps the popup object alive to be asked.
    t.advance(200);
    EXPECT_TRUE(pop->removed());
    EXPECT_FALSE(view().openItemPopup());
    openStore();
    EXPECT_TRUE(openOffer(*page().nextTeaserBuy)) << "the store opened again is not locked";
}

TEST_F(Store, ListenersComeWithShowAndGoWithHideAndASecondHideIsHarmless) {
    auto& sp = t.app().require<Model::spModel>();
    auto& ticket = t.app().require<Model::ticketModel>();
    auto& stage = t.app().require<Model::stageModel>();
    // The list's type is spelled out because the three pointers have different classes and no
    // common type would be deduced.
    for (Module::object* m : std::initializer_list<Module::object*>{&sp, &ticket, &stage})
        EXPECT_TRUE(m->hasEventListener(scene->modelListener()));
    EXPECT_TRUE(view().hasEventListener(scene->viewListener()));
    t.app().require<View::menuView>().tapBtn("game");
    t.advance(200);
    // The baseline is taken with the store closed, after the first hide, so the later comparisons
    // show whether one more opening and closing leaves a listener behind.
    const size_t spCount = sp.listnersTable.size(), ticketCount = ticket.listnersTable.size(),
                 stageCount = stage.listnersTable.size();
    for (Module::object* m : std::initializer_list<Module::object*>{&sp, &ticket, &stage})
        EXPECT_FALSE(m->hasEventListener(scene->modelListener()));
    EXPECT_FALSE(view().hasEventListener(scene->viewListener()));

    // Open and close again: the counts come back to where they were.
    openStore();
    EXPECT_EQ(sp.listnersTable.size(), spCount + 2) << "the page's listener and the controller's";
    t.app().require<View::menuView>().tapBtn("game");
    t.advance(200);
    EXPECT_EQ(sp.listnersTable.size(), spCount);
    EXPECT_EQ(ticket.listnersTable.size(), ticketCount);
    EXPECT_EQ(stage.listnersTable.size(), stageCount);

    engine::SceneEvent hide;
    hide.name = "hide";
    // Two full hides are handed straight to the scene while its page is already down. The listener
    // count must not fall below the baseline, which would mean someone else's listener was taken.
    for (auto phase :
         {engine::ScenePhase::Will, engine::ScenePhase::Did, engine::ScenePhase::Will, engine::ScenePhase::Did}) {
        hide.phase = phase;
        scene->hide(hide);
    }
    EXPECT_EQ(sp.listnersTable.size(), spCount);
}

// Ten teasers held with the largest case: no next teaser to sell; counts and cases as usual.
struct FullStore : Store {
    // Replaces the plain launch, so the saved teasers are there before the app starts.
    void SetUp() override { launch(R"({"number": 10, "box": 10, "opened": 4})"); }
};

TEST_F(FullStore, TenTeasersHeldLeaveNoNextTeaserCard) {
    EXPECT_FALSE(page().nextTeaserBuy);
    EXPECT_EQ(digits(*page().spHeld), "10");
    EXPECT_EQ(digits(*page().spLimit), "10");
    // The cases keep their buy areas even with all four opened.
    for (const auto& b : page().caseBuys) EXPECT_TRUE(b);
}

// The stand-in's promoted app has arrived and the ad configuration said "not developed".
struct StoreOffer : Store {
    void SetUp() override {
        // Must come before launch(), which otherwise scripts the empty reply.
        withOffer = true;
        launch();
        ASSERT_TRUE(t.pumpUntil([&] { return t.app().require<Model::store_model>().hasReward(); }, 600));
        t.app().g.isDeveloped = false;
        // The page is filled when it opens, and the first one was built before isDeveloped was set
        // here, so the store is closed and opened again to get the card.
        reopen();
    }
    void reopen() {
        t.app().require<View::menuView>().tapBtn("game");
        t.advance(200);
        openStore();
    }
    int bells() { return t.app().require<Model::ticketModel>().getNumber(); }
    // The analytics events logged with this name (the debug log's fields are tab-separated).
    size_t logged(const std::string& event) const {
        return static_cast<size_t>(std::count_if(t.log.begin(), t.log.end(), [&](const std::string& l) {
            // The name must be followed by a tab or end the line, so counting shop_reward doesn't
            // also count shop_reward_twice.
            return l.find("analytics:\t" + event + "\t") != std::string::npos || l.ends_with("analytics:\t" + event);
        }));
    }
};

TEST_F(StoreOffer, TheCardLeadsThePageAndItsFirstVisitPaysOneBellASecondLater) {
    auto& p = page();
    ASSERT_TRUE(p.rewardCard && p.rewardButton);
    const double sh = t.app().g.SH;
    EXPECT_DOUBLE_EQ(p.rewardTop, 70 + sh);
    // With SH at 0 the card starts at 70 and the bells at 280.
    EXPECT_DOUBLE_EQ(p.feverTop, 70 + sh + 200 + 10) << "the areas move down by the card and its gap";
    EXPECT_EQ(textNamed(*p.group, "rewardName")->text(), "にゃんこパズル");
    EXPECT_EQ(textNamed(*p.group, "rewardPrice")->text(), "無料");
    // The app's picture comes from the server into the cache and is fitted to its plate.
    ASSERT_TRUE(t.pumpUntil([&] { return t.app().require<Module::display>().downloading() == 0; }, 600));
    t.advance(20);
    const engine::Bounds card = p.rewardCard->contentBounds(); // the banner's
    bool pictured = false;
    for (const auto& c : p.rewardCard->children())
        if (c->name == "rewardImage") {
            // Inside its plate (18, 18, 124 x 124 on the banner).
            const engine::Bounds b = c->contentBounds();
            // Stays false when the picture is missing or tiny, so the bounds checks can't pass
            // merely because there was nothing to measure.
            pictured = b.xMax - b.xMin > 50;
            EXPECT_GE(b.xMin, card.xMin + 18);
            EXPECT_GE(b.yMin, card.yMin + 18);
            // 142 is the plate's start of 18 plus its side of 124.
            EXPECT_LE(b.xMax, card.xMin + 142);
            EXPECT_LE(b.yMax, card.yMin + 142);
        }
    EXPECT_TRUE(pictured);
    shot("store_offer");

    const int before = bells();
    tapOn(*p.rewardButton);
    EXPECT_EQ(t.app().require<Plugin::browser>().opened().back(), t.server().url("store.php?app=1"));
    ASSERT_TRUE(testsupport::tapBack(t.app())); // back from the app's page
    EXPECT_EQ(logged("shop_reward"), 1u) << "logged at once";
    t.advance(900);
    EXPECT_TRUE(takeAlerts().empty()) << "the answer waits a second";
    // 900 and 200 make 1,100, so the two checks stand on either side of the one second wait.
    t.advance(200);
    EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"フィーバー鈴を１枚GETしました！！"}));
    EXPECT_EQ(bells(), before + 1);

    tapOn(*p.rewardButton);
    ASSERT_TRUE(testsupport::tapBack(t.app()));
    EXPECT_EQ(logged("shop_reward_twice"), 1u);
    // Still one: the repeat visit is logged under its own name and not under both.
    EXPECT_EQ(logged("shop_reward"), 1u);
    t.advance(1100);
    EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"同じアプリでは１度しかフィーバー鈴をもらえないよ。。"}));
    EXPECT_EQ(bells(), before + 1) << "a later visit pays nothing";
    // Both visits are recorded, although just the first paid a bell.
    EXPECT_EQ(t.app().require<Model::reward>().visits().size(), 2u);
}

TEST_F(StoreOffer, TheBellComesEvenWhenTheStoreClosedMeanwhile) {
    const int before = bells();
    tapOn(*page().rewardButton);
    ASSERT_TRUE(testsupport::tapBack(t.app()));
    // Leaves the store while the answer is still waiting; the 1,200 that follow take in both the
    // closing and the rest of the second.
    t.app().require<View::menuView>().tapBtn("game");
    t.advance(1200);
    EXPECT_FALSE(scene->pageView);
    EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"フィーバー鈴を１枚GETしました！！"}));
    EXPECT_EQ(bells(), before + 1);
    // The store no longer listens: a visit from elsewhere is not answered.
    t.app().require<Model::reward>().appGet({{"id", 2}, {"url", "https://example.test/2"}});
    ASSERT_TRUE(testsupport::tapBack(t.app()));
    t.advance(1200);
    // A first visit and a repeated one both bring an alert while the store listens, so silence
    // after more than a second shows that nobody answered.
    EXPECT_TRUE(takeAlerts().empty());
}

TEST_F(StoreOffer, NoCardWhileDevelopedOrWithoutAnOffer) {
    auto& offers = t.app().require<Model::store_model>();
    // A copy, because the loop overwrites offers.reward and the first row needs the real offer.
    const nlohmann::ordered_json offer = offers.reward;
    struct Case {
        bool developed;
        nlohmann::ordered_json reward;
        const char* why;
    };
    // The first row has an offer but isDeveloped set; the other two clear the flag and take the
    // offer away, once as null and once as an empty object. Each row thus lacks a single condition
    // for the card.
    for (const auto& [developed, reward, why] : {Case{true, offer, "developed"},
                                                 {false, nullptr, "no offer"},
                                                 {false, nlohmann::ordered_json::object(), "empty"}}) {
        SCOPED_TRACE(why);
        t.app().g.isDeveloped = developed;
        offers.reward = reward;
        // The flag and the offer are set before this, since the new page reads them as it is
        // built.
        reopen();
        EXPECT_FALSE(page().rewardCard);
        // Without the card the bells return to the top, with no gap of 210 left behind.
        EXPECT_DOUBLE_EQ(page().feverTop, 70 + t.app().g.SH);
    }
}

} // namespace
