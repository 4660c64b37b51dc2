// The play field over the real models and the build's pictures: its parts in depth order, the
// tap area and the buttons of the row, the point pop-ups, the fever title with its banners and
// countdown (one of each at a time), the bell count, the unlock popup, the visitors' line and the
// falling cats' layers.
#include "View/gameView.h"

#include "App.h"
#include "View/chara.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Module/number.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using View::gameView;

struct Field : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    engine::Engine& engine = t.engine();
    gameView& page = app.require<gameView>();
    std::shared_ptr<engine::Group> group = page.create();
    const double H = app.g.H;

    std::vector<Event> sent; // what the page sent, in order
    Listener recorder = makeListener([this](Event& e) { sent.push_back(e); });

    Field() { page.addEventListener(recorder); }
    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.server = false;
        o.builtAssets = true;
        o.settings = {{"seed", 9}};
        return o;
    }
    void play(double ms) { engine.advance(ms); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : sent) out.push_back(e.name);
        return out;
    }
    int plays(const std::string& what) const {
        int n = 0;
        for (const auto& p : engine.audio.played()) n += p.path.find(what) != std::string::npos;
        return n;
    }
    // The newest point pop-up in the field, or null.
    std::shared_ptr<engine::Group> lastPopup() const {
        const auto& kids = page.inner()->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if ((*it)->name == "point") return std::static_pointer_cast<engine::Group>(*it);
        return nullptr;
    }
    // The characters a pop-up's digit row shows, from its picture files.
    static std::string digits(const engine::Group& popup) {
        auto row = std::static_pointer_cast<engine::Group>(popup.child(0));
        auto inner = std::static_pointer_cast<engine::Group>(row->child(0));
        std::string out;
        for (const auto& c : inner->children()) {
            const auto file =
                std::filesystem::path(std::static_pointer_cast<engine::Image>(c)->path()).filename().string();
            out += file.substr(0, file.size() - 4);
        }
        return out;
    }
    size_t childrenNamed(const engine::Group& g, const std::string& name) const {
        size_t n = 0;
        for (const auto& c : g.children()) n += c->name == name;
        return n;
    }
};

TEST_F(Field, ThePartsLieInDepthOrderWithTheFloorStripInTheBackLayer) {
    auto at = [&](const std::string& name) {
        for (size_t i = 0; i < group->numChildren(); ++i)
            if (group->child(i)->name == name) return static_cast<int>(i);
        return -1;
    };
    // Back to front: background and fever group, veranda, the depth layers, the tap area, the row.
    EXPECT_EQ(group->indexOf(page.feverGroup()->parent()), 0);
    EXPECT_EQ(group->indexOf(page.engawa().get()), 1);
    EXPECT_EQ(at("inner"), 2);
    EXPECT_GT(at("gate"), at("inner"));
    EXPECT_GT(at("ticket"), at("gate"));
    EXPECT_GT(at("playBtn"), at("ticket"));
    for (int num = 1; num <= gameView::layerCount; ++num)
        EXPECT_EQ(&page.layer(num), page.inner()->child(num - 1).get()) << num;
    // The floor strip is the back layer's first child, at H - 480.
    auto strip = std::static_pointer_cast<engine::Group>(page.layer(1).child(0));
    EXPECT_DOUBLE_EQ(strip->y, H - 480);
    // The tap area covers the field down to 590; the veranda blinks every 450 ms.
    auto gate = page.gate()->contentBounds();
    EXPECT_DOUBLE_EQ(gate.yMax, gameView::gateHeight);
    EXPECT_DOUBLE_EQ(gate.xMax, app.g.W);
    const bool before = page.engawa()->isVisible;
    play(450);
    EXPECT_NE(page.engawa()->isVisible, before);
    play(450);
    EXPECT_EQ(page.engawa()->isVisible, before);
}

TEST_F(Field, EveryControlSendsItsEventAndOnlyTheButtonsSound) {
    struct Case {
        double x, y;
        const char* event;
        bool sound;
    };
    const double row = H - 260;
    for (auto [x, y, event, sound] : {Case{320, 400, "gate-tap", false},
                                      {20, 10, "gate-tap", false},
                                      {66, row, "game-play", true},
                                      {190, row, "game-review", true},
                                      {569, row, "game-useTicket", true},
                                      {320, 700, "", false}}) {
        SCOPED_TRACE(std::string(event) + " at " + std::to_string(x) + "," + std::to_string(y));
        sent.clear();
        const int before = plays("SE/btn");
        engine.tap(x, y);
        if (*event) EXPECT_EQ(names(), std::vector<std::string>{event});
        else EXPECT_TRUE(sent.empty());
        EXPECT_EQ(plays("SE/btn") - before, sound ? 1 : 0);
    }
}

