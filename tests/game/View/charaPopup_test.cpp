// The cat detail popup on the whole game, headless: what a locked and an opened cat show, the
// item cells' locks following the level, the opening animation and its event, the veil above
// the header that swallows taps, and the interstitial of every fourth opening.
#include "View/charaPopupView.h"

#include "App.h"
#include "Controller/level.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Module/displayutil.h"
#include "View/headerView.h"
#include "engine/Engine.h"
#include "tools/assetgen/manifest.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A finished player looking at the cat list, which carries out the popup's requests.
struct CatPopup : testsupport::GameFixture {
    CatPopup() : GameFixture(9) {}

    void SetUp() override {
        GameFixture::SetUp();
        showCatList();
    }

    Model::charaModel& cats() { return t.app().require<Model::charaModel>(); }
    View::charaPopupView& view() { return t.app().require<View::charaPopupView>(); }

    // Opens a popup and lets its 300 ms animation finish, so that taps and bounds meet the card at
    // full size. The reference is to a popup the module holds: it must not be used after
    // closeAll() unless a shared pointer is kept elsewhere.
    View::charaPopupView::popup& open(int id) {
        auto p = view().newPopup(*cats().getFromId(id));
        t.advance(400);
        return *p;
    }
    // Taps the centre of the object's bounds through the engine, so whatever lies on top there
    // gets the tap. Bounds from 100 to 200 give 150.
    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void closeAll() {
        // Goes over a copy, because a closed popup leaves the module's list, and the copy keeps
        // each one alive meanwhile. The 300 ms that follow outlast the 170 ms fade.
        for (auto& p : std::vector(view().popups())) p->close(false);
        t.advance(300);
    }
};

// A missing object counts as not shown, as with item 1's lock, which is null. Only the object's
// own flag is read, not its parents'.
bool shown(const std::shared_ptr<engine::DisplayObject>& o) { return o && o->isVisible; }

TEST_F(CatPopup, LockedAndOpenedCatsShowTheirOwnTexts) {
    struct Case {
        int id;
        const char* name;
        const char* production;
        bool opened;
        const char* cost; // cat 1's next level (16 cats), or the unlock price
    };
    for (auto [id, name, production, opened, cost] : {Case{1, "パステルとりお", "0.1 匹 / 秒", true, "16 匹"},
                                                      {2, "◯◯◯", "0.0 匹 / 秒", false, "100 匹"},
                                                      {3, "◯◯◯", "0 匹 / 秒", false, "400 匹"}}) {
        SCOPED_TRACE(id);
        auto& p = open(id);
        const Model::chara& c = *cats().getFromId(id);
        EXPECT_EQ(p.name->text(), name);
        EXPECT_EQ(p.level->text(), "Lv. 1");
        EXPECT_EQ(p.production->text(), production);
        // The detail text is shown for a locked cat too; only its name is masked.
        EXPECT_EQ(p.detail->text(), c.detail);
        EXPECT_EQ(shown(p.picture), opened);
        EXPECT_EQ(shown(p.lockPicture), !opened);
        EXPECT_EQ(p.levelupCost->isVisible, opened);
        EXPECT_EQ(p.unlockCost->isVisible, !opened);
        EXPECT_EQ(p.levelupArea->isHitTestable, opened);
        EXPECT_EQ(p.unlockButton->isVisible, !opened);
        EXPECT_EQ((opened ? p.levelupCost : p.unlockCost)->text(), cost);
        closeAll();
    }
}

TEST_F(CatPopup, ItemLocksFollowTheCatsLevel) {
    // Cat 1 one level below item 2's 20.
    Model::chara c = *cats().getFromId(1);
    c.level = 19;
    // c is a copy, so the new level counts only once it is written back, and that has to happen
    // before the popup opens on it.
    cats().setData(1, c);
    auto& p = open(1);
    // Sums up a cell as one string: filter and lock visible with the badge hidden give "filter
    // lock ", with its trailing space. Item ids start at 1, the cells at 0.
    auto look = [&](int itemId) {
        const auto& cell = p.items[itemId - 1];
        return std::string(shown(cell.filter) ? "filter " : "") + (shown(cell.lock) ? "lock " : "") +
               (shown(cell.badge) ? "badge" : "");
    };
    EXPECT_EQ(look(1), "badge") << "item 1 is never level-locked";
    EXPECT_FALSE(p.items[0].lock) << "and has no lock badge";
    EXPECT_EQ(look(2), "filter lock ");
    EXPECT_EQ(look(3), "filter lock ");
    EXPECT_EQ(look(4), "filter lock ");
    for (const auto& cell : p.items)
        EXPECT_EQ(static_cast<engine::Image&>(*cell.picture).tint().r, 65) << "not bought: grey tint 65";

    // The level-up to 20 lifts item 2's lock at once; items 3 and 4 keep theirs.
    t.app().require<Model::scoreModel>().set(cats().getLevelupCost(1));
    // The score equals the price exactly, which is enough for this one step from 19 to 20.
    tapOn(*p.levelupArea);
    ASSERT_EQ(cats().getFromId(1)->level, 20);
    EXPECT_EQ(p.level->text(), "Lv. 20");
    // The popup was not reopened, so the level-up has to refresh the cells already on screen.
    EXPECT_EQ(look(2), "badge");
    EXPECT_EQ(look(3), "filter lock ");
    EXPECT_EQ(look(4), "filter lock ");
}

