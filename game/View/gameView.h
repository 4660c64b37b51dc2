// The play field under the game scene: background and veranda, six depth layers for the falling
// cats and the visitors, the tap area, the row of bottom buttons, the fever title, banners and
// countdown (feverView.cpp), the gained and lost cats, and the unlock popup (unlockPopup.cpp).
// Saves nothing, changes no game state: it turns touches into events ("gate-tap",
// "game-useTicket", ...) and follows the models' events.
#pragma once

#include "View/lane.h"
#include "Module/object.h"
#include "View/enemyView.h"
#include "View/friendView.h"

#include "engine/Timers.h"
#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <random>
#include <string>

class App;

namespace Module {
class display;
class pictures;
class number;
class sound;
} // namespace Module

namespace Model {
class scoreModel;
}

namespace View {
class chara;

class gameView : public Module::object {
public:
    static constexpr int layerCount = 6;      // 1 at the back; 6 holds the visitors
    static constexpr double gateHeight = 590; // the tap area, from the top of the screen
    static constexpr double engawaMs = 450;   // the veranda's light blinks at this pace
    static constexpr double engawaTop = 480;
    static constexpr double popupMs = 3000; // a point pop-up rises and fades this long
    static constexpr double popupRise = 90;
    static constexpr double popupScale = 1.5;
    static constexpr double popupY = 400; // the pop-up's centre when it appears
    static constexpr double titleGrowMs = 300, titleHoldMs = 2000, titleShrinkMs = 300;
    static constexpr double bannerSwapMs = 800;
    static constexpr double bannerTop = 152; // the fever banners, just under the header
    static constexpr double bannerHalfHeight = 60;
    static constexpr double countdownMs = 1000;
    static constexpr double buttonsTop = 305; // above the bottom: the row of buttons
    static constexpr double hitTop = 314;     // above the bottom: the hit areas of the row
    static constexpr double unlockDelayMs = 300, unlockFadeInMs = 300, unlockFadeOutMs = 100;

    // `new`: the page's model listener goes on the visitor, friend, cat, bell, tool, score and
    // video models and on the ad dispatcher now, ahead of the game scene's (which registers at
    // its show), so the loss pop-up reads the score before the scene deducts it.
    explicit gameView(App& app);
    ~gameView() override;

    // Builds the page (once; a later call returns the same group), starts the veranda and
    // returns the group the game scene puts into its own.
    std::shared_ptr<engine::Group> create();

    // The veranda's blinking: a 450 ms timer for the whole run (a second start replaces it).
    void start();
    void moveEngawa();
    // The bell count on its badge.
    void setTicketNum(int n);
    // A falling cat of the record in the layer of its depth, at a random x from 40 to W - 100.
    void pushChara(const nlohmann::ordered_json& chara);
    // The visitor / friend sprite of the record in layer 6, on the line it wanders along.
    void pushEnemy(const nlohmann::ordered_json& enemy);
    void pushFriend(const nlohmann::ordered_json& friend_);
    // The amount in digit pictures that rises and fades over 3000 ms (negative: a loss).
    void showAddPoint(double amount);
    // The fever title, then the two banners swapping every 800 ms; removeBonusTimeTitle ends it.
    void showBonusTime();
    void removeBonusTimeTitle();
    // The countdown plate over the fever-bell button, "<left>秒" every second. A countdown that
    // runs is cancelled first, so two never run at once.
    void bonusCountDown(double seconds);
    void stopBonusCountDown();
    // The popup that announces a newly unlocked cat and offers to share it.
    void charaOpen(const nlohmann::ordered_json& chara);
    // The unlock popup's share areas: "game-charaShare" {charaId, shareType}.
    void share(int charaId, const std::string& shareType);
    // Called after the page is built, on the ad configuration and after the review bell; the
    // page shows nothing that depends on them yet.
    void reload() {}
    void setStage() {}
    void showAds() {}
    void removeAds() {}
    // A second rewarded-video icon near the top left (only "adsModel-show" "showed" asks).
    void showAdsChara(const nlohmann::ordered_json& data);
    // Kept for the game's callers of old; nothing in the game calls them.
    void startAutoIncrementChara(); // 1 to 3 cats of the whole catalogue every 2000 ms
    void throwMoney();              // a coin thrown up from the bottom of the field

