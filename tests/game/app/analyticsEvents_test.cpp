// Every analytics event the game reports, at its moment, on the whole game headless against the
// stand-in server: the tutorial's steps, the play field's roads (share icon and chooser, video
// icon and popup, review, other-games page, unlock popup) and the cat popup's shares. The events
// are read back, in order, from the desktop service's own file.
#include "App.h"
#include "Controller/level.h"
#include "Controller/review.h"
#include "Model/charaModel.h"
#include "Model/scoreModel.h"
#include "Module/display.h"
#include "Plugin/analytics.h"
#include "Plugin/share.h"
#include "Startup.h"
#include "View/charaPopupView.h"
#include "View/levelView.h"
#include "View/tutorialView.h"
#include "engine/Engine.h"
#include "platform/JsonLines.h"
#include "platform/ShareSheet.h"
#include "support/Away.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Reads the events of the service's file as name{key=value,...}, and hands out those not seen yet.
class EventLog {
public:
    explicit EventLog(const testsupport::TestApp& t) : file_{t.documents(), Plugin::analytics::file} {}

    // Reads the whole file again at each call and returns the lines beyond the count remembered
    // from the last one. With two seen and three in the file, it returns the third alone; a second
    // call at once returns nothing.
    Events fresh() {
        Events all;
        for (const auto& line : platform::readJsonLines(file_)) {
            // A line without a name gives an empty text and one without params an empty object, so
            // an incomplete line still shows up in the comparison instead of throwing.
            std::string text = line.value("name", "");
            std::string params;
            // Held in a named object because items() only refers to it; called on the temporary,
            // the loop would walk a destroyed object.
            const nlohmann::json fields = line.value("params", nlohmann::json::object());
            // The JSON object keeps its keys sorted, so the text does not depend on the order they
            // were reported in: page always precedes type, as in share{page=game,type=twitter}.
            // Strings are written without quotes, other values as JSON.
            for (const auto& [k, v] : fields.items())
                params += (params.empty() ? "" : ",") + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
            all.push_back(params.empty() ? text : text + "{" + params + "}");
        }
        // The smaller of the two counts keeps the start within the list if the file has become
        // shorter than what was seen; the result is then empty.
        Events out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return out;
    }

private:
    platform::JsonLinesFile file_;
    size_t seen_ = 0;
};

