// The game scene: the one scene start-up enters, never hidden; the cat list, the store and the
// status screen open as overlays above it, so its listeners and timers run for the whole run.
// It turns the play field's input into model operations, grants the free fever bells, answers
// the visitors and picks the music. It saves nothing itself (the models it calls do).
//
// Every screen follows the same convention: a scene of the engine's scene manager named by its
// module path ("Controller.game", "Controller.level", ...), answering create once, show and hide
// in the phases will and did, and destroy (which does nothing); an overlay registers its
// listeners at show and removes them at hide.
#pragma once

#include "Module/object.h"

#include "engine/Runtime.h"
#include "engine/Timers.h"
#include "engine/scene/Scene.h"

#include <optional>
#include <random>
#include <string>

class App;

namespace View {
class gameView;
}

namespace Controller {

class game : public engine::Scene {
public:
    static constexpr const char* sceneName = "Controller.game";
    static constexpr double visitorEveryMs = 120000;         // the mischievous cat's series
    static constexpr int fallMinMs = 1000, fallMaxMs = 2000; // the falling-cat interval, both ends
    static constexpr int fallFromStep = 3;                   // the timer's cats start at this tutorial step
    static constexpr int lastStep = 4;                       // the tutorial is done
    static constexpr double reviewAwaySeconds = 10;          // a trip to the store page longer than this pays

    // The game's texts.
    static constexpr const char* bellMessage = "フィーバー鈴を１枚GETしました！！";
    static constexpr const char* noBellTitle = "フィーバー";
    static constexpr const char* noBellMessage =
        "フィーバー鈴を持っていないよ！フィーバー中はたくさんのねこを集めることが出来るよ！";
    static constexpr const char* reviewTitle = "☆フィーバー鈴をゲット！☆";
    static constexpr const char* reviewMessage = "アプリレビューで☆5をつけてフィーバー鈴をGETしませんか？";

    explicit game(App& app);
    ~game() override;

    // Registers the scene with the engine's scene manager (once).
    static void registerScene(App& app);
    // The scene once the manager made it, else null.
    static game* find(App& app);

    void create(engine::SceneEvent& event) override;
    void show(engine::SceneEvent& event) override;
    void hide(engine::SceneEvent& event) override;
    void destroy(engine::SceneEvent&) override {}

    // The share listener handed with every share: "sent" grants a bell and starts the share
    // wait again; any other action does nothing.
    void shareListener(Event& event);

    // The text every share of the game starts from, of the score now ("【…匹】…"): the cats
    // held, the title and the tag.
    static std::string shareText(const App& app);
    // The game's page in the platform's app store, from the settings; empty without an id.
    static std::string storePageUrl(const App& app);

    // What the scene holds, for the headless state and tests.
    View::gameView* pageView() const { return pageView_; }
    bool feverRunning() const { return feverRunning_; }
    bool reviewPending() const { return reviewPending_; }
    std::optional<double> reviewTime() const { return review_time_; } // whole epoch seconds
    int fallIntervalMs() const { return fallIntervalMs_; }            // 0 until the scene shows
    bool visitorSeriesRunning() const { return visitorTimer_ != 0; }
    // The background loop chosen last: "home", "bonus", "enemy", "friend" ("" before the first).
    const std::string& music() const { return music_; }
    // The falling-cat interval's draw; seeded from the "seed" setting when there is one.
    std::mt19937_64& generator() { return random_; }

private:
    void onView(Event& event);
    void onModel(Event& event);
    void onReview(Event& event);
    void onSystem(const engine::SystemEvent& event);

    void tap();
    void armVisitor();
    void startFallingCats();
    void rewardedVideo();
    void shareIcon();
    void charaShare(int charaId, const std::string& shareType);
    void review();
    void storePage();
    void otherGames();
    void loss(double atack);
    void grantBell();
    void musicTo(const char* name);
    void musicBack();
    int tutorialStep();

    App& app_;
    engine::Timers& timers_; // outlives the scene: the engine drops its scenes before its timers
    View::gameView* pageView_ = nullptr;
    bool feverRunning_ = false;
    bool reviewPending_ = false;
    std::optional<double> review_time_;
    int fallIntervalMs_ = 0;
    std::string music_;
    engine::TimerId visitorTimer_ = 0, fallTimer_ = 0;
    Listener viewListener_, modelListener_, reviewListener_;
    engine::SystemListener systemListener_;
    std::mt19937_64 random_;
};

} // namespace Controller