TEST_F(Field, EachFingerInTheTapAreaIsOneTapAndTheTouchGoesOnBeneath) {
    int beneath = 0;
    auto runtime = std::make_shared<engine::TouchListener>([&](engine::TouchEvent& e) {
        beneath += e.phase == engine::TouchPhase::Began;
        return false;
    });
    engine.runtime.addTouch("touch", runtime);
    engine.touch(engine::TouchPhase::Began, 200, 300, 1);
    engine.touch(engine::TouchPhase::Began, 400, 350, 2);
    engine.touch(engine::TouchPhase::Moved, 210, 310, 1);
    engine.touch(engine::TouchPhase::Ended, 210, 310, 1);
    engine.touch(engine::TouchPhase::Ended, 400, 350, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"gate-tap", "gate-tap"}));
    EXPECT_EQ(beneath, 2);
    engine.runtime.removeTouch("touch", runtime);
}

TEST_F(Field, APointPopUpShowsTheAmountThenRisesFadesAndGoes) {
    struct Case {
        double amount;
        const char* shown;
    };
    for (auto [amount, shown] : {Case{5, "5"}, {12345, "1m2,345"}, {-1234, "-1,234"}, {0, "0"}}) {
        SCOPED_TRACE(amount);
        page.showAddPoint(amount);
        auto popup = lastPopup();
        ASSERT_TRUE(popup);
        EXPECT_EQ(digits(*popup), shown);
        EXPECT_EQ(popup->numChildren(), 2u) << "the digits and the cat head";
    }
    auto popup = lastPopup();
    const double y0 = popup->y;
    play(1500);
    EXPECT_LT(popup->y, y0);
    EXPECT_GT(popup->alpha, 0);
    EXPECT_LT(popup->alpha, 1);
    play(1500);
    EXPECT_TRUE(popup->removed());
    EXPECT_DOUBLE_EQ(popup->y, y0 - gameView::popupRise);
    EXPECT_EQ(childrenNamed(*page.inner(), "point"), 0u);
}

TEST_F(Field, AFeverShowsItsTitleThenSwappingBannersAndTakesThemDown) {
    auto& score = app.require<Model::scoreModel>();
    score.bonus(Model::bonusOption{.tap = 10, .increment = 3, .duration = 30000});
    ASSERT_TRUE(page.bonusTitleUp());
    EXPECT_EQ(childrenNamed(*group, "feverBg"), 1u);
    ASSERT_EQ(childrenNamed(*group, "feverStart"), 1u);
    auto title = group->child(group->numChildren() - 1);
    EXPECT_DOUBLE_EQ(title->xScale, 0.1);
    play(300);
    EXPECT_DOUBLE_EQ(title->xScale, 1);
    page.showBonusTime(); // already up: nothing more
    EXPECT_EQ(childrenNamed(*group, "feverBg"), 1u);

    play(2000);
    EXPECT_TRUE(title->removed());
    EXPECT_EQ(childrenNamed(*group, "feverBg"), 0u);
    ASSERT_EQ(page.bannersUp(), 2u);
    auto b1 = page.bonusTitle()->child(0), b2 = page.bonusTitle()->child(1);
    EXPECT_TRUE(b1->isVisible);
    EXPECT_FALSE(b2->isVisible);
    play(800);
    EXPECT_FALSE(b1->isVisible);
    EXPECT_TRUE(b2->isVisible);

    // The end takes the banners down after the marker's shrink; a fever that starts during the
    // shrink gets its own title.
    score.bonusFinish();
    EXPECT_FALSE(page.bonusTitleUp());
    score.bonus(Model::bonusOption{.tap = 10, .increment = 3, .duration = 30000});
    EXPECT_TRUE(page.bonusTitleUp());
    play(300);
    EXPECT_TRUE(b1->removed());
    EXPECT_TRUE(b2->removed());
    play(2000);
    EXPECT_EQ(page.bannersUp(), 2u) << "the new fever's banners";
    score.bonusFinish();
    play(300);
    EXPECT_EQ(page.bannersUp(), 0u);
    page.removeBonusTimeTitle(); // nothing up: harmless
}

TEST_F(Field, TheCountdownShowsWholeSecondsLeftStandsStillAwayAndNeverRunsTwice) {
    auto text = page.feverCountTime();
    const size_t timers = engine.timers.size();
    page.bonusCountDown(30);
    EXPECT_TRUE(text->isVisible);
    EXPECT_TRUE(page.feverCountBg()->isVisible);
    EXPECT_EQ(text->text(), "30秒");
    play(1000);
    EXPECT_EQ(text->text(), "29秒");
    // Time away stops the fever's timers, and its countdown with them.
    engine.suspend();
    engine.clock.advanceWall(20);
    engine.resume();
    play(1000);
    EXPECT_EQ(text->text(), "28秒");
    // A second countdown replaces the first.
    page.bonusCountDown(3);
    EXPECT_EQ(engine.timers.size(), timers + 1);
    EXPECT_EQ(text->text(), "3秒");
    play(3000);
    EXPECT_EQ(text->text(), "0秒");
    play(1000); // below zero: it stops itself
    EXPECT_FALSE(text->isVisible);
    EXPECT_FALSE(page.feverCountBg()->isVisible);
    EXPECT_EQ(text->text(), "30秒");
    EXPECT_EQ(engine.timers.size(), timers);
    page.stopBonusCountDown(); // nothing runs: harmless
    EXPECT_FALSE(page.countingDown());
}