// Taps the centre of the object's bounds through the engine, not the object itself, so whatever
// lies above that point can take the tap first.
void tapOn(testsupport::TestApp& t, const engine::DisplayObject& o) {
    const engine::Bounds b = o.contentBounds();
    t.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

// The desktop share sheet's panel, when one is up, cancelled as the player would.
void cancelSharePanel(testsupport::TestApp& t) {
    // The cast gives null if another kind of sheet has been installed, and the assertion then
    // stops before the panel is asked for.
    auto* sheet = dynamic_cast<platform::DesktopShareSheet*>(&t.app().require<Plugin::share>().sheet());
    ASSERT_TRUE(sheet) << "the game's own desktop sheet";
    // Without a panel nothing is tapped, so a road that never opened the sheet may call this too.
    if (sheet->panel()) tapOn(t, *sheet->cancelButton());
}

// Every alert but the share chooser, which a road may leave up unanswered.
void closeAlertsButTheChooser(testsupport::TestApp& t) {
    // Only the newest alert is looked at, so the loop also stops when the chooser covers older
    // ones. Pressing the chooser's first button would start a share and report events the road did
    // not cause.
    auto& e = t.engine();
    while (!e.alerts().empty() && e.alerts().back().message != "シェアしてフィーバー鈴をGETしよう！！") e.pressAlert(1);
}

// A row of the table: the developed flag to set before act runs, and the events that must follow,
// compared in this exact order.
struct Case {
    const char* what;
    bool developed;
    std::function<void()> act;
    Events events;
};

// One road a test, each on its own fresh game: the parameter is the row of the table below.
struct PlayField : testsupport::GameFixture, ::testing::WithParamInterface<size_t> {
    PlayField() : GameFixture(6) {}
};
// The suite below needs the number of rows before any test body runs, while the table is built
// inside the body. A new row therefore needs this number raised as well.
constexpr size_t kRoads = 17;

TEST_P(PlayField, EachRoadReportsItsEventsAtItsMoment) {
    auto& e = t.engine();
    auto& g = t.app().g;
    auto& prompt = t.app().require<Controller::review>();
    // Start-up preloads the review prompt's picture from the server; the prompt is laid out on it.
    ASSERT_TRUE(t.pumpUntil([&] { return t.app().require<Module::display>().downloading() == 0; }, 600));
    // Opened once start-up and the download are done; the first read must be empty, and it sets
    // the mark from which the road's events count.
    EventLog log(t);
    ASSERT_EQ(log.fresh(), Events{}) << "a finished player's start reports nothing";

    const double row = g.H - 259; // the centres of the bottom row's buttons
    const double shareX = g.W / 2, videoX = 443, reviewX = 190, otherGamesX = 66;
    const double unlockShareY = g.H / 2 + 320;
    auto tap = [&](double x, double y) { e.tap(x, y); };
    // Opens the cat through the model, without the list or a tap, then waits until the unlock
    // popup can be tapped.
    auto unlock = [&](int id) {
        t.app().require<Model::charaModel>().open(1e12, id);
        t.advance(700); // the unlock popup's wait and fade-in
    };
    // The review prompt on its way up: its review area opens the store page, back, then closed.
    auto reviewAndClose = [&] {
        t.advance(Controller::review::openMs);
        // A failed ASSERT in these lambdas ends the lambda only; the test goes on to compare the
        // events.
        ASSERT_TRUE(prompt.current());
        tapOn(t, *prompt.current()->reviewArea);
        ASSERT_TRUE(testsupport::tapBack(t.app())); // back from the store page
        // The review area leaves the prompt up, so after the way back from the store page it still
        // has to be closed.
        tapOn(t, *prompt.current()->closeButton);
        t.advance(Controller::review::closeMs);
    };
    // Built anew for each test, and one row of it runs. The actions capture the locals above by
    // reference, so they are only valid inside this body.
    const std::vector<Case> cases = {
        {"the share icon opens the chooser", false, [&] { tap(shareX, row); }, {"live_share"}},
        {"the chooser's first button: the share sheet, logged with its page and its service",
         false,
         [&] {
             tap(shareX, row);
             // The chooser is an alert, answered by button number: 1 is the share sheet, 2 LINE
             // and 3 back.
             e.pressAlert(1);
             cancelSharePanel(t);
         },
         {"live_share", "share{page=game,type=twitter}", "share{type=share}"}},
        {"the chooser's LINE",
         false,
         [&] {
             tap(shareX, row);
             e.pressAlert(2);
         },
         {"live_share", "share{page=game,type=line}"}},
        {"the chooser's back button shares nothing",
         false,
         [&] {
             // The event expected here comes from the icon's tap, before the chooser is answered.
             tap(shareX, row);
             e.pressAlert(3);
         },
         {"live_share"}},
        {"the share icon in developed mode: a bell, no chooser", true, [&] { tap(shareX, row); }, {}},
        {"the video icon in developed mode: a bell at once", true, [&] { tap(videoX, row); }, {"live_rewardedvideo"}},
        {"a watch request that developed mode answers with a bell",
         false,
         [&] {
             // The order matters: with the flag set before this tap, the icon would grant its bell
             // at once, as in the row above, and no popup would open.
             tap(videoX, row);     // the popup opens
             g.isDeveloped = true; // the ad configuration's flag came while it was up
             tap(g.W / 2, g.H / 2 + 130);
         },
         {"live_rewardedvideo"}},
        {"a watch request for a real video",
         false,
         [&] {
             tap(videoX, row);
             tap(g.W / 2, g.H / 2 + 130);
             // The same two taps with the flag left off; the wait gives a late event time to reach
             // the file before the log is read.
             t.advance(2000);
         },
         {}},
        {"the review prompt opened and closed",
         false,
         [&] {
             tap(reviewX, row);
             t.advance(Controller::review::openMs);
             ASSERT_TRUE(prompt.current());
             tapOn(t, *prompt.current()->closeButton);
         },
         {}},
        {"the review prompt's review area opens the store page",
         false,
         [&] {
             tap(reviewX, row);
             reviewAndClose();
         },
         {"live_review"}},
        {"the prompt that the best score opened, passing 10000",
         false,
         [&] {
             // No icon is tapped: the score alone brings the prompt up, which then takes the same
             // way as in the row before.
             t.app().require<Model::scoreModel>().add(20000);
             reviewAndClose();
         },
         {"live_review"}},
        {"the developed-mode review alert's first button",
         true,
         [&] {
             // With the flag set the icon brings an alert instead of the prompt, and only its
             // first button reports the review.
             tap(reviewX, row);
             e.pressAlert(1);
         },
         {"live_review"}},
        {"the developed-mode review alert's second button",
         true,
         [&] {
             tap(reviewX, row);
             e.pressAlert(2);
         },
         {}},
        {"the other-games page", false, [&] { tap(otherGamesX, row); }, {"live_himatubushi"}},
        {"a new cat to LINE",
         false,
         [&] {
             unlock(2);
             tap(195, unlockShareY);
         },
         {"share{page=chara_open,type=line}", "chara_open_line"}},
        {"a new cat to Twitter",
         false,
         [&] {
             unlock(2);
             tap(445, unlockShareY);
             // Here the sheet's own event comes before the popup's, the reverse of the chooser's
             // road, and swapping them would fail the row.
             cancelSharePanel(t);
         },
         {"share{type=share}", "share{page=chara_open,type=twitter}", "chara_open_twitter"}},
        {"a new cat not shared",
         false,
         [&] {
             unlock(2);
             tap(g.W / 2, g.H / 2 + 440);
         },
         {}},
    };
    ASSERT_EQ(cases.size(), kRoads) << "every row runs";
    const Case& c = cases.at(GetParam());
    SCOPED_TRACE(c.what);
    // Set after start-up and just before the action, so each row decides the mode itself, whatever
    // start-up left there.
    g.isDeveloped = c.developed;
    c.act();
    t.advance(200);
    // The result is ignored, as many roads open no page.
    testsupport::tapBack(t.app()); // back from a page the road opened
    EXPECT_EQ(log.fresh(), c.events);
    closeAlertsButTheChooser(t);
    t.advance(200);
    // Catches what closing the alerts or the further 200 ms might add; the first read has already
    // used up the road's own events.
    EXPECT_EQ(log.fresh(), Events{}) << "nothing reported late";
}

// The range excludes its end, so the parameters run from 0 to 16, one for each row.
INSTANTIATE_TEST_SUITE_P(Roads, PlayField, ::testing::Range(size_t{0}, kRoads));

struct CatPopupShares : testsupport::GameFixture {
    CatPopupShares() : GameFixture(7) {}
};

// Goes through four shares in one game, an opened and a locked cat each to LINE and Twitter. Each
// round must end with its popup closed, since the next takes the newest popup as its own.
TEST_F(CatPopupShares, OnlyAnOpenedCatsShareIsReported) {
    showCatList();
    auto& list = t.app().require<Controller::level>();
    auto& popups = t.app().require<View::charaPopupView>();
    ASSERT_TRUE(list.pageView);
    EventLog log(t);
    // Drops whatever has been reported so far, so that the first row is compared with its own
    // events only.
    log.fresh();
    using Area = std::shared_ptr<engine::Rect> View::charaPopupView::popup::*;
    // The area is a pointer to a member, because the popup it belongs to does not exist until the
    // row's cell has been tapped; it is applied to that popup further down.
    struct Share {
        const char* what;
        int id;
        Area area;
        Events events;
    };
    for (const auto& c : {
             Share{"an opened cat to LINE",
                   1,
                   &View::charaPopupView::popup::lineArea,
                   {"share{page=chara,type=line}", "idol_share_line"}},
             Share{"an opened cat to Twitter",
                   1,
                   &View::charaPopupView::popup::twitterArea,
                   {"share{type=share}", "share{page=chara,type=twitter}", "idol_share_twitter"}},
             Share{"a locked cat to LINE", 2, &View::charaPopupView::popup::lineArea, {}},
             Share{"a locked cat to Twitter", 2, &View::charaPopupView::popup::twitterArea, {}},
         }) {
        SCOPED_TRACE(c.what);
        // Ids start at 1 and cells at 0, so cat 2 is cells[1].
        tapOn(t, *list.pageView->cells[c.id - 1]->hit);
        t.advance(400);
        ASSERT_FALSE(popups.popups().empty());
        auto p = popups.popups().back();
        ASSERT_EQ(p->id, c.id);
        tapOn(t, *((*p).*c.area));
        // This call and the next run for every row and find nothing to do where no page or panel
        // came up.
        testsupport::tapBack(t.app()); // back from LINE
        cancelSharePanel(t);
        EXPECT_EQ(log.fresh(), c.events);
        closeAlertsButTheChooser(t);
        tapOn(t, *p->closeArea);
        t.advance(300);
        ASSERT_TRUE(p->closed());
    }
}

// Plays the tutorial from a first start to its end in one game, then starts again from the saved
// step. No step is written beforehand, so the first page opens.
TEST(TutorialEvents, EachStepIsReportedWhenItIsDone) {
    testsupport::TestApp t(testsupport::screenOptions(5));
    std::filesystem::create_directories(t.documents());
    Startup::main(t.app());
    t.advance(0);
    auto& view = t.app().require<View::tutorialView>();
    auto& popups = t.app().require<View::charaPopupView>();
    // Nothing is read off before the steps, so an event reported by start-up would show up in the
    // first step's comparison and fail it.
    EventLog log(t);
    struct Step {
        const char* what;
        std::function<void()> act;
        Events events;
    };
    // The steps depend on each other and must keep this order. Each asks for the current overlay
    // when it runs, because finishing a step replaces it.
    const std::vector<Step> steps = {
        {"the first page's next area", [&] { tapOn(t, *view.current()->next); }, {"tutorial1_finish"}},
        {"fourteen taps of the lesson",
         [&] {
             // One short of the fifteen the lesson needs, which pins its event to the last tap.
             for (int i = 0; i < 14; ++i) t.engine().tap(320, 300);
         },
         {}},
        {"the fifteenth", [&] { t.engine().tap(320, 300); }, {"tutorial2_finish"}},
        {"the way to the second cat's unlock",
         [&] {
             // One overlay lasts through the whole way, so it is fetched once; its cat area is
             // there only after the level tab has been tapped.
             auto o = view.current();
             tapOn(t, *o->next);
             t.engine().tap(240, t.app().g.H - 50); // the level tab the arrow points at
             t.advance(200);
             tapOn(t, *o->catArea);
             t.advance(400);
             ASSERT_FALSE(popups.popups().empty());
             // The 100 cats granted by the lesson pay for this unlock, so it cannot be run without
             // the steps before it.
             tapOn(t, *popups.popups().back()->unlockButton);
             t.advance(1000);
             ASSERT_EQ(view.current()->number, 4) << "the closing pages opened";
         },
         {}},
        {"the closing pages",
         [&] {
             auto o = view.current();
             // The new cat's popup came above them: the player closes it first.
             t.engine().tap(t.app().g.W / 2, t.app().g.H / 2 + 440);
             t.advance(200);
             // Stops as soon as the overlay is gone; the limit of ten keeps a page that does not
             // turn from looping for ever.
             for (int page = 0; page < 10 && !o->removed(); ++page) tapOn(t, *o->next);
             ASSERT_TRUE(o->removed());
         },
         {"tutorial4_finish"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(view.current());
        s.act();
        t.advance(100);
        EXPECT_EQ(log.fresh(), s.events);
    }
    // The log holds the file and its count, not the game, so it carries on across the relaunch and
    // would show only new events.
    t.relaunch();
    Startup::main(t.app());
    t.advance(0);
    EXPECT_EQ(log.fresh(), Events{}) << "a finished tutorial reports nothing again";
}

} // namespace
