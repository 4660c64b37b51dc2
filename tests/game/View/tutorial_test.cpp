// The tutorial overlays on the whole game, headless, opened by start-up for the saved step: the
// first page closed only by its next area, the lesson of exactly 15 taps (the header's band
// counting, the bottom blocked), the third overlay's way to the second cat's unlock button and
// the closing pages; start-up's listener moves and saves the step.
#include "View/tutorialView.h"

#include "App.h"
#include "Controller/level.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Model/tutorialModel.h"
#include "Startup.h"
#include "View/charaPopupView.h"
#include "engine/Engine.h"
#include "support/GameFixture.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::TestApp;
using Overlay = View::tutorialView::overlay;

struct Tutorial : ::testing::Test {
    TestApp t{testsupport::screenOptions(5)};

    // Starts the game with the step saved (none: a first start).
    void launch(int step = -1) {
        std::filesystem::create_directories(t.documents());
        if (step >= 0) std::ofstream(t.documents() / "tutorial.json") << step;
        Startup::main(t.app());
        t.advance(0);
    }
    View::tutorialView& view() { return t.app().require<View::tutorialView>(); }
    std::shared_ptr<Overlay> current() { return view().current(); }
    int step() { return t.app().require<Model::tutorialModel>().get(); }
    std::string stepFile() {
        std::ifstream in(t.documents() / "tutorial.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    double gold() { return t.app().require<Model::scoreModel>().get(); }
    double taps() { return t.app().require<Model::scoreModel>().statistics().totalTap; }
    bool logged(const std::string& what) {
        return std::any_of(t.log.begin(), t.log.end(),
                           [&](const std::string& l) { return l.find(what) != std::string::npos; });
    }
    void tapOn(const engine::DisplayObject& o) {
        const engine::Bounds b = o.contentBounds();
        t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    double H() { return t.app().g.H; }
    std::vector<std::string> takeAlerts() {
        std::vector<std::string> out;
        for (const auto& a : t.engine().alerts()) out.push_back(a.message);
        while (!t.engine().alerts().empty()) t.engine().pressAlert(1);
        return out;
    }
};

TEST_F(Tutorial, TheFirstPageClosesOnlyByItsNextArea) {
    launch();
    EXPECT_EQ(stepFile(), "0");
    auto first = current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(first->pageNumber, 1);
    // The veil takes every other tap, the tab bar's included.
    for (auto [x, y] : {std::pair{100.0, 100.0}, {320.0, 300.0}, {320.0, 1000.0}, {400.0, H() - 50}}) {
        t.engine().tap(x, y);
        t.advance(200);
    }
    EXPECT_FALSE(first->removed());
    EXPECT_EQ(t.engine().scenes.overlay(), "");
    EXPECT_DOUBLE_EQ(taps(), 0) << "no tap reached the play field";

    tapOn(*first->next);
    EXPECT_TRUE(first->removed());
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(stepFile(), "1");
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->number, 2) << "the lesson follows at once";
    EXPECT_TRUE(logged("tutorial1_finish"));
}

TEST_F(Tutorial, TheLessonNeedsFifteenTapsOnThePlayFieldAndGrantsTheSecondCatsPrice) {
    launch(1);
    auto lesson = current();
    ASSERT_TRUE(lesson);
    ASSERT_EQ(lesson->number, 2);
    // Below the tap zone nothing counts; the bottom band (icons, tab bar) is blocked.
    for (double y : {620.0, 700.0, H() - 50}) t.engine().tap(320, y);
    t.engine().tap(240, H() - 50);
    t.advance(200);
    EXPECT_EQ(lesson->taps, 0);
    EXPECT_EQ(t.engine().scenes.overlay(), "") << "the tab bar waits for the lesson";

    const double before = gold();
    // Seven taps in the header's band count without scoring; the play field's score one each.
    for (int i = 0; i < 7; ++i) t.engine().tap(320, 100);
    for (int i = 0; i < 7; ++i) t.engine().tap(320, 300);
    EXPECT_EQ(lesson->taps, 14);
    EXPECT_FALSE(lesson->removed());
    EXPECT_EQ(step(), 1);
    EXPECT_DOUBLE_EQ(gold(), before + 7);

    t.engine().tap(320, 300);
    EXPECT_TRUE(lesson->removed());
    EXPECT_EQ(step(), 2);
    EXPECT_DOUBLE_EQ(gold(), before + 8 + 100) << "the fifteenth tap scores, and the lesson grants 100";
    EXPECT_TRUE(logged("tutorial2_finish"));
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->number, 3);
    // The grant is in the score file at once, not only at the next suspend.
    std::ifstream in(t.documents() / Model::scoreModel::file);
    ASSERT_TRUE(in) << "the grant was saved";
    nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(saved.is_object() && saved.contains("score"));
    EXPECT_DOUBLE_EQ(saved["score"].get<double>(), gold());
}

TEST_F(Tutorial, QuittingTheLessonAfterFourteenTapsStartsItAgain) {
    launch(1);
    for (int i = 0; i < 14; ++i) t.engine().tap(320, 300);
    EXPECT_EQ(current()->taps, 14);
    t.relaunch();
    launch();
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->number, 2);
    EXPECT_EQ(current()->taps, 0);
    EXPECT_EQ(step(), 1);
}