TEST_F(CatPopup, TheProductionShowsABoughtItemsRateAtOnce) {
    // Cat 1 at level 10 makes 1.0 cats a second; the red book (x2) makes it 2.0, the green one
    // (x20, from level 20) replaces that with 20 times.
    Model::chara c = *cats().getFromId(1);
    c.level = 20;
    cats().setData(1, c);
    auto& p = open(1);
    auto& score = t.app().require<Model::scoreModel>();
    EXPECT_EQ(p.production->text(), "2.0 匹 / 秒");
    struct Case {
        int item;
        const char* production;
    };
    // Level 20 makes 2.0 to begin with. Item 1 doubles it to 4.0; item 2 then gives 20 x 2.0 =
    // 40.0, not 80.0, because its factor replaces the first one.
    for (auto [item, production] : {Case{1, "4.0 匹 / 秒"}, {2, "40.0 匹 / 秒"}}) {
        SCOPED_TRACE(item);
        tapOn(*p.items[item - 1].button);
        ASSERT_TRUE(p.purchase);
        t.advance(250);
        // Filled up again in each round, so that neither price can stop the purchase.
        score.set(1e9);
        tapOn(*p.purchase->getArea);
        while (!t.engine().alerts().empty()) t.engine().pressAlert(1);
        EXPECT_EQ(p.production->text(), production) << "before the item popup has even faded";
        // Lets the item popup fade out, so that the next tap reaches the next item's button.
        t.advance(250);
    }
}

TEST_F(CatPopup, TheCloseFadesFor170MsThenTellsTheList) {
    std::vector<nlohmann::ordered_json> closes;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "charaPopup" && e.fields.value("phase", "") == "close") closes.push_back(e.fields);
    });
    view().addEventListener(spy);
    auto p = view().newPopup(*cats().getFromId(1)); // held here: a closed popup leaves the module
    t.advance(400);
    tapOn(*p->closeArea);
    // 150 ms is still inside the 170 ms fade, so nothing has been told yet; the 40 ms below bring
    // it to 190, past the end, with exactly one close event.
    t.advance(150);
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(p->closed());
    EXPECT_GT(p->group->alpha, 0);
    t.advance(40);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_TRUE(p->closed());
    // The spy writes to a local of this test while the game belongs to the fixture and outlives
    // it, so it is taken off before the local goes.
    view().removeEventListener(spy);
}

// Where a text's letters lie on the screen: a wrapped text's box is wider than its lines, and
// a line wider than the box would be cut off at the box's edge.
engine::Bounds ink(const engine::Text& t) {
    engine::Bounds b = t.contentBounds();
    // Without a wrap width the box is taken as the letters' own extent.
    if (t.def().width <= 0) return b;
    const double scale = b.width() / t.def().width;
    // Measures from the middle of the box, so it holds for centred lines. A wrap width of 200
    // drawn 100 wide gives scale 0.5; a widest line of 120 then reaches 30 to each side.
    const double half = Module::widestLine(t) * scale / 2, cx = (b.xMin + b.xMax) / 2;
    return {cx - half, b.yMin, cx + half, b.yMax};
}

TEST_F(CatPopup, EveryCatsTextsStayInsideTheirPlates) {
    const auto* art = tools::assetgen::defaultManifest().find("Images/idolPage/popup.png");
    ASSERT_TRUE(art);
    // The plates come from the picture's manifest entry, as rectangles measured from the picture's
    // top left corner.
    const auto regions = tools::assetgen::regionsOf(*art);
    for (int id = 1; id <= 15; ++id) {
        for (bool opened : {false, true}) {
            if (id == 1 && !opened) continue; // cat 1 is never locked
            SCOPED_TRACE("cat " + std::to_string(id) + (opened ? " opened" : " locked"));
            Model::chara c = *cats().getFromId(id);
            c.opened = opened;
            cats().setData(id, c);
            auto p = view().newPopup(*cats().getFromId(id));
            t.advance(400);
            std::shared_ptr<engine::DisplayObject> cardPicture;
            for (const auto& child : p->card->children())
                if (child->name == "cardPicture") cardPicture = child;
            ASSERT_TRUE(cardPicture);
            const engine::Bounds card = cardPicture->contentBounds();
            // Checks a text against its plate, drawn in by margin on all four sides: a plate at x
            // 10, 100 wide, with margin 8 allows 18 to 102 from the card's left edge. The plate's
            // numbers are added unscaled, so the card must have grown to scale 1 first. A failed
            // ASSERT in here leaves only the lambda, and the other texts are still checked.
            auto inside = [&](const engine::Text& text, const std::string& region, double margin) {
                SCOPED_TRACE(region + ": " + text.text());
                ASSERT_TRUE(regions.count(region));
                const auto& r = regions.at(region);
                const engine::Bounds b = ink(text);
                if (text.def().width > 0) {
                    EXPECT_LE(Module::widestLine(text), text.def().width) << "a line is cut off";
                }
                EXPECT_GE(b.xMin, card.xMin + r.x + margin);
                EXPECT_LE(b.xMax, card.xMin + r.x + r.w - margin);
                EXPECT_GE(b.yMin, card.yMin + r.y + margin);
                EXPECT_LE(b.yMax, card.yMin + r.y + r.h - margin);
            };
            inside(*p->name, "name", 2);
            inside(*p->detail, "detail", 8);
            // Keeps a long text from being made to fit by shrinking it too far.
            EXPECT_GE(p->detail->fontSize(), 20) << "still readable";
            inside(*p->level, "level", 2);
            inside(opened ? *p->levelupCost : *p->unlockCost, "cost", 0);
            inside(*p->production, "production", 0);
            // With the variable set, each state is also saved as a picture, such as
            // chara_popup_2_locked.png; without it nothing is written.
            if (const char* dir = std::getenv("MIKEDAMA_SHOTS"))
                t.engine().screenshot((std::filesystem::path(dir) /
                                       ("chara_popup_" + std::to_string(id) + (opened ? "" : "_locked") + ".png"))
                                          .string());
            closeAll();
        }
    }
}

