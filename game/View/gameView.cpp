/*
 * Builds the play field once, in create(), and then keeps it up to date from the events of the
 * models it listens to. onModel() turns an event into a step on the field: a cat or visitor placed
 * in a depth layer, a point pop-up, the bell count, the fever title and countdown. Input goes the
 * other way: the tap area and the buttons made here send events, and their listeners decide what
 * follows. The constructor registers the listener, so events can come before create(); the pushes,
 * the pop-ups and the fever title do nothing until inner_ exists.
 */
#include "View/gameView.h"

#include "App.h"
#include "View/chara.h"
#include "Module/sound.h"
#include "Model/adsModel.h"
#include "Model/charaData.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/friendModel.h"
#include "Model/scoreModel.h"
#include "Model/stageModel.h"
#include "Model/ticketModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/lua.h"
#include "Module/number.h"
#include "Module/pictures.h"
#include "Module/seeded.h"
#include "Plugin/ads.h"
#include "View/adsView.h"
#include "View/shareView.h"
#include "engine/Engine.h"

#include <cmath>

namespace View {

namespace {

constexpr uint64_t kTag = 0x67616d6556ULL; // "gameV"

// The badge of the bell count and the countdown plate sit on the fever-bell button of the row.
constexpr double kBellCentreX = 569;      // the button's centre in the row's picture
// These offsets count from the top left corner of the row's picture, so badge and plate stay on
// the button when the row is centred on a field of another width.
constexpr double kBellCentreFromTop = 55; // below the row's top
constexpr double kBadgeX = 610, kBadgeFromTop = 8;

// The line the visitors walk on: under the centre of the background, lowered by the offset.
void placeOnLine(engine::Group& sprite, const engine::DisplayObjectRef& background, const Module::Globals& g) {
    // Without a background picture the middle of the field's width and half of 1136 stand in: y is
    // then 568 + 220 = 788, plus SH.
    const double cx = background ? background->x : g.W / 2;
    const double cy = background ? background->y : 1136.0 / 2;
    sprite.x = cx;
    sprite.y = cy + 220 + g.SH;
    sprite.toFront();
}

} // namespace

gameView::gameView(App& app)
    : app_(app), display_(app.require<Module::display>()), pictures_(app.require<Module::pictures>()),
      number_(app.require<Module::number>()), sound_(app.require<Module::sound>()), chara_(app.require<View::chara>()),
      score_(app.require<Model::scoreModel>()), random_(Module::seeded(app, kTag)) {
    // One listener serves all eight sources, so event names must differ between them: onModel()
    // goes by the name alone.
    modelListener_ = makeListener([this](Event& e) { onModel(e); });
    app_.require<Model::enemyModel>().addEventListener(modelListener_);
    app_.require<Model::friendModel>().addEventListener(modelListener_);
    app_.require<Model::charaModel>().addEventListener(modelListener_);
    app_.require<Model::ticketModel>().addEventListener(modelListener_);
    app_.require<Model::stageModel>().addEventListener(modelListener_);
    score_.addEventListener(modelListener_);
    app_.require<Model::adsModel>().addEventListener(modelListener_);
    app_.require<Plugin::ads>().addEventListener(modelListener_);
}

// The listener and the timers capture this, so they must be dropped before the object goes. A
// source added in the constructor, or a new repeating timer, needs its place here too.
gameView::~gameView() {
    app_.require<Model::enemyModel>().removeEventListener(modelListener_);
    app_.require<Model::friendModel>().removeEventListener(modelListener_);
    app_.require<Model::charaModel>().removeEventListener(modelListener_);
    app_.require<Model::ticketModel>().removeEventListener(modelListener_);
    app_.require<Model::stageModel>().removeEventListener(modelListener_);
    score_.removeEventListener(modelListener_);
    app_.require<Model::adsModel>().removeEventListener(modelListener_);
    app_.require<Plugin::ads>().removeEventListener(modelListener_);
    auto& timers = app_.engine().timers;
    for (engine::TimerId t : {engawaTimer_, titleTimer_, bannerTimer_, countdownTimer_, autoCharaTimer_})
        timers.cancel(t);
}

// --- building -------------------------------------------------------------------------------

engine::DisplayObjectRef gameView::image(engine::Group& parent, const std::string& path, double left, double top) {
    return pictures_.newImage(parent, app_.g.ImgDir + path, left, top);
}

std::shared_ptr<engine::Rect> gameView::hitArea(engine::Group& parent, double left, double top, double w, double h) {
    return Module::newHitArea(parent, left, top, w, h);
}

// Numbers out of range are pulled in rather than refused: 0 gives layer 1, layerCount + 1 gives
// the last. create() fills layers_, so callers test inner_ first.
engine::Group& gameView::layer(int num) const {
    if (num < 1) num = 1;
    if (num > layerCount) num = layerCount;
    return *layers_[num - 1];
}

std::shared_ptr<engine::Group> gameView::create() {
    // A second call returns the same field, so nothing is built twice.
    if (group_) return group_;
    const auto& g = app_.g;
    group_ = app_.engine().stage().newGroup(); // the game scene moves it into its own group
    group_->name = "gameView";

    // The order of creation is the order of drawing: background, veranda, inner_ with the cats,
    // then the tap area and, above it, the buttons. Moving a step here changes what covers what
    // and what a finger meets first.
    bgGroup_ = group_->newGroup();
    background_ = image(*bgGroup_, "game/background.png", 0, 0);
    feverGroup_ = bgGroup_->newGroup();
    engawa_ = image(*group_, "game/engawa.jpg", 0, engawaTop);

    inner_ = group_->newGroup();
    inner_->name = "inner";
    for (int i = 0; i < layerCount; ++i) {
        layers_[i] = inner_->newGroup();
        layers_[i]->name = "layer" + std::to_string(i + 1);
    }
    lane_ = app_.require<View::lane>().create(*layers_[0]);
    if (auto strip = lane_->group.lock()) strip->y = g.H - 480;

    // Every finger that comes down in the tap area is one tap; the touch goes on to what lies
    // beneath (a visitor under the finger hears it too).
    gate_ = hitArea(*group_, 0, 0, g.W, gateHeight);
    gate_->name = "gate";
    gate_->on("touch", [this](engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Began) dispatchEvent(Event("gate-tap"));
        return false;
    });