TEST_F(Tutorial, TheThirdOverlayLeadsToTheSecondCatsUnlock) {
    launch(2);
    auto o = current();
    ASSERT_TRUE(o);
    ASSERT_EQ(o->number, 3);
    EXPECT_EQ(o->phase, 'A');
    EXPECT_EQ(o->pageNumber, 2);
    t.engine().tap(320, 300);
    EXPECT_EQ(o->phase, 'A') << "only the next area leads on";

    // B: the arrow points down at the level tab; the other tabs and the play field are blocked.
    tapOn(*o->next);
    EXPECT_EQ(o->phase, 'B');
    ASSERT_TRUE(o->arrow);
    EXPECT_DOUBLE_EQ(o->arrow->rotation, 180);
    EXPECT_DOUBLE_EQ(o->arrow->x, 240);
    t.advance(200);
    EXPECT_NEAR(o->arrow->y, H() - 230, 20.001);
    for (double x : {80.0, 400.0, 560.0}) t.engine().tap(x, H() - 50);
    t.engine().tap(320, 200);
    t.advance(200);
    EXPECT_EQ(t.engine().scenes.overlay(), "");
    EXPECT_DOUBLE_EQ(taps(), 0);

    // C: the tap reaches the level tab beneath and the cat list opens; the arrow turns right.
    t.engine().tap(240, H() - 50);
    EXPECT_EQ(o->phase, 'C');
    t.advance(200);
    EXPECT_EQ(t.engine().scenes.overlay(), Controller::level::sceneName);
    EXPECT_DOUBLE_EQ(o->arrow->rotation, 90);
    EXPECT_DOUBLE_EQ(o->arrow->y, 290);
    EXPECT_GE(o->arrow->x, 280);
    EXPECT_LE(o->arrow->x, 320);
    EXPECT_FALSE(o->blockTop) << "the cat list works above the bottom blockers";
    ASSERT_TRUE(o->catArea);

    // D: the tap reaches the second cat's cell; 300 ms later the overlay lies above its popup.
    auto& popups = t.app().require<View::charaPopupView>();
    tapOn(*o->catArea);
    ASSERT_FALSE(popups.popups().empty());
    auto popup = popups.popups().back();
    EXPECT_EQ(popup->id, 2);
    t.advance(400);
    EXPECT_EQ(o->phase, 'D');
    EXPECT_EQ(t.engine().stage().children().back(), o->group);
    EXPECT_DOUBLE_EQ(o->arrow->rotation, 180);
    EXPECT_DOUBLE_EQ(o->arrow->x, 430);
    EXPECT_NEAR(o->arrow->y, 800, 20.001);
    EXPECT_FALSE(o->blockBottomLeft);
    EXPECT_FALSE(o->blockBottomRight);

    // A failed unlock (no cats) leaves the step and the arrow where they are.
    tapOn(*popup->unlockButton);
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{"お金が足りません"});
    EXPECT_EQ(step(), 2);
    tapOn(*popup->closeArea);
    t.advance(300);
    EXPECT_FALSE(o->removed());
    EXPECT_EQ(step(), 2);

    // With the granted 100 cats the unlock moves the tutorial on before any screen hears it.
    auto& cats = t.app().require<Model::charaModel>();
    EXPECT_TRUE(view().hasEventListener(cats.listnersTable.front())) << "start-up's listener is the cat model's first";
    t.app().require<Model::scoreModel>().add(100);
    tapOn(*o->catArea);
    t.advance(400);
    popup = popups.popups().back();
    const double beforeUnlock = gold();
    tapOn(*popup->unlockButton);
    EXPECT_EQ(step(), 3);
    EXPECT_TRUE(cats.getFromId(2)->opened);
    EXPECT_DOUBLE_EQ(gold(), beforeUnlock - 100) << "the unlock paid exactly its price";
    EXPECT_TRUE(o->removed()) << "the fourth overlay took the third away";
    EXPECT_FALSE(view().third());
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->number, 4);
}

TEST_F(Tutorial, AnUnlockAtAnotherStepMovesNothing) {
    launch(4);
    t.app().require<Model::scoreModel>().add(100);
    t.app().require<Model::charaModel>().open(100, 2);
    EXPECT_EQ(step(), 4);
    EXPECT_FALSE(current());
}

TEST_F(Tutorial, ALaunchAtStepThreeOpensOnlyTheClosingPages) {
    launch(3);
    EXPECT_FALSE(view().third()) << "no third overlay in this run";
    auto o = current();
    ASSERT_TRUE(o);
    ASSERT_EQ(o->number, 4);
    for (int page : {3, 4, 5}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(o->pageNumber, page);
        t.engine().tap(320, 300); // the veil: nothing
        EXPECT_EQ(o->pageNumber, page);
        tapOn(*o->next);
    }
    EXPECT_TRUE(o->removed());
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(stepFile(), "4");
    EXPECT_TRUE(logged("tutorial4_finish"));
    EXPECT_FALSE(current());
}

TEST_F(Tutorial, AFinishedTutorialOpensNothing) {
    launch(4);
    EXPECT_FALSE(current());
    for (const auto& child : t.engine().stage().children())
        EXPECT_EQ(child->name.rfind("tutorial", 0), std::string::npos) << child->name;
}

} // namespace