TEST_F(CatPopup, TheOpeningGrowsTheCardFadesInTheVeilAndTellsTheList) {
    std::vector<std::string> phases;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "charaPopup") phases.push_back(e.fields.value("phase", ""));
    });
    view().addEventListener(spy);
    // Calls newPopup directly, because open() would already have played the animation whose first
    // frame is checked here.
    auto p = view().newPopup(*cats().getFromId(1));
    EXPECT_EQ(phases, std::vector<std::string>{"showed"}) << "told at the end of the opening call";
    EXPECT_DOUBLE_EQ(p->veil->alpha, 0);
    EXPECT_DOUBLE_EQ(p->card->xScale, 0.1);
    t.advance(150);
    // The wide band around one half leaves room for an easing curve.
    EXPECT_GT(p->veil->alpha, 0.3) << "half-way through the 300 ms";
    EXPECT_LT(p->veil->alpha, 0.7);
    t.advance(150);
    EXPECT_DOUBLE_EQ(p->veil->alpha, 1);
    EXPECT_DOUBLE_EQ(p->card->xScale, 1);
    EXPECT_DOUBLE_EQ(p->card->yScale, 1);
    // The veil's darkness lies in its fill colour: with the object's alpha at 1 it still covers
    // only 210 of 255, about 82 percent.
    EXPECT_EQ(p->veil->fillColor().a, 210);
    view().removeEventListener(spy);
}

TEST_F(CatPopup, ItLiesAboveTheHeaderAndItsVeilSwallowsEveryTap) {
    auto& p = open(1);
    auto& stage = t.engine().stage();
    const auto header = t.app().require<View::headerView>().group();
    ASSERT_TRUE(header);
    // A higher index on the stage is drawn later, and so lies on top.
    EXPECT_GT(stage.indexOf(p.group.get()), stage.indexOf(header.get()));
    // Taps on the veil around the card: over the header, beside the card, at the bottom.
    for (auto [x, y] : {std::pair{320.0, 40.0}, {5.0, 600.0}, {320.0, 1120.0}}) {
        t.engine().tap(x, y);
        // Still one popup: the tap neither closed this one nor opened another.
        EXPECT_EQ(view().popups().size(), 1u);
        EXPECT_FALSE(p.closing());
        EXPECT_TRUE(t.engine().alerts().empty());
    }
}

TEST_F(CatPopup, EveryFourthOpeningOfARunBringsAnInterstitial) {
    std::vector<int> counts;
    for (int n = 1; n <= 8; ++n) {
        open(1);
        counts.push_back(view().counter());
        closeAll();
    }
    // The counter returns to 0 at the fourth opening, and closing a popup does not touch it.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
}

TEST_F(CatPopup, ClosingTakesItsItemPopupAlongAndRemovingTwiceIsHarmless) {
    auto& p = open(1);
    tapOn(*p.items[0].button);
    ASSERT_TRUE(p.purchase);
    // Held here, so that the group can still be asked after its popup is gone.
    auto itemGroup = p.purchase->group;
    // Counted while the popup still listens. One less afterwards shows that the second remove()
    // took no other listener off.
    const size_t listening = cats().listnersTable.size();
    // Keeps the popup alive once the module has dropped it; p is only a reference and does not.
    auto keep = view().popups().back();
    keep->remove();
    keep->remove();
    // Checked without advancing the clock: remove() ends the popup at once, with no fade.
    EXPECT_TRUE(keep->closed());
    EXPECT_TRUE(itemGroup->removed());
    EXPECT_EQ(cats().listnersTable.size(), listening - 1);
    EXPECT_TRUE(view().popups().empty());
    t.advance(300); // the cancelled fades end without a word
}

} // namespace