TEST_F(Field, TheBellCountSitsCentredOnItsBadge) {
    auto& bells = app.require<Model::ticketModel>();
    EXPECT_EQ(page.ticketNum()->text(), "");
    bells.addNumber();
    bells.addNumber();
    EXPECT_EQ(page.ticketNum()->text(), "2");
    auto b = page.ticketNum()->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 610, 0.5);
    EXPECT_GT(b.xMin, 514);
}

TEST_F(Field, TheUnlockPopupLiesAboveEverythingAndSharesOnce) {
    auto& cats = app.require<Model::charaModel>();
    cats.open(0, 2); // no cats to pay with: refused, no popup
    EXPECT_TRUE(page.unlockPopup().expired());

    cats.open(1e9, 2);
    auto popup = page.unlockPopup().lock();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parent(), &engine.stage());
    EXPECT_EQ(engine.stage().indexOf(popup.get()), static_cast<int>(engine.stage().numChildren()) - 1);
    EXPECT_DOUBLE_EQ(popup->alpha, 0);
    play(300);
    EXPECT_DOUBLE_EQ(popup->alpha, 0);
    play(300);
    EXPECT_DOUBLE_EQ(popup->alpha, 1);
    // The veil swallows taps: the field under it hears nothing.
    engine.tap(320, 400);
    EXPECT_TRUE(sent.empty());

    // LINE, tapped twice quickly: one share, then the popup fades out and goes.
    const double cy = H / 2;
    engine.tap(195, cy + 320);
    engine.tap(195, cy + 320);
    ASSERT_EQ(names(), std::vector<std::string>{"game-charaShare"});
    EXPECT_EQ(sent[0].at("charaId"), 2);
    EXPECT_EQ(sent[0].at("shareType"), "line");
    play(100);
    EXPECT_TRUE(popup->removed());

    // Twitter sends its own name; the close area shares nothing.
    cats.open(1e9, 3);
    play(600);
    engine.tap(445, cy + 320);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].at("shareType"), "twitter");
    EXPECT_EQ(sent[1].at("charaId"), 3);
    play(100);
    cats.open(1e9, 4);
    play(600);
    engine.tap(320, cy + 440);
    play(100);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(page.unlockPopup().expired());
}

TEST_F(Field, VisitorsStandOnTheirLineInTheFrontLayerAndTheLossShows) {
    auto& score = app.require<Model::scoreModel>();
    auto& enemy = app.require<Model::enemyModel>();
    score.set(1000);
    enemy.show();
    auto sprite = page.enemy();
    ASSERT_TRUE(sprite);
    auto g = sprite->group.lock();
    EXPECT_EQ(g->parent(), &page.layer(6));
    EXPECT_DOUBLE_EQ(g->y, 568 + 220 + app.g.SH);
    EXPECT_GE(g->x, 0); // wandering from the centre already
    EXPECT_LE(g->x, 640);

    // Its attack: the page shows the loss from the score as it is (nobody deducts it here).
    const double share = enemy.present()->atack;
    play(gameView::popupMs); // earlier pop-ups out of the way
    play(2000);
    auto popup = lastPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(digits(*popup), "-" + Module::number::format(std::floor(1000 * share), 0, true));
    EXPECT_TRUE(sprite->leaving());

    // A tapped visitor is punched away; a friend stands on the same line and leaves when told.
    enemy.show();
    auto second = page.enemy();
    ASSERT_NE(second, sprite);
    enemy.killed();
    EXPECT_TRUE(second->stopped);
    app.require<Model::friendModel>().show(1);
    auto f = page.friendSprite();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->group.lock()->parent(), &page.layer(6));
    EXPECT_DOUBLE_EQ(f->group.lock()->y, 568 + 220 + app.g.SH);
    app.require<Model::friendModel>().remove();
    EXPECT_TRUE(f->leaving());
}

TEST_F(Field, AFallingCatGoesIntoTheLayerOfItsDepthAcrossTheField) {
    auto& cats = app.require<Model::charaModel>();
    auto& falling = app.require<View::chara>();
    for (int i = 0; i < 30; ++i) cats.appear();
    ASSERT_EQ(falling.live().size(), 30u);
    for (const auto& cat : falling.live()) {
        auto box = cat->container.lock();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->parent(), &page.layer(cat->num));
        EXPECT_GE(box->x, 40);
        EXPECT_LE(box->x, app.g.W - 100);
    }
    play(8000);
    EXPECT_TRUE(falling.live().empty());
    for (int num = 2; num <= 5; ++num) EXPECT_EQ(page.layer(num).numChildren(), 0u) << num;
}

} // namespace