    // The parts, for the game scene and tests (empty before create).
    std::shared_ptr<engine::Group> group() const { return group_; }
    engine::Group& layer(int num) const; // 1..6; out of range: the nearest
    std::shared_ptr<engine::Group> inner() const { return inner_; }
    std::shared_ptr<engine::Group> feverGroup() const { return feverGroup_; }
    // The fever title's marker while the title is up (it holds the banners), else none.
    std::shared_ptr<engine::Group> bonusTitle() const { return bonusTitle_.lock(); }
    size_t bannersUp() const { return bonusTitle_.expired() ? 0 : bonusTitle_.lock()->numChildren(); }
    std::shared_ptr<engine::DisplayObject> engawa() const { return engawa_; }
    std::shared_ptr<engine::Rect> gate() const { return gate_; }
    std::shared_ptr<engine::Text> ticketNum() const { return ticketNum_; }
    std::shared_ptr<engine::DisplayObject> feverCountBg() const { return feverCountBg_; }
    std::shared_ptr<engine::Text> feverCountTime() const { return feverCountTime_; }
    bool bonusTitleUp() const { return !bonusTitle_.expired(); }
    bool countingDown() const { return countdownTimer_ != 0; }
    // The sprites placed last (expired once their module lets go of them).
    enemyView::spriteRef enemy() const { return enemy_.lock(); }
    friendView::spriteRef friendSprite() const { return friend_.lock(); }
    // The unlock popup while it is up.
    engine::Handle<engine::Group> unlockPopup() const { return popup_; }
    std::mt19937_64& generator() { return random_; }

private:
    // Takes the object off the screen when it is still there.
    template <class T> static void removeHandle(const engine::Handle<T>& h) {
        if (auto o = h.lock()) o->removeSelf();
    }

    void onModel(Event& event);
    void buildControls();
    engine::DisplayObjectRef image(engine::Group& parent, const std::string& path, double left, double top);
    std::shared_ptr<engine::Rect> hitArea(engine::Group& parent, double left, double top, double w, double h);
    void closeUnlock();

    App& app_;
    Module::display& display_;
    Module::pictures& pictures_;
    Module::number& number_;
    Module::sound& sound_;
    View::chara& chara_;
    Model::scoreModel& score_;
    Listener modelListener_;

    std::shared_ptr<engine::Group> group_, bgGroup_, feverGroup_, inner_;
    std::array<std::shared_ptr<engine::Group>, layerCount> layers_{};
    View::lane::stripRef lane_; // the floor strip in layer 1
    engine::DisplayObjectRef background_, engawa_, items_;
    std::shared_ptr<engine::Rect> gate_, ticket_, review_, playBtn_;
    engine::DisplayObjectRef ticketNumBg_, feverCountBg_;
    std::shared_ptr<engine::Text> ticketNum_, feverCountTime_;

    std::weak_ptr<enemyView::sprite> enemy_; // the sprites placed last
    std::weak_ptr<friendView::sprite> friend_;

    // The fever title and banners.
    engine::Handle<engine::Group> bonusTitle_;
    engine::Handle<engine::DisplayObject> feverBg_, feverStart_, banner1_, banner2_;
    engine::TimerId titleTimer_ = 0, bannerTimer_ = 0;
    // The countdown.
    engine::TimerId countdownTimer_ = 0;
    double countdownStart_ = 0, countdownSeconds_ = 0; // engine ms, seconds

    engine::TimerId engawaTimer_ = 0, autoCharaTimer_ = 0;
    engine::Handle<engine::Group> popup_;
    bool popupClosing_ = false;
    std::mt19937_64 random_;
};

} // namespace View
