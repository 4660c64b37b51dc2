// The cat detail popup on the whole game, headless: what a locked and an opened cat show, the
// item cells' locks following the level, the opening animation and its event, the veil above
// the header that swallows taps, and the interstitial of every fourth opening.
#include "View/charaPopupView.h"

#include "App.h"
#include "Controller/level.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Module/number.h"
#include "View/headerView.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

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

    View::charaPopupView::popup& open(int id) {
        auto p = view().newPopup(*cats().getFromId(id));
        t.advance(400);
        return *p;
    }
    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void closeAll() {
        for (auto& p : std::vector(view().popups())) p->close(false);
        t.advance(300);
    }
};

bool shown(const std::shared_ptr<engine::DisplayObject>& o) { return o && o->isVisible; }

TEST_F(CatPopup, LockedAndOpenedCatsShowTheirOwnTexts) {
    struct Case {
        int id;
        const char* name;
        const char* production;
        bool opened;
    };
    for (auto [id, name, production, opened] :
         {Case{1, "パステルとりお", "0.1 匹 / 秒", true}, {2, "◯◯◯", "0.0 匹 / 秒", false}, {3, "◯◯◯", "0 匹 / 秒", false}}) {
        SCOPED_TRACE(id);
        auto& p = open(id);
        const Model::chara& c = *cats().getFromId(id);
        EXPECT_EQ(p.name->text(), name);
        EXPECT_EQ(p.level->text(), "Lv. 1");
        EXPECT_EQ(p.production->text(), production);
        EXPECT_EQ(p.detail->text(), c.detail);
        EXPECT_EQ(shown(p.picture), opened);
        EXPECT_EQ(shown(p.lockPicture), !opened);
        EXPECT_EQ(p.levelupCost->isVisible, opened);
        EXPECT_EQ(p.unlockCost->isVisible, !opened);
        EXPECT_EQ(p.levelupArea->isHitTestable, opened);
        EXPECT_EQ(p.unlockButton->isVisible, !opened);
        if (opened) EXPECT_EQ(p.levelupCost->text(), Module::number::format(cats().getLevelupCost(id), 0) + " 匹");
        else EXPECT_EQ(p.unlockCost->text(), Module::number::format(c.unlockPoint, 0) + " 匹");
        closeAll();
    }
}

TEST_F(CatPopup, ItemLocksFollowTheCatsLevel) {
    // Cat 1 one level below item 2's 20.
    Model::chara c = *cats().getFromId(1);
    c.level = 19;
    cats().setData(1, c);
    auto& p = open(1);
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
        EXPECT_EQ(static_cast<engine::Image&>(*cell.picture).tint().r, View::charaPopupView::darkTint)
            << "not bought: darkened";

    // The level-up to 20 lifts item 2's lock at once; items 3 and 4 keep theirs.
    t.app().require<Model::scoreModel>().set(cats().getLevelupCost(1));
    tapOn(*p.levelupArea);
    ASSERT_EQ(cats().getFromId(1)->level, 20);
    EXPECT_EQ(p.level->text(), "Lv. 20");
    EXPECT_EQ(look(2), "badge");
    EXPECT_EQ(look(3), "filter lock ");
    EXPECT_EQ(look(4), "filter lock ");
}

TEST_F(CatPopup, TheOpeningGrowsTheCardFadesInTheVeilAndTellsTheList) {
    std::vector<std::string> phases;
    auto spy = makeListener([&](Event& e) {
        if (e.name == "charaPopup") phases.push_back(e.fields.value("phase", ""));
    });
    view().addEventListener(spy);
    auto p = view().newPopup(*cats().getFromId(1));
    EXPECT_EQ(phases, std::vector<std::string>{"showed"}) << "told at the end of the opening call";
    EXPECT_DOUBLE_EQ(p->veil->alpha, 0);
    EXPECT_DOUBLE_EQ(p->card->xScale, View::charaPopupView::startScale);
    t.advance(View::charaPopupView::openMs + 20);
    EXPECT_DOUBLE_EQ(p->veil->alpha, 1);
    EXPECT_DOUBLE_EQ(p->card->xScale, 1);
    EXPECT_DOUBLE_EQ(p->card->yScale, 1);
    EXPECT_EQ(p->veil->fillColor().a, View::charaPopupView::veilAlpha);
    view().removeEventListener(spy);
}

TEST_F(CatPopup, ItLiesAboveTheHeaderAndItsVeilSwallowsEveryTap) {
    auto& p = open(1);
    auto& stage = t.engine().stage();
    const auto header = t.app().require<View::headerView>().group();
    ASSERT_TRUE(header);
    EXPECT_GT(stage.indexOf(p.group.get()), stage.indexOf(header.get()));
    // Taps on the veil around the card: over the header, beside the card, at the bottom.
    for (auto [x, y] : {std::pair{320.0, 40.0}, {5.0, 600.0}, {320.0, 1120.0}}) {
        t.engine().tap(x, y);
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
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
}

TEST_F(CatPopup, ClosingTakesItsItemPopupAlongAndRemovingTwiceIsHarmless) {
    auto& p = open(1);
    tapOn(*p.items[0].button);
    ASSERT_TRUE(p.purchase);
    auto itemGroup = p.purchase->group;
    const size_t listening = cats().listnersTable.size();
    auto keep = view().popups().back();
    keep->remove();
    keep->remove();
    EXPECT_TRUE(keep->closed());
    EXPECT_TRUE(itemGroup->removed());
    EXPECT_EQ(cats().listnersTable.size(), listening - 1);
    EXPECT_TRUE(view().popups().empty());
    t.advance(300); // the cancelled fades end without a word
}

} // namespace