    buildControls();
    start();
    showAds();
    reload();
    return group_;
}

// The row is one painted picture, and the buttons are touch areas laid over it at fixed x
// positions. When the picture cannot be read, rowLeft is 0 and the buttons are still made.
void gameView::buildControls() {
    const auto& g = app_.g;
    const double rowTop = g.H - buttonsTop;
    const double hitY = g.H - hitTop;

    items_ = image(*group_, "game/btns.png", 0, rowTop);
    if (items_) items_->setTopLeft((g.W - items_->width()) / 2, rowTop);
    // On a 640 wide field a 600 wide row starts at 20, which puts the badge at 630 and the bell's
    // centre at 589.
    const double rowLeft = items_ ? (g.W - items_->width()) / 2 : 0;

    app_.require<View::adsView>().show(*group_, 388, hitY);

    ticket_ = hitArea(*group_, 514, hitY, 110, 110);
    ticket_->name = "ticket";
    ticket_->on("tap", [this](engine::TouchEvent&) {
        dispatchEvent(Event("game-useTicket"));
        sound_.play(sound_.btn);
        return true;
    });

    const double badgeX = rowLeft + kBadgeX, badgeY = rowTop + kBadgeFromTop;
    ticketNumBg_ = image(*group_, "game/numbg.png", 0, 0);
    if (ticketNumBg_) {
        ticketNumBg_->x = badgeX;
        ticketNumBg_->y = badgeY;
    }
    engine::TextDef num;
    num.size = 24;
    num.bold = true;
    ticketNum_ = group_->newText(num);
    ticketNum_->x = badgeX;
    ticketNum_->y = badgeY;

    const double bellX = rowLeft + kBellCentreX, bellY = rowTop + kBellCentreFromTop;
    // The plate and its text wait hidden; bonusCountDown() shows them, and stopBonusCountDown()
    // hides them and sets the text back to 30.
    feverCountBg_ = image(*group_, "game/feverCount.png", 0, 0);
    if (feverCountBg_) {
        feverCountBg_->x = bellX;
        feverCountBg_->y = bellY;
        feverCountBg_->isVisible = false;
    }
    engine::TextDef count;
    count.text = "30秒";
    count.size = 34;
    count.bold = true;
    count.color = {232, 72, 94, 255};
    feverCountTime_ = group_->newText(count);
    feverCountTime_->x = bellX;
    feverCountTime_->y = bellY + 12; // under the plate's "のこり"
    feverCountTime_->isVisible = false;

    app_.require<View::shareView>().newIcon(*group_, g.W / 2 - 57, hitY);

    review_ = hitArea(*group_, 130, hitY, 120, 110);
    review_->name = "review";
    review_->on("tap", [this](engine::TouchEvent&) {
        if (group_ && !group_->removed()) {
            dispatchEvent(Event("game-review"));
            sound_.play(sound_.btn);
        }
        return true;
    });
    playBtn_ = hitArea(*group_, 0, hitY, 132, 110);
    playBtn_->name = "playBtn";
    playBtn_->on("tap", [this](engine::TouchEvent&) {
        if (group_ && !group_->removed()) {
            dispatchEvent(Event("game-play"));
            sound_.play(sound_.btn);
        }
        return true;
    });
}

