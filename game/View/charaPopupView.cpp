// The cat detail popup and its item purchase popup. Places follow the card pictures
// (Images/idolPage/popup.png 600 x 838, itemPopup.png 560 x 600), both centred on the screen.
#include "View/charaPopupView.h"

#include "App.h"
#include "View/ads.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/lua.h"
#include "Module/number.h"
#include "Plugin/analytics.h"
#include "View/gameView.h"

#include "engine/Engine.h"
#include "engine/transition/Transitions.h"

namespace View {

namespace {

constexpr engine::Color kInk{74, 46, 35, 255}; // the cards' dark brown
constexpr engine::Color kWhite{255, 255, 255, 255};

// The cat card, in its own pixels; the card group's origin is the card's centre.
constexpr double kCardW = 600, kCardH = 838;
// Turns a place measured from the card picture's top-left corner into one relative to the card's
// centre: cardX(300) is 0 and cardX(60) is -240. The opening animation scales the card about that
// centre.
double cardX(double x) { return x - kCardW / 2; }
double cardY(double y) { return y - kCardH / 2; }

struct Box {
    double left, top, width, height;
    double cx() const { return left + width / 2; }
    double cy() const { return top + height / 2; }
    double right() const { return left + width; }
};
// These boxes are measured on the card picture, so they have to move together with it. The same
// numbers place both what is drawn and the invisible tap areas.
constexpr Box kName{60, 20, 480, 60};
constexpr Box kPicture{62, 96, 200, 200};
constexpr Box kLevel{110, 310, 180, 54};
constexpr Box kCost{40, 386, 250, 42};
constexpr Box kProduction{40, 448, 250, 42};
constexpr Box kDetail{24, 498, 552, 144}; // three lines at full size
constexpr Box kTwitter{60, 650, 230, 60};
constexpr Box kLine{310, 650, 230, 60};
constexpr Box kClose{20, 718, 190, 110};
constexpr Box kLevelup{270, 718, 310, 110};
// The level, cost and production boxes all end at 290, so values stop 6 pixels inside that edge.
constexpr double kValueRight = 284; // values end here, inside their plates
// Room for a value right of its plate's label ("レベル", "ひつようなねこ", "生産スピード").
constexpr double kLevelRoom = 180, kCostRoom = 128, kProductionRoom = 146;
// The wrap is narrower than the 552 wide plate and leaves 36 pixels on each side; the height left
// for the text is 144 - 24 = 120.
constexpr double kDetailWrap = 480;
constexpr double kDetailRoom = kDetail.height - 24; // inside the plate, off its borders
constexpr double kDetailMinSize = 20;
// The four cells form two columns and two rows. With a size of 120 and these pitches, 6 pixels
// stay free between columns and 28 between rows.
constexpr double kItemLeft = 324, kItemTop = 128; // item 1's cell
constexpr double kItemPitchX = 126, kItemPitchY = 148;
constexpr double kItemSize = 120;

// The item purchase card, in its own pixels; its group's origin is the screen's centre too.
constexpr double kItemCardW = 560, kItemCardH = 600;
// The same conversion for the smaller card: itemX(280) is 0.
double itemX(double x) { return x - kItemCardW / 2; }
double itemY(double y) { return y - kItemCardH / 2; }
constexpr Box kItemPicture{50, 110, 140, 140};
constexpr Box kItemName{214, 96, 316, 64};
constexpr Box kItemDetail{214, 168, 316, 176};
constexpr double kItemDetailWrap = 300;
constexpr double kItemCostRight = 470, kItemCostY = 416;
constexpr Box kItemClose{20, 478, 180, 100};
constexpr Box kItemGet{205, 478, 340, 100};

std::string levelText(int level) { return "Lv. " + lua::tostring(static_cast<double>(level)); }

// A value too long for the room beside its label is drawn smaller, never over the label.
void fitWidth(engine::Text& t, double room) {
    // The scale is reset first, so a value that has become shorter returns to full size. A text
    // 160 wide in a room of 128 is then drawn at 0.8 on both axes, which keeps its proportions.
    t.xScale = 1;
    t.yScale = 1;
    const double w = t.width();
    if (w > room && w > 0) t.xScale = t.yScale = room / w;
}

// Scales both axes by one factor, so the height follows: a picture 400 wide asked for 200 gets
// 0.5. A width of zero keeps scale 1 instead of dividing by it.
void scaleToWidth(engine::DisplayObject& o, double width) {
    const double w = o.width();
    const double s = w > 0 ? width / w : 1;
    o.xScale = s;
    o.yScale = s;
}

} // namespace

// --- the module ------------------------------------------------------------------------------

charaPopupView::charaPopupView(App& app) : app_(app) {
    app_.require<Model::charaModel>();
    app_.require<Module::display>();
    app_.require<Module::btn>();
    app_.require<Module::sound>();
    app_.require<View::ads>();
    app_.require<Plugin::analytics>();
}

charaPopupView::~charaPopupView() {
    // The list is emptied before the popups are removed, because each remove() calls forget(),
    // which erases from popups_ and would break a loop over it. The local list keeps the popups
    // alive meanwhile.
    auto open = std::move(popups_);
    popups_.clear();
    for (auto& p : open) p->remove();
    dropUnlockShield();
}

// Lays an invisible area over the whole stage that takes touches and taps until the unlock popup
// has faded in. Dropping any earlier shield first means that there is one shield and one timer at
// most.
void charaPopupView::raiseUnlockShield() {
    dropUnlockShield();
    auto& e = app_.engine();
    shield_ = Module::newHitArea(e.stage(), 0, 0, app_.g.W, app_.g.H);
    shield_->name = "unlockShield";
    shield_->on("touch", Module::returnTrue);
    shield_->on("tap", Module::returnTrue);
    // The unlock popup waits, then fades in; once it is fully there its areas are fair game.
    shieldTimer_ = e.timers.after(gameView::unlockDelayMs + gameView::unlockFadeInMs,
                                  [this](engine::TimerEvent&) { dropUnlockShield(); });
}

// Takes the shield down whether its time is up, a new one replaces it or the module ends. A timer
// id of 0 means that none is running, so calling it without a shield does nothing.
void charaPopupView::dropUnlockShield() {
    if (shieldTimer_) app_.engine().timers.cancel(shieldTimer_);
    shieldTimer_ = 0;
    if (shield_) shield_->removeSelf();
    shield_.reset();
}

// Drops the module's own reference to a popup. The erase can destroy the popup, so p must not be
// used afterwards; it also invalidates the iterator, hence the immediate return.
void charaPopupView::forget(popup* p) {
    for (auto it = popups_.begin(); it != popups_.end(); ++it)
        if (it->get() == p) {
            popups_.erase(it);
            return;
        }
}

void charaPopupView::alert(const std::string& title, const std::string& message) {
    app_.engine().showAlert({title, message, {"OK"}, {}});
}

// Text with a width wraps and is centred within it; a width of 0 leaves the alignment at its
// default.
std::shared_ptr<engine::Text> charaPopupView::text(engine::Group& parent, const std::string& s, double size,
                                                   engine::Color color, double width) {
    engine::TextDef def;
    def.text = s;
    def.size = size;
    def.bold = true;
    def.color = color;
    def.width = width;
    if (width > 0) def.align = engine::TextAlign::Center;
    return parent.newText(def);
}

std::shared_ptr<engine::Group> charaPopupView::area(engine::Group& parent, double left, double top, double width,
                                                    double height, std::function<bool(engine::TouchEvent&)> action) {
    // Nothing of it is drawn: the card's picture shows the button.
    return app_.require<Module::btn>().newHiddenRect(parent, left, top, width, height, std::move(action));
}

std::shared_ptr<charaPopupView::popup> charaPopupView::newPopup(const Model::chara& record) {
    // The shared pointer has to exist before build() runs, since build() takes weak_from_this()
    // for the tap handlers.
    std::shared_ptr<popup> p(new popup(*this));
    p->id = record.id;
    popups_.push_back(p);
    build(*p);

    auto& tr = app_.engine().transitions;
    // The veil and the card are animated separately on opening, so the veil fades while the card
    // grows. The group's own alpha is left alone here; close() fades that one.
    p->veil->alpha = 0;
    tr.to(p->veil, {.timeMs = openMs, .alpha = 1.0});
    p->card->xScale = startScale;
    p->card->yScale = startScale;
    tr.to(p->card, {.timeMs = openMs, .xScale = 1.0, .yScale = 1.0, .easing = engine::easing::outBack});

    // Every fourth popup of a run brings a full-screen advert, tutorial or not.
    if (++counter_ > interstitialAfter) {
        counter_ = 0;
        app_.require<View::ads>().interstitial();
    }

    // build() leaves the level, cost and production texts empty and sets up no locked or unlocked
    // state for the cat. This first redraw fills in both.
    p->redraw();
    // The popup holds the listener, so a shared pointer inside the listener would be a cycle that
    // keeps the popup alive for ever.
    std::weak_ptr<popup> weak = p;
    p->listener_ = makeListener([weak](Event& e) {
        if (auto self = weak.lock()) self->onModel(e);
    });
    app_.require<Model::charaModel>().addEventListener(p->listener_);
    // Sent last, so listeners find a popup that is built, filled in and already following the
    // model.
    dispatchEvent(Event("charaPopup", {{"phase", "showed"}}));
    return p;
}

// Makes all display objects of the card once; later changes go through redraw() and the two look
// methods, which alter what is here instead of rebuilding it. Without a record the card still
// appears, with empty name and detail and no item cells.
void charaPopupView::build(popup& p) {
    const auto& g = app_.g;
    auto& show = app_.require<Module::display>();
    auto& model = app_.require<Model::charaModel>();
    // Used during building alone. The tap handlers look the cat up again by its id, so they work
    // with the record as it is at the time of the tap.
    const Model::chara* record = model.getFromId(p.id);
    std::weak_ptr<popup> weak = p.weak_from_this();

    // On the stage, made now: above the scenes, the header and the tab bar.
    auto layers = Module::newModal(app_.engine().stage(), "charaPopup", g.W, g.H, engine::Color{0, 0, 0, veilAlpha},
                                   "card", g.W / 2, g.H / 2);
    p.group = layers.group;
    p.veil = layers.veil;
    p.card = layers.card;
    engine::Group& card = *p.card;
    if (auto back = show.newImage(card, g.ImgDir + "idolPage/popup.png")) {
        back->name = "cardPicture";
        back->x = 0;
        back->y = 0;
    }

    // Picture window: the icon, or the lock in its place.
    if (record) p.picture = show.newImage(card, record->icon);
    if (p.picture) {
        p.picture->name = "picture";
        scaleToWidth(*p.picture, kPicture.width);
        p.picture->x = cardX(kPicture.cx());
        p.picture->y = cardY(kPicture.cy());
    }
    // The lock lies in the same window as the icon and both stay for the popup's life. redraw()
    // shows one or the other, so an unlock swaps them without loading anything.
    p.lockPicture = show.newImage(card, g.ImgDir + "level/lockCat.png");
    if (p.lockPicture) {
        p.lockPicture->name = "lockPicture";
        scaleToWidth(*p.lockPicture, kPicture.width);
        p.lockPicture->x = cardX(kPicture.cx());
        p.lockPicture->y = cardY(kPicture.cy());
        p.lockPicture->isVisible = false;
    }

    // redraw() replaces this text with circles while the cat is locked.
    p.name = text(card, record ? record->name : "", 36, kWhite);
    p.name->name = "name";
    p.name->x = cardX(kName.cx());
    p.name->y = cardY(kName.cy());

    p.detail = text(card, record ? record->detail : "", 27, kInk, kDetailWrap);
    p.detail->name = "detail";
    // A description of more lines than the plate holds, or a line that keeps its closing mark
    // past the wrap, is set a little smaller rather than cut off.
    Module::fitText(*p.detail, kDetailWrap, kDetailRoom, kDetailMinSize);
    p.detail->x = cardX(kDetail.cx());
    p.detail->y = cardY(kDetail.cy());

    // Makes one of the value texts, empty for now. With the anchor on its right edge, both a
    // longer text and the shrinking in fitWidth() leave the right end where it is.
    auto rightAligned = [&](const char* n, double size, const Box& box) {
        auto t = text(card, "", size, kInk);
        t->name = n;
        t->setAnchor(1, 0.5); // a longer value grows to the left
        t->x = cardX(kValueRight);
        t->y = cardY(box.cy());
        return t;
    };
    p.level = rightAligned("level", 31, kLevel);
    p.levelupCost = rightAligned("levelupCost", 26, kCost);
    // Shares its place with levelupCost, so exactly one of the two may be visible; redraw() sees
    // to that.
    p.unlockCost = rightAligned("unlockCost", 26, kCost);
    p.unlockCost->isVisible = false;
    p.production = rightAligned("production", 24, kProduction);

    // An area that is not drawn but still gets taps: isHitTestable is what keeps it working while
    // invisible. To disable such an area, isHitTestable has to be cleared, as redraw() does with
    // levelupArea; hiding it has no effect.
    auto hitArea = [&](const char* n, const Box& box) {
        engine::RectDef def;
        def.left = cardX(box.left);
        def.top = cardY(box.top);
        def.width = box.width;
        def.height = box.height;
        auto r = card.newRect(def);
        r->name = n;
        r->isVisible = false;
        r->isHitTestable = true;
        return r;
    };
    p.twitterArea = hitArea("twitterArea", kTwitter);
    // The tap handlers hold the popup weakly. A shared pointer would let the display objects keep
    // it alive, and a tap that comes after its end now finds nothing to call.
    p.twitterArea->on("tap", [weak](engine::TouchEvent&) {
        if (auto self = weak.lock()) self->onShareTap("twitter");
        return true;
    });
    p.lineArea = hitArea("lineArea", kLine);
    p.lineArea->on("tap", [weak](engine::TouchEvent&) {
        if (auto self = weak.lock()) self->onShareTap("line");
        return true;
    });

    // Cells are filled left to right, then down: k = 4 gives column 3 % 2 = 1 and row 3 / 2 = 1,
    // so its corner is at 450, 276. A number without an item leaves the cell's group null, and
    // later loops over the cells test for that.
    if (record)
        for (int k = 1; k <= 4; ++k)
            if (const Model::item* it = record->itemAt(k))
                buildItem(p, p.items[k - 1], *it, kItemLeft + ((k - 1) % 2) * kItemPitchX,
                          kItemTop + ((k - 1) / 2) * kItemPitchY);

    p.closeArea =
        area(card, cardX(kClose.left), cardY(kClose.top), kClose.width, kClose.height, [weak](engine::TouchEvent&) {
            if (auto self = weak.lock(); self && !self->closing()) self->close(false);
            return true;
        });
    p.closeArea->name = "closeArea";

    // This area and the unlock button cover the same spot. The flag given to onLevelupTap() tells
    // which one was tapped, and redraw() enables one of them at a time.
    p.levelupArea = hitArea("levelupArea", kLevelup);
    p.levelupArea->on("tap", [weak](engine::TouchEvent&) {
        if (auto self = weak.lock()) self->onLevelupTap(false);
        return true;
    });
    p.unlockButton = show.newImage(card, g.ImgDir + "idolPage/get.jpg");
    if (!p.unlockButton) { // the button must exist even without its picture
        engine::RectDef def;
        def.width = kLevelup.width;
        def.height = kLevelup.height;
        def.fill = {255, 214, 92, 255};
        p.unlockButton = card.newRect(def);
    }
    p.unlockButton->name = "unlockButton";
    // Its top-left corner is set, not its centre, so the button starts at the corner of the
    // level-up box whatever size the picture has.
    p.unlockButton->setTopLeft(cardX(kLevelup.left), cardY(kLevelup.top));
    p.unlockButton->isVisible = false;
    p.unlockButton->on("tap", [weak](engine::TouchEvent&) {
        if (auto self = weak.lock()) self->onLevelupTap(true);
        return true;
    });

    // buildItem() has given the cells their open look; this adds the locks and the dark tint where
    // they are due.
    for (auto& cell : p.items)
        if (cell.group) p.reloadLook(cell);
}

// Builds one cell, with left and top in card pixels. Inside the cell's group the origin is the
// top-left corner of the item picture, so its parts are placed from 0, 0.
void charaPopupView::buildItem(popup& p, itemCell& cell, const Model::item& it, double left, double top) {
    const auto& g = app_.g;
    auto& show = app_.require<Module::display>();
    cell.id = it.id;
    cell.group = p.card->newGroup();
    cell.group->name = "item" + std::to_string(it.id);
    cell.group->x = cardX(left);
    cell.group->y = cardY(top);

    cell.picture = show.newImage(*cell.group, it.image);
    if (cell.picture) {
        cell.picture->name = "picture";
        cell.picture->setSize(kItemSize, kItemSize);
        cell.picture->setTopLeft(0, 0);
    }
    // The effect's text is part of the file names of both the badge and the lock picture, so a new
    // effect value needs pictures named to match. A picture that can't be made leaves a null
    // pointer, which the look methods allow for.
    const std::string effect = lua::tostring(it.effect);
    cell.badge = show.newImage(*cell.group, g.ImgDir + "idolPage/x" + effect + ".png");
    if (cell.badge) {
        cell.badge->name = "badge";
        // Beside the lower part of the picture, a little over its corner.
        cell.badge->setTopLeft(kItemSize - cell.badge->width() + 6, kItemSize - cell.badge->height() + 4);
    }
    cell.filter = show.newImage(*cell.group, g.ImgDir + "idolPage/filter.png");
    if (cell.filter) {
        cell.filter->name = "filter";
        cell.filter->setTopLeft(0, 0);
        cell.filter->alpha = filterAlpha;
    }
    // Items with an effect of 2 or less get no lock picture; when their level is not reached, the
    // filter alone marks them.
    if (it.effect > 2) {
        cell.lock = show.newImage(*cell.group, g.ImgDir + "idolPage/lock" + effect + ".png");
        if (cell.lock) {
            cell.lock->name = "lock";
            cell.lock->setTopLeft(0, 0);
        }
    }
    // The look a new cell starts with: the open look.
    p.openLook(cell);

    std::weak_ptr<popup> weak = p.weak_from_this();
    // The handler keeps the number and not the item, so each tap reads the item's present state
    // from the model.
    const int itemId = it.id;
    cell.button = area(*cell.group, 0, 0, kItemSize, kItemSize, [weak, itemId](engine::TouchEvent&) {
        if (auto self = weak.lock()) self->onItemTap(itemId);
        return true;
    });
    cell.button->name = "button";
}

// --- one popup -------------------------------------------------------------------------------

charaPopupView::popup::~popup() { remove(); }

// Brings the texts and the locked or unlocked state in line with the model. It runs once after
// building and again on model events for this cat, and may be called at any time: a closed popup
// or an unknown id changes nothing.
void charaPopupView::popup::redraw() {
    if (closed_) return;
    auto& model = owner_.app_.require<Model::charaModel>();
    const Model::chara* r = model.getFromId(id);
    if (!r) return;
    level->setText(levelText(r->level));
    levelupCost->setText(Module::number::format(model.getLevelupCost(id), 0) + " 匹");
    unlockCost->setText(Module::number::format(r->unlockPoint, 0) + " 匹");
    production->setText(Module::number::format(model.getIncrement(id), id <= 2 ? 1 : 0) + " 匹 / 秒");
    // Has to follow setText(), since the scale depends on the width of the new text. Both costs
    // are fitted although one is hidden, so either can be shown as it is.
    fitWidth(*level, kLevelRoom);
    fitWidth(*levelupCost, kCostRoom);
    fitWidth(*unlockCost, kCostRoom);
    fitWidth(*production, kProductionRoom);
    const bool opened = r->opened;
    if (picture) picture->isVisible = opened;
    if (lockPicture) lockPicture->isVisible = !opened;
    name->setText(opened ? r->name : "◯◯◯");
    levelupCost->isVisible = opened;
    unlockCost->isVisible = !opened;
    // Switched in opposite directions because both lie on the same spot: a locked cat can be
    // reached through the unlock button alone, an unlocked one through the level-up area alone.
    levelupArea->isHitTestable = opened;
    unlockButton->isVisible = !opened;
}

// Takes the lock marks off a cell. The picture turns white again just for an item already bought;
// the dark tint of any other stays as it is.
void charaPopupView::popup::openLook(itemCell& cell) {
    auto* r = owner_.app_.require<Model::charaModel>().getFromId(id);
    const Model::item* it = r ? r->itemAt(cell.id) : nullptr;
    if (cell.filter) cell.filter->isVisible = false;
    if (cell.lock) cell.lock->isVisible = false;
    if (cell.badge) cell.badge->isVisible = true;
    if (cell.picture && it && it->opened) cell.picture->setFillColor(kWhite);
}

// Adds marks and never takes one off, so after a change of level openLook() has to run first. An
// item with mustLevel 10 is locked at level 9 and free at level 10. The tint is separate: an item
// within reach but not yet bought is dark without a lock.
void charaPopupView::popup::reloadLook(itemCell& cell) {
    auto* r = owner_.app_.require<Model::charaModel>().getFromId(id);
    const Model::item* it = r ? r->itemAt(cell.id) : nullptr;
    if (!it) return;
    if (it->mustLevel > r->level) {
        if (cell.filter) cell.filter->isVisible = true;
        if (cell.lock) cell.lock->isVisible = true;
        if (cell.badge) cell.badge->isVisible = false;
    }
    if (cell.picture && !it->opened) cell.picture->setFillColor({darkTint, darkTint, darkTint, 255});
}

// Clears the marks of all cells and then sets those that still hold, which is how a level gained
// or an item bought becomes visible.
void charaPopupView::popup::refreshItems() {
    if (closed_) return;
    for (auto& cell : items)
        if (cell.group) openLook(cell);
    for (auto& cell : items)
        if (cell.group) reloadLook(cell);
}

void charaPopupView::popup::onItemTap(int itemId) {
    if (closing_ || closed_) return; // a closing popup buys nothing
    // One purchase popup at a time; one that is already fading out does not block the next tap.
    if (purchase && !purchase->closing) return;
    auto* r = owner_.app_.require<Model::charaModel>().getFromId(id);
    const Model::item* it = r ? r->itemAt(itemId) : nullptr;
    if (!it) return;
    // The order decides which message appears: an item already owned comes first, then a locked
    // cat, then the level. For a locked cat whose level is also too low, the player is told to
    // unlock it.
    if (it->opened) owner_.alert("", "このアイテムはもう持っているよ！");
    else if (!r->opened) owner_.alert("ロックされています", "キャラクターを開放しよう！");
    else if (it->mustLevel <= r->level) openPurchase(*it);
    else owner_.alert("ロックされています", "レベルが足りないよ！レベルアップしよう");
}

void charaPopupView::popup::onLevelupTap(bool fromUnlockButton) {
    if (closing_ || closed_) return; // a second tap while it fades must not buy a level
    auto* r = owner_.app_.require<Model::charaModel>().getFromId(id);
    if (!r) return;
    // Sets closing_ at once, so a second tap on the button during the fade is turned away above.
    // The popup itself lives on until the fade ends, and the rest of this method still runs on it.
    if (fromUnlockButton) close(true);
    // Copied before the event, because listeners may change the very record r points to. Comparing
    // the copy with r->opened afterwards shows whether the event unlocked the cat: false before
    // and true after raises the shield, false both times does not.
    const bool opened = r->opened;
    owner_.dispatchEvent(Event("level_up", {{"id", id}, {"opened", opened}}));
    // Unlocked now: the play field's unlock popup lies over everything, still invisible.
    if (!opened && r->opened) owner_.raiseUnlockShield();
    refreshItems(); // items the new level reaches lose their locks
    owner_.app_.require<Module::sound>().randomPlay();
}

void charaPopupView::popup::onShareTap(const std::string& type) {
    if (closing_ || closed_) return;
    auto& s = owner_.app_.require<Module::sound>();
    s.play(s.btn);
    auto* r = owner_.app_.require<Model::charaModel>().getFromId(id);
    // The button sound has already played; a locked cat gets the message and sends neither the
    // share event nor the analytics entry.
    if (!r || !r->opened) {
        owner_.alert("", "まずはねこを解放しましょう！");
        return;
    }
    owner_.dispatchEvent(Event("charaPopup-share", {{"type", type}, {"id", id}}));
    // Gives "idol_share_twitter" or "idol_share_line", so the type strings passed by the tap
    // handlers are also part of the analytics names.
    owner_.app_.require<Plugin::analytics>().logEvent("idol_share_" + type);
}

// Starts the fade and leaves the rest to finishClose(). From here closing_ turns taps away while
// the model listener keeps working. Fading the group takes the veil, the card and an open purchase
// popup along, since all of them are inside it.
void charaPopupView::popup::close(bool open) {
    if (closing_ || closed_) return;
    closing_ = true;
    std::weak_ptr<popup> weak = weak_from_this();
    owner_.app_.engine().transitions.to(group, {.timeMs = closeMs, .alpha = 0.0, .onComplete = [weak, open] {
                                                    if (auto self = weak.lock()) self->finishClose(open);
                                                }});
}

void charaPopupView::popup::finishClose(bool open) {
    if (closed_) return;
    charaPopupView& owner = owner_;
    auto keep = shared_from_this(); // forget() may drop the last other holder
    // Removal comes before the event, so a listener that opens another popup finds this one gone
    // from both the list and the screen.
    remove();
    owner.dispatchEvent(Event("charaPopup", {{"phase", "close"}, {"open", open}}));
}

// Ends the popup at once, without a fade and without a "close" event. It is reached from
// finishClose(), the module's destructor and the popup's own destructor; closed_ is set first, so
// further calls do nothing.
void charaPopupView::popup::remove() {
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    if (listener_) owner_.app_.require<Model::charaModel>().removeEventListener(listener_);
    purchase.reset();
    if (group) group->removeSelf();
    // Must stay the last statement: it may drop the last reference and destroy this popup.
    owner_.forget(this);
}

// --- the item purchase popup -----------------------------------------------------------------

void charaPopupView::popup::openPurchase(const Model::item& it) {
    App& app = owner_.app_;
    const auto& g = app.g;
    auto& show = app.require<Module::display>();
    // Everything is made inside the cat popup's group, so the purchase card fades and disappears
    // with it if that one closes first.
    auto ip = std::make_shared<itemPopup>();
    ip->itemId = it.id;
    auto layers =
        Module::newModal(*group, "itemPopup", g.W, g.H, engine::Color{0, 0, 0, veilAlpha}, "card", g.W / 2, g.H / 2);
    ip->group = layers.group;
    auto card = layers.card;
    if (auto back = show.newImage(*card, g.ImgDir + "idolPage/itemPopup.png")) {
        back->name = "cardPicture";
        back->x = 0;
        back->y = 0;
    }
    if (auto pic = show.newImage(*card, it.image)) {
        pic->name = "picture";
        scaleToWidth(*pic, kItemPicture.width);
        pic->x = itemX(kItemPicture.cx());
        pic->y = itemY(kItemPicture.cy());
    }
    auto nameText = owner_.text(*card, it.name, 40, kInk);
    nameText->name = "name";
    nameText->x = itemX(kItemName.cx());
    nameText->y = itemY(kItemName.cy());
    auto detailText = owner_.text(*card, it.detail, 30, kInk, kItemDetailWrap);
    detailText->name = "detail";
    // The text has 176 - 20 = 156 pixels of height inside its plate.
    Module::fitText(*detailText, kItemDetailWrap, kItemDetail.height - 20);
    detailText->x = itemX(kItemDetail.cx());
    detailText->y = itemY(kItemDetail.cy());
    auto cost = owner_.text(*card, Module::number::format(it.cost, 0), 50, kInk);
    cost->name = "cost";
    cost->setAnchor(1, 0.5);
    cost->x = itemX(kItemCostRight);
    cost->y = itemY(kItemCostY);

    std::weak_ptr<popup> weakSelf = weak_from_this();
    std::weak_ptr<itemPopup> weakItem = ip;
    ip->closeArea = owner_.area(*card, itemX(kItemClose.left), itemY(kItemClose.top), kItemClose.width,
                                kItemClose.height, [weakSelf, weakItem](engine::TouchEvent&) {
                                    auto self = weakSelf.lock();
                                    // Compares the popup's current purchase with the one this area
                                    // belongs to, so a tap on an older card can't close a newer
                                    // one.
                                    if (self && self->purchase == weakItem.lock()) self->closePurchase();
                                    return true;
                                });
    ip->closeArea->name = "closeArea";
    const int itemId = it.id;
    ip->getArea = owner_.area(*card, itemX(kItemGet.left), itemY(kItemGet.top), kItemGet.width, kItemGet.height,
                              [weakSelf, weakItem, itemId](engine::TouchEvent&) {
                                  auto self = weakSelf.lock();
                                  auto mine = weakItem.lock();
                                  // While the purchase popup fades out its area still gets taps;
                                  // this check keeps a quick second tap from sending another
                                  // purchase.
                                  if (!self || !mine || mine->closing || self->closed_) return true;
                                  auto* r = self->owner_.app_.require<Model::charaModel>().getFromId(self->id);
                                  // Read again at the tap, so the event carries the item as it is
                                  // now and not as it was when the popup opened.
                                  const Model::item* live = r ? r->itemAt(itemId) : nullptr;
                                  if (!live) return true;
                                  // The cost is neither checked nor taken here; that is left to
                                  // the listeners of this event.
                                  self->owner_.dispatchEvent(Event("item_buy", {{"item", Model::toJson(*live)}}));
                                  // A listener may have removed the popup during the event. The
                                  // local shared pointer keeps the object itself valid until this
                                  // check.
                                  if (self->closed_) return true;
                                  // When the purchase has gone through, this turns the item's
                                  // picture from dark to white.
                                  self->refreshItems();
                                  self->owner_.app_.require<Module::sound>().randomPlay();
                                  return true;
                              });
    ip->getArea->name = "getArea";

    // Starts invisible and fades in, with its tap areas already in place.
    ip->group->alpha = 0;
    app.engine().transitions.to(ip->group, {.timeMs = itemInMs, .alpha = 1.0});
    purchase = ip;
}

void charaPopupView::popup::closePurchase() {
    if (!purchase || purchase->closing) return;
    // Set before the fade begins, so further taps on either area do nothing and onItemTap() no
    // longer counts this purchase as open.
    purchase->closing = true;
    std::weak_ptr<itemPopup> weakItem = purchase;
    std::weak_ptr<popup> weakSelf = weak_from_this();
    owner_.app_.engine().transitions.to(purchase->group,
                                        {.timeMs = itemOutMs, .alpha = 0.0, .onComplete = [weakSelf, weakItem] {
                                             auto mine = weakItem.lock();
                                             // The item popup is held weakly as well, since the
                                             // cat popup may have been removed, and the purchase
                                             // with it, before the fade ends.
                                             if (mine && mine->group) mine->group->removeSelf();
                                             auto self = weakSelf.lock();
                                             if (self && self->purchase == mine) self->purchase.reset();
                                         }});
}

// Follows the model's events for this one cat. The listener hears the events of all cats, so each
// branch first compares the cat's id with its own.
void charaPopupView::popup::onModel(Event& e) {
    if (closed_) return;
    if (e.name == "chara-set") {
        // A missing or non-numeric id gives an empty result, which equals no number, so such an
        // event is ignored.
        if (e.has("id") && lua::tonumber(e.fields["id"]) == static_cast<double>(id)) redraw();
    } else if (e.name == "chara-buyItem") {
        const auto& it = e.fields.contains("item") ? e.fields["item"] : nlohmann::ordered_json();
        if (!it.is_object() || lua::tonumber(it.value("charaId", nlohmann::ordered_json())) != static_cast<double>(id))
            return;
        // The purchase popup closes on the model's answer and not on the tap itself, so an
        // "item_buy" that brings no "chara-buyItem" leaves it open.
        if (purchase && !purchase->closing) closePurchase();
        // No "chara-set" follows an item, yet a bought item changes the production shown.
        redraw();
        // Here "id" is the item's number, while the cat's is the "charaId" inside the item; the
        // two must not be mixed up.
        if (auto itemId = lua::tonumber(e.fields.value("id", nlohmann::ordered_json())))
            for (auto& cell : items)
                if (cell.group && cell.id == static_cast<int>(*itemId)) reloadLook(cell);
    }
}

} // namespace View
