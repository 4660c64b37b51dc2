/*
 * Connects the play field by events: views, models, the review popup and the system each report to
 * a handler of their own, which answers by calling models, sound, ads or sharing. Creating the
 * scene builds the page and starts the visitor series; the will phase of show registers the
 * listeners and then sets the models going, and the did phase starts the music. feverRunning_ ties
 * the handlers together: the score's bonus events set it, while the bell, the visitors and the
 * choice of music depend on it.
 */
#include "Controller/game.h"

#include "App.h"
#include "Plugin/browser.h"
#include "View/ads.h"
#include "Controller/review.h"
#include "Module/sound.h"
#include "Model/adsModel.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/reviewModel.h"
#include "Model/scoreModel.h"
#include "Model/shareModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "Model/tutorialModel.h"
#include "Module/lua.h"
#include "Module/seeded.h"
#include "Module/textutil.h"
#include "Plugin/analytics.h"
#include "Plugin/share.h"
#include "View/adsView.h"
#include "View/enemyView.h"
#include "View/friendView.h"
#include "View/gameView.h"
#include "View/menuView.h"
#include "View/shareView.h"
#include "engine/Engine.h"

#include <cmath>

namespace Controller {

namespace {

constexpr uint64_t kTag = 0x67616d65ULL; // "game"

} // namespace

// The listeners are made once and kept as members because show adds them and hide must hand back
// the same objects to remove them.
game::game(App& app) : app_(app), timers_(app.engine().timers), random_(Module::seeded(app, kTag)) {
    viewListener_ = makeListener([this](Event& e) { onView(e); });
    modelListener_ = makeListener([this](Event& e) { onModel(e); });
    reviewListener_ = makeListener([this](Event& e) { onReview(e); });
    systemListener_ = std::make_shared<std::function<void(const engine::SystemEvent&)>>(
        [this](const engine::SystemEvent& e) { onSystem(e); });
}

// Both timer callbacks hold this, so a timer left running would call into a destroyed scene.
// visitorTimer_ may be 0 here, when its series has ended.
game::~game() {
    timers_.cancel(visitorTimer_);
    timers_.cancel(fallTimer_);
}

// The name is looked up first, so a repeated call adds nothing. The factory keeps a reference to
// app and runs only when the manager needs the scene, so app has to outlive the registration.
void game::registerScene(App& app) {
    auto& scenes = app.engine().scenes;
    if (!scenes.has(sceneName)) scenes.add(sceneName, [&app] { return std::make_shared<game>(app); });
}

// The cast gives null for a scene of another class as well as for a null pointer, so callers need
// a single test.
game* game::find(App& app) { return dynamic_cast<game*>(app.engine().scenes.find(sceneName)); }

// --- scene events ---------------------------------------------------------------------------

void game::create(engine::SceneEvent&) {
    // Borrowed from app, not owned. It stays null until create has run, which is why the handlers
    // test it before use.
    pageView_ = &app_.require<View::gameView>();
    auto page = pageView_->create();
    // The first visitor is counted from here, not from show.
    armVisitor();
    app_.require<View::ads>().live();
    view->insert(page);
}

void game::show(engine::SceneEvent& event) {
    if (event.phase == engine::ScenePhase::Did) {
        auto& s = app_.require<Module::sound>();
        // Has to be read before loopPlay, which can change loopPlayer. music_ becomes "home" only
        // if nothing was playing and a loop did start; otherwise it keeps the name musicTo gave it
        // last.
        const bool silent = s.loopPlayer == 0;
        s.loopPlay(s.home);
        if (silent && s.loopPlayer != 0) music_ = "home";
        return;
    }
    // From here on this is the will phase. hide goes through the same views and models, so one
    // added to these lists has to be added there too, or its listener stays registered after the
    // scene is gone.
    for (Module::object* v : std::initializer_list<Module::object*>{
             &app_.require<View::gameView>(), &app_.require<View::menuView>(), &app_.require<View::enemyView>(),
             &app_.require<View::friendView>(), &app_.require<View::shareView>(), &app_.require<View::adsView>()})
        v->addEventListener(viewListener_);
    auto& score = app_.require<Model::scoreModel>();
    auto& ticket = app_.require<Model::ticketModel>();
    for (Module::object* m :
         std::initializer_list<Module::object*>{&app_.require<Model::stageModel>(), &app_.require<Model::enemyModel>(),
                                                &app_.require<Model::friendModel>(), &ticket, &score,
                                                &app_.require<Model::adsModel>(), &app_.require<Model::shareModel>()})
        m->addEventListener(modelListener_);
    app_.require<Controller::review>().addEventListener(reviewListener_);

    // The calls from here on come after the registrations, so that an event they raise already
    // finds its listener.
    score.incrementStart();
    ticket.getNumber();
    score.getAutoIncrementRate();
    app_.require<Model::stageModel>().getBackground();
    app_.require<Model::adsModel>().init();
    app_.require<Model::shareModel>().init();
    app_.engine().runtime.addSystem(systemListener_);
    startFallingCats();
}

void game::hide(engine::SceneEvent& event) {
    // The game never hides; this is what a hide would do.
    if (event.phase == engine::ScenePhase::Will) {
        // Only the ads go at the start of a hide; the listeners stay until the did phase, so
        // events during the transition are still answered.
        if (pageView_) pageView_->removeAds();
        return;
    }
    for (Module::object* v : std::initializer_list<Module::object*>{
             &app_.require<View::gameView>(), &app_.require<View::menuView>(), &app_.require<View::enemyView>(),
             &app_.require<View::friendView>(), &app_.require<View::shareView>(), &app_.require<View::adsView>()})
        v->removeEventListener(viewListener_);
    for (Module::object* m : std::initializer_list<Module::object*>{
             &app_.require<Model::stageModel>(), &app_.require<Model::enemyModel>(),
             &app_.require<Model::friendModel>(), &app_.require<Model::ticketModel>(),
             &app_.require<Model::scoreModel>(), &app_.require<Model::adsModel>(), &app_.require<Model::shareModel>()})
        m->removeEventListener(modelListener_);
    app_.require<Controller::review>().removeEventListener(reviewListener_);
    app_.engine().runtime.removeSystem(systemListener_);
    // Has to stay last: the manager holds the scene through a shared pointer, and letting go of it
    // may destroy this object.
    app_.engine().scenes.removeScene(sceneName);
}

// --- the timers -----------------------------------------------------------------------------

int game::tutorialStep() { return app_.require<Model::tutorialModel>().get(); }

// Each timer fires once and its callback sets the next, so visitors come 120, 240, 360 seconds
// after create as long as the series lasts. Apart from the callback only create calls this, so a
// series that has ended is not taken up again. The id is set to 0 first because
// visitorSeriesRunning reads it.
void game::armVisitor() {
    timers_.cancel(visitorTimer_);
    visitorTimer_ = timers_.after(visitorEveryMs, [this](engine::TimerEvent&) {
        visitorTimer_ = 0;
        // The first firing that finds a fever or an unfinished tutorial ends the series.
        if (feverRunning_ || tutorialStep() != lastStep) return;
        app_.require<Model::enemyModel>().show();
        armVisitor();
    });
}

void game::startFallingCats() {
    // Drawn once per show and then kept, so the cats fall at an even pace: a draw of 1400 means a
    // tick every 1400 ms. The same generator state gives the same interval.
    fallIntervalMs_ = Module::randomInt(random_, fallMinMs, fallMaxMs);
    timers_.cancel(fallTimer_); // one falling-cat timer, however often the scene shows
    fallTimer_ = timers_.after(
        fallIntervalMs_,
        [this](engine::TimerEvent&) {
            // Skips this tick without cancelling the timer, so the cats start by themselves at the
            // first tick that finds step 3. Unlike the visitor's callback this one does not set
            // itself again; the repetition rests on the 0 passed last.
            if (tutorialStep() < fallFromStep) return;
            app_.require<Model::charaModel>().appear();
            app_.require<Module::sound>().randomPlay();
        },
        0);
}

// --- events ---------------------------------------------------------------------------------

void game::onView(Event& e) {
    const std::string& n = e.name;
    if (n == "gate-tap") {
        tap();
    } else if (n == "game-useTicket") {
        // During a fever the tap is ignored, so no second bell is spent on top of it.
        if (!feverRunning_) app_.require<Model::ticketModel>().use();
    } else if (n == "game-review") {
        review();
    } else if (n == "game-play") {
        otherGames();
    } else if (n == "game-charaShare") {
        const int id = static_cast<int>(e.number("charaId"));
        charaShare(id, e.text("shareType"));
    } else if (n == "enemy-tap") {
        app_.require<Model::enemyModel>().killed();
        auto& s = app_.require<Module::sound>();
        s.play(s.punch);
    } else if (n == "friend-tap") {
        app_.require<Model::friendModel>().bonus();
    } else if (n == "share") {
        shareIcon();
    } else if (n == "adsView-show") {
        rewardedVideo();
    }
    // "adsView-cancel" and the tab bar's "menu-…" events need nothing here.
}

void game::onModel(Event& e) {
    const std::string& n = e.name;
    auto& score = app_.require<Model::scoreModel>();
    if (n == "enemy-appear") {
        score.addEnemy();
        musicTo("enemy");
    } else if (n == "enemy-atack") {
        loss(e.number("atack"));
    } else if (n == "enemy-remove") {
        // A visitor can leave in the middle of a fever, so the loop to return to depends on
        // feverRunning_ and is not simply "home".
        musicBack();
    } else if (n == "friend-appear") {
        musicTo("friend");
    } else if (n == "friend-bonus") {
        if (e.has("friend")) score.bonus(e.at("friend"));
    } else if (n == "friend-remove") {
        musicBack();
    } else if (n == "friend-finishBonus") {
        musicTo("home");
    } else if (n == "ticket") {
        const std::string phase = e.text("phase");
        if (phase == "started") {
            // An event without a ticket still hands over an empty object, so bonus gets the same
            // kind of value either way.
            score.bonus(e.has("ticket") ? e.at("ticket") : nlohmann::ordered_json::object());
            musicTo("bonus");
        } else if (phase == "finished") {
            musicTo("home");
        } else if (phase == "erroroccurred") {
            app_.engine().showAlert({noBellTitle, noBellMessage, {"OK"}});
        }
    } else if (n == "score-bonus") {
        const std::string phase = e.text("phase");
        if (phase == "started") {
            // Tickets and friends both pass their bonus to score.bonus, so the flag follows the
            // score's own event and not the ticket's.
            feverRunning_ = true;
            musicTo("bonus");
        } else if (phase == "finished") {
            feverRunning_ = false;
            musicTo("home");
        }
    } else if (n == "adsModel-reward") {
        // A "point" reward adds a tenth of the score held at that moment: 500 becomes 550. Other
        // items are ignored.
        const std::string item = e.text("item");
        if (item == "ticket") grantBell();
        else if (item == "point") score.add(score.get() / 10);
    }
}

void game::onReview(Event& e) {
    if (e.name != "review-tapEventListener") return;
    const std::string value = e.text("value");
    if (value == "close") app_.require<Controller::review>().remove();
    else if (value == "review") storePage();
}

void game::onSystem(const engine::SystemEvent& e) {
    // Whole seconds are compared, so the parts of a second count for nothing: leaving at 1000.9
    // and returning at 1010.9 gives 1010 - 1000 = 10, which is not above the limit, while
    // returning at 1011.0 gives 11 and pays.
    const double now = std::floor(app_.engine().clock.wallEpoch());
    if (e.type == "applicationSuspend") {
        // Noted at each suspend, whether or not a review is pending, so a trip is measured from
        // the latest time the game was left.
        review_time_ = now;
    } else if (e.type == "applicationResume" && review_time_) {
        const double elapsed = now - *review_time_;
        if (reviewPending_ && elapsed > reviewAwaySeconds) {
            // Both are cleared before the reward, so one visit to the store page pays once. A trip
            // that was too short leaves the flag set, and a later one, measured from its own
            // suspend, can still pay.
            reviewPending_ = false;
            review_time_.reset();
            app_.require<Model::reviewModel>().review();
            if (pageView_) pageView_->reload();
            grantBell();
        }
    }
}

// --- what the events do ---------------------------------------------------------------------

void game::tap() {
    auto& score = app_.require<Model::scoreModel>();
    // Read once, so the number shown on the page is the amount added, even if adding it changes
    // what the next tap is worth.
    const double value = score.getTapScore();
    score.add(value);
    app_.require<Model::charaModel>().appear();
    if (pageView_) pageView_->showAddPoint(value);
}

// Ads, shares and reviews all grant their bell through this method, which keeps the message and
// the count together.
void game::grantBell() {
    app_.engine().showAlert({"", bellMessage, {"OK"}});
    app_.require<Model::ticketModel>().addNumber();
}

void game::rewardedVideo() {
    if (app_.g.isDeveloped) {
        grantBell();
        app_.require<Plugin::analytics>().logEvent("live_rewardedvideo");
        return;
    }
    // Nothing is granted yet: the bell or points come when the model reports "adsModel-reward" to
    // onModel.
    app_.require<Model::adsModel>().show();
}

std::string game::shareText(const App& app) {
    // The score can hold fractions, as a tenth of it may be added as a reward; flooring announces
    // only whole cats, 1234 for 1234.7.
    return "【" + lua::tostring(std::floor(Model::scoreModel::current(app))) + "匹】匹のねこが生まれました！「" +
           app.g.appTitle + "」 #ころりんみけだま";
}

void game::shareListener(Event& e) {
    if (e.text("action") != "sent") return;
    grantBell();
    app_.require<Model::shareModel>().post();
}

void game::shareIcon() {
    if (app_.g.isDeveloped) {
        grantBell(); // the wait does not start again: the icon stays ready
        return;
    }
    Plugin::share_option option;
    option.message = shareText(app_);
    option.url = app_.settings().text("download_page");
    option.image = app_.g.ImgDir + "share/1.jpg";
    option.type = "game";
    // This is the chooser flag; without it post shows nothing, as in the last branch of
    // charaShare.
    option.fever = true;
    // The answer arrives later and calls into this scene, so the scene has to be alive until then.
    option.listener = [this](Event& ev) { shareListener(ev); };
    app_.require<Plugin::share>().post(option);
    app_.require<Plugin::analytics>().logEvent("live_share");
}

void game::charaShare(int charaId, const std::string& shareType) {
    Plugin::share_option option;
    option.message = shareText(app_);
    option.url = app_.settings().text("download_page");
    option.image = app_.g.ImgDir + "share/chara/" + std::to_string(charaId) + ".jpg";
    option.type = "chara_open";
    option.listener = [this](Event& ev) { shareListener(ev); };
    auto& share = app_.require<Plugin::share>();
    if (shareType == "line") {
        share.line(option);
        app_.require<Plugin::analytics>().logEvent("chara_open_line");
    } else if (shareType == "twitter") {
        share.twitter(option);
        app_.require<Plugin::analytics>().logEvent("chara_open_twitter");
    } else {
        // Any other share type drops the cat's picture and type set above and falls back to those
        // of the general share.
        option.type = "game";
        option.image = app_.g.ImgDir + "share/1.jpg";
        share.post(option); // without the chooser flag: shows nothing
    }
}

void game::review() {
    if (app_.g.isDeveloped) {
        // Buttons count from 1, so 1 is the first label, the one that leads to the store page; any
        // other answer does nothing.
        app_.engine().showAlert({reviewTitle, reviewMessage, {"☆5をつけてあげる", "今はしない"}, [this](int button) {
                                     if (button == 1) storePage();
                                 }});
        return;
    }
    // The popup's answer comes back through onReview, which ends in the same storePage call as the
    // alert above.
    app_.require<Controller::review>().show();
}

void game::storePage() {
    // Opening the page pays nothing by itself. The flag makes onSystem check, at the next resume,
    // how long the player was away.
    reviewPending_ = true;
    // A page that can't be opened is not reported.
    const std::string url = storePageUrl(app_);
    if (!url.empty() && !app_.require<Plugin::browser>().open(url)) app_.print({"game: the store page did not open"});
    app_.require<Plugin::analytics>().logEvent("live_review");
}

std::string game::storePageUrl(const App& app) {
    // Every platform other than "iPhone OS" takes the Android branch, in the choice of the id as
    // well as in the address below.
    const bool ios = app.g.platform == "iPhone OS";
    const std::string id = app.settings().text(ios ? "ios_app_id" : "android_package");
    // Without a store id the game server's own store page stands in, so the trip there and back
    // (and its bell) is there to make.
    if (id.empty()) return Module::joinUrl(app.g.urlBase, "store.php");
    return ios ? "https://apps.apple.com/app/id" + id : "https://play.google.com/store/apps/details?id=" + id;
}

void game::otherGames() {
    // The page is "store.php" right under the server's base (a doubled slash would name another
    // path on the server).
    const std::string url = Module::joinUrl(app_.g.urlBase, "store.php");
    // Unlike storePage this sets no pending review, so the trip alone earns no bell.
    if (!app_.require<Plugin::browser>().open(url)) app_.print({"game: the other-games page did not open"});
    app_.require<Plugin::analytics>().logEvent("live_himatubushi");
}

void game::loss(double atack) {
    auto& score = app_.require<Model::scoreModel>();
    const double gold = score.get();
    // atack is a share of the score, not an amount. With 110 cats and 0.25 the loss is 27.5: the
    // statistics get 27.5 and the score drops by 27 to 83. Up to a share of 1 the floored loss
    // cannot exceed what is held.
    const double lost = gold * atack;
    score.atackEnemy(lost);       // the statistics keep the unrounded loss
    score.add(-std::floor(lost)); // never below 0
}

// --- music ----------------------------------------------------------------------------------

void game::musicTo(const char* name) {
    auto& s = app_.require<Module::sound>();
    const std::string n = name;
    // A name that is none of the first three plays the home loop, yet music_ below keeps the name
    // as given, so a new loop needs its own case here.
    engine::Sound handle = n == "bonus" ? s.bonus : n == "enemy" ? s.enemy : n == "friend" ? s.friend_ : s.home;
    s.switchLoop(handle);
    music_ = n;
}

// If a friend leaves during a fever the fever's loop returns; once "score-bonus" has reported
// "finished", the same call gives "home".
void game::musicBack() { musicTo(feverRunning_ ? "bonus" : "home"); }

} // namespace Controller