// --- the veranda and the bell count ---------------------------------------------------------

void gameView::start() {
    auto& timers = app_.engine().timers;
    // A second repeating timer would flip the same picture too, so a repeated start() replaces the
    // first.
    timers.cancel(engawaTimer_);
    engawaTimer_ = timers.after(
        engawaMs, [this](engine::TimerEvent&) { moveEngawa(); }, 0);
}

void gameView::moveEngawa() {
    if (engawa_ && !engawa_->removed()) engawa_->isVisible = !engawa_->isVisible;
}

void gameView::setTicketNum(int n) {
    if (!ticketNum_) return;
    ticketNum_->setText(std::to_string(n));
    if (ticketNumBg_) {
        ticketNum_->x = ticketNumBg_->x;
        ticketNum_->y = ticketNumBg_->y;
    }
}

// --- cats and visitors ----------------------------------------------------------------------

void gameView::pushChara(const nlohmann::ordered_json& chara) {
    if (!inner_) return;
    auto cat = chara_.create(chara, [this](int num) -> engine::Group& { return layer(num); });
    if (!cat) return;
    // From 40 to W - 100, so 40 to 540 on a 640 wide field. Only x is set here; the height is left
    // as chara_ made it.
    if (auto box = cat->container.lock()) box->x = Module::randomInt(random_, 40, static_cast<int>(app_.g.W) - 100);
}

// A record that names no visitor leaves enemy_ pointing at the previous sprite. enemy_ does not
// own the sprite; it lets a later "enemy-remove" find it.
void gameView::pushEnemy(const nlohmann::ordered_json& enemy) {
    if (!inner_) return;
    auto s = app_.require<View::enemyView>().create(enemy, layer(6));
    if (!s) return;
    if (auto sg = s->group.lock()) placeOnLine(*sg, background_, app_.g);
    enemy_ = s;
}

// Works as pushEnemy() does, with friend_ for the later "friend-remove". Both kinds share layer 6,
// where placeOnLine() brings the newest to the front.
void gameView::pushFriend(const nlohmann::ordered_json& friend_record) {
    if (!inner_) return;
    auto s = app_.require<View::friendView>().create(friend_record, layer(6));
    if (!s) return;
    if (auto sg = s->group.lock()) placeOnLine(*sg, background_, app_.g);
    friend_ = s;
}

// --- point pop-ups --------------------------------------------------------------------------

void gameView::showAddPoint(double amount) {
    if (!inner_ || !std::isfinite(amount)) return;
    auto pop = inner_->newGroup();
    pop->name = "point";
    pop->takesTouches = false; // tapping on, the field holds dozens of these: fingers pass over them
    auto row = number_.newImage(*pop, Module::number::format(amount, 0, true), app_.g.ImgDir + "number1", 0, 0);
    row->group->xScale = row->group->yScale = popupScale;
    const double rowWidth = row->group->width() * popupScale;
    row->group->x = 0;
    double total = rowWidth;
    if (auto yen = image(*pop, "game/yen.png", 0, 0)) {
        yen->xScale = yen->yScale = popupScale;
        const double w = yen->width() * popupScale;
        // The digits are centred on 0 and the cat head follows after a gap of 4. With digits 100
        // wide and a head of 40, its x is 50 + 4 + 20 = 74, the total is 144, and the group is
        // shifted left by 22, which centres the pair.
        yen->x = rowWidth / 2 + 4 + w / 2;
        yen->y = 0;
        total += 4 + w;
    }
    // The digits and the cat head together, centred across the field.
    pop->x = app_.g.W / 2 - (total - rowWidth) / 2;
    pop->y = popupY;
    engine::Handle<engine::Group> handle = pop;
    app_.engine().transitions.to(pop, {.timeMs = popupMs,
                                       .y = popupY - popupRise,
                                       .alpha = 0,
                                       .easing = engine::easing::outQuart,
                                       .onComplete = [handle] { removeHandle(handle); }});
}

// --- what nothing in the game calls ---------------------------------------------------------

void gameView::showAdsChara(const nlohmann::ordered_json&) {
    if (group_) app_.require<View::adsView>().show(*group_, 10, 160);
}

// Every 2000 ms it drops 1 to 3 random cats, until the destructor cancels the timer; a second call
// while it runs does nothing. The list is read at each tick, so an empty one only skips that tick.
void gameView::startAutoIncrementChara() {
    if (autoCharaTimer_) return;
    autoCharaTimer_ = app_.engine().timers.after(
        2000,
        [this](engine::TimerEvent&) {
            const auto& all = app_.require<Model::charaData>().getCharas();
            if (all.empty()) return;
            const int n = Module::randomInt(random_, 1, 3);
            for (int i = 0; i < n; ++i)
                pushChara(Model::toJson(all[Module::randomInt(random_, 0, static_cast<int>(all.size()) - 1)]));
        },
        0);
}

void gameView::throwMoney() {
    if (!inner_) return;
    auto& e = app_.engine();
    const auto& g = app_.g;
    auto coin = image(*inner_, "money/" + std::to_string(Module::randomInt(random_, 1, 10)) + ".png", 0, 0);
    sound_.play(sound_.money);
    if (!coin) return;
    // Half the length of the flight: t up, t down, with the sideways drift over 2 * t. With t =
    // 600 the flight ends at 1200 ms, and after 200 ms of fading the coin is removed at 1400.
    const double t = Module::randomInt(random_, 500, 800);
    coin->x = Module::randomInt(random_, 0, static_cast<int>(g.W));
    coin->y = gateHeight - Module::randomInt(random_, 0, 60);
    coin->xScale = coin->yScale = 0.1;
    const double rise = Module::randomInt(random_, 400, 600);
    const double drift = Module::randomInt(random_, -300, 300);
    engine::Handle<engine::DisplayObject> h = coin;
    e.transitions.to(coin, {.timeMs = 2 * t, .x = coin->x + drift});
    e.transitions.to(coin, {.timeMs = t,
                            .y = coin->y - rise,
                            .xScale = 1,
                            .yScale = 1,
                            .easing = engine::easing::outQuad,
                            .onComplete = [this, h, t] {
                                auto c = h.lock();
                                if (!c) return;
                                // The fall starts from the height reached and ends 100 below it:
                                // after a rise of 500 the coin fades 400 above its starting point.
                                app_.engine().transitions.to(
                                    c, {.timeMs = t,
                                        .y = c->y + 100,
                                        .xScale = 0.4,
                                        .yScale = 0.4,
                                        .easing = engine::easing::inQuad,
                                        .onComplete = [this, h] {
                                            auto c2 = h.lock();
                                            if (!c2) return;
                                            app_.engine().transitions.to(
                                                c2,
                                                {.timeMs = 200, .alpha = 0, .onComplete = [h] { removeHandle(h); }});
                                        }});
                            }});
}

// --- the models' events ---------------------------------------------------------------------

void gameView::onModel(Event& e) {
    // Names are tried in turn, and an unknown one falls through with no effect. Records are looked
    // for with has() before at() reads them, so an event without its record is passed over.
    const std::string& n = e.name;
    if (n == "chara-appear") {
        if (e.has("chara")) pushChara(e.at("chara"));
    } else if (n == "enemy-appear") {
        if (e.has("enemy")) pushEnemy(e.at("enemy"));
    } else if (n == "enemy-atack") {
        // Read before the game scene deducts it: this listener was registered first.
        const double loss = std::floor(score_.get() * e.number("atack"));
        // A score of 1055 and an attack of 0.1 give floor(105.5) = 105, shown as -105. When
        // nothing is lost a plain 0 is passed, since negating a zero double gives -0.
        showAddPoint(loss > 0 ? -loss : 0);
    } else if (n == "enemy-remove") {
        if (auto s = enemy_.lock()) {
            // kill picks the exit: the punch when it is present and true, otherwise the fade. When
            // the sprite has already gone, enemy_ yields nothing and neither runs.
            if (e.has("kill") && lua::truthy(e.at("kill"))) s->atack();
            else s->remove();
        }
    } else if (n == "friend-appear") {
        if (e.has("friend")) pushFriend(e.at("friend"));
    } else if (n == "friend-remove") {
        if (auto s = friend_.lock()) app_.require<View::friendView>().remove(s);
    } else if (n == "friend-finishBonus") {
        // Can come as well as the "finished" phase below; whichever is second finds the title
        // already down and returns.
        removeBonusTimeTitle();
    } else if (n == "ticket-getNum") {
        setTicketNum(static_cast<int>(e.number("number")));
    } else if (n == "score-bonus") {
        const std::string phase = e.text("phase");
        if (phase == "started") {
            // A start during a running fever keeps the title that is up, but the countdown begins
            // anew with the new duration.
            showBonusTime();
            bonusCountDown(e.number("duration"));
        } else if (phase == "finished") {
            removeBonusTimeTitle();
            stopBonusCountDown();
        }
    } else if (n == "chara-open") {
        if (e.text("result") == "success" && e.has("data")) charaOpen(e.at("data"));
    } else if (n == "adsModel-show") {
        const std::string phase = e.text("phase");
        if (phase == "showed") showAdsChara(e.has("data") ? e.at("data") : nlohmann::ordered_json());
        else if (phase == "leave") app_.require<View::adsView>().remove();
    } else if (n == "hidden_wall") {
        // The same reload() that ends create(), so a new field and a later refresh take one path.
        reload();
    }
}

} // namespace View
