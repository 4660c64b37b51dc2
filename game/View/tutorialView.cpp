// The tutorial overlays. Each is one group on the stage; every piece belongs to it, so removing
// the group ends its listeners and its arrow's swing at once.
#include "View/tutorialView.h"

#include "App.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Plugin/ads.h"
#include "engine/Engine.h"

#include <algorithm>

namespace View {

namespace {

// The third overlay's places, content units from the screen's top-left.
constexpr double kBottomBand = 140; // height of the two bottom blockers
constexpr double kBottomLeftRight = 170, kBottomRightLeft = 330;
constexpr double kTopBlocker = 300;
constexpr double kLevelLeft = 170, kLevelRight = 310, kLevelBand = 100;            // over the level tab
constexpr double kCatLeft = 320, kCatTop = 100, kCatRight = 620, kCatBottom = 470; // the second cat's cell
constexpr double kTabArrowLeftOfCentre = 80, kTabArrowAboveBottom = 230;
constexpr double kCatArrowY = 290, kCatArrowX1 = 280, kCatArrowX2 = 320;
constexpr double kUnlockArrowX = 430, kUnlockArrowY = 800; // above the popup's unlock button

} // namespace

tutorialView::tutorialView(App& app) : app_(app) {
    app_.require<Module::display>();
    app_.require<Plugin::ads>();
}

tutorialView::~tutorialView() {
    for (auto& o : std::vector(open_)) close(*o);
}

std::shared_ptr<tutorialView::overlay> tutorialView::current() const {
    auto o = current_.lock();
    return o && !o->removed() ? o : nullptr;
}

std::shared_ptr<tutorialView::overlay> tutorialView::third() const { return third_; }

// --- pieces --------------------------------------------------------------------------------

std::shared_ptr<tutorialView::overlay> tutorialView::open(int number) {
    auto o = std::make_shared<overlay>();
    o->number = number;
    o->group = app_.engine().stage().newGroup();
    o->group->name = "tutorial" + std::to_string(number);
    open_.push_back(o);
    current_ = o;
    return o;
}

void tutorialView::close(overlay& o) {
    stopSwing(o);
    if (o.group) o.group->removeSelf();
    open_.erase(std::remove_if(open_.begin(), open_.end(), [&o](const auto& p) { return p.get() == &o; }), open_.end());
}

std::shared_ptr<engine::Rect> tutorialView::area(engine::Group& parent, double left, double top, double w, double h) {
    return Module::newHitArea(parent, left, top, w, h);
}

std::shared_ptr<engine::Rect> tutorialView::blocker(engine::Group& parent, double left, double top, double w,
                                                    double h) {
    auto r = area(parent, left, top, w, h);
    r->name = "blocker";
    r->on("touch", Module::returnTrue);
    r->on("tap", Module::returnTrue);
    return r;
}

void tutorialView::addPage(overlay& o, int pageNumber, std::function<void()> onNext) {
    const auto& g = app_.g;
    o.pageGroup = o.group->newGroup();
    o.pageGroup->name = "pageGroup";
    Module::createBlackFilter(0, 0, g.W, g.H, *o.pageGroup, engine::Color{0, 0, 0, veilAlpha})->name = "veil";
    setPage(o, pageNumber);
    // The only way on: an area over the page's button, its centre 220 under the page's.
    o.next = area(*o.pageGroup, (g.W - nextWidth) / 2, g.H / 2 + nextBelow - nextHeight / 2, nextWidth, nextHeight);
    o.next->name = "next";
    o.next->on("tap", [onNext = std::move(onNext)](engine::TouchEvent&) {
        onNext();
        return true;
    });
}

void tutorialView::setPage(overlay& o, int pageNumber) {
    const auto& g = app_.g;
    if (o.page) o.page->removeSelf();
    o.pageNumber = pageNumber;
    o.page = app_.require<Module::display>().newImage(*o.pageGroup,
                                                      g.ImgDir + "tutorial/" + std::to_string(pageNumber) + ".png");
    if (!o.page) return;
    o.page->name = "page";
    o.page->x = g.W / 2;
    o.page->y = g.H / 2;
    if (o.next) o.next->toFront(); // the page sits under the area that leads on
}

void tutorialView::addArrow(overlay& o) {
    o.arrow = app_.require<Module::display>().newImage(*o.group, app_.g.ImgDir + "tutorial/arrow.png");
    if (!o.arrow) { // the way must show even without its picture
        engine::RectDef def;
        def.width = 40;
        def.height = 100;
        def.fill = {255, 143, 163, 255};
        o.arrow = o.group->newRect(def);
    }
    o.arrow->name = "arrow";
}

void tutorialView::swing(const std::shared_ptr<overlay>& o, bool alongX, double to, double from) {
    if (!o->arrow || o->arrow->removed()) return;
    engine::TransitionDef def;
    def.timeMs = bobMs;
    if (alongX) def.x = to;
    else def.y = to;
    std::weak_ptr<overlay> weak = o;
    def.onComplete = [this, weak, alongX, to, from] {
        if (auto self = weak.lock(); self && !self->removed()) swing(self, alongX, from, to);
    };
    o->step = app_.engine().transitions.to(o->arrow, def);
}

void tutorialView::stopSwing(overlay& o) {
    app_.engine().transitions.cancel(o.step);
    o.step = 0;
}

void tutorialView::hideAdsLater() {
    // Never cancelled: the ads go down even when the player closed the overlay sooner.
    App& app = app_;
    app_.engine().timers.after(adsDelayMs, [&app](engine::TimerEvent&) { app.require<Plugin::ads>().hide(); });
}

// --- the overlays --------------------------------------------------------------------------

void tutorialView::tuto1() {
    auto o = open(1);
    std::weak_ptr<overlay> weak = o;
    addPage(*o, 1, [this, weak] {
        auto self = weak.lock();
        if (!self || self->removed()) return;
        close(*self);
        dispatchEvent(Event("tutorial-finish1"));
    });
    hideAdsLater();
}

void tutorialView::tuto2() {
    const auto& g = app_.g;
    auto o = open(2);
    // The icon row of the play field and the tab bar wait until the lesson is over.
    o->blockBottom = blocker(*o->group, 0, g.H - lessonBlocker, g.W, lessonBlocker);
    addArrow(*o);
    o->arrow->x = g.W / 2;
    o->arrow->y = g.H / 2;
    swing(o, false, g.H / 2 + bob, g.H / 2);

    // Counts taps only, and lets each go on: the touches beneath score as usual, and a tap under
    // the header counts although the header keeps it from the play field.
    o->counter = area(*o->group, 0, lessonTop, g.W, lessonBottom - lessonTop);
    o->counter->name = "counter";
    std::weak_ptr<overlay> weak = o;
    o->counter->on("tap", [this, weak](engine::TouchEvent&) {
        auto self = weak.lock();
        if (!self || self->removed()) return false;
        if (++self->taps >= lessonTaps) {
            close(*self);
            dispatchEvent(Event("tutorial-finish2"));
        }
        return false;
    });
}

void tutorialView::tuto3() {
    auto o = open(3);
    third_ = o;
    o->phase = 'A';
    std::weak_ptr<overlay> weak = o;
    addPage(*o, 2, [this, weak] {
        if (auto self = weak.lock(); self && !self->removed() && self->phase == 'A') phaseB(self);
    });
    hideAdsLater();
}

void tutorialView::phaseB(const std::shared_ptr<overlay>& o) {
    const auto& g = app_.g;
    o->phase = 'B';
    o->pageGroup->removeSelf();
    o->pageGroup.reset();
    o->page.reset();
    o->next.reset();
    o->blockBottomLeft = blocker(*o->group, 0, g.H - kBottomBand, kBottomLeftRight, kBottomBand);
    o->blockBottomRight = blocker(*o->group, kBottomRightLeft, g.H - kBottomBand, g.W - kBottomRightLeft, kBottomBand);
    o->blockTop = blocker(*o->group, 0, 0, g.W, kTopBlocker);

    // Over the tab bar's level tab; the tap goes on to the tab, which opens the cat list.
    o->levelArea = area(*o->group, kLevelLeft, g.H - kLevelBand, kLevelRight - kLevelLeft, kLevelBand);
    o->levelArea->name = "levelArea";
    std::weak_ptr<overlay> weak = o;
    o->levelArea->on("tap", [this, weak](engine::TouchEvent&) {
        if (auto self = weak.lock(); self && !self->removed() && self->phase == 'B') phaseC(self);
        return false;
    });

    addArrow(*o);
    o->arrow->rotation = 180; // pointing down at the tab
    o->arrow->x = g.W / 2 - kTabArrowLeftOfCentre;
    const double rest = g.H - kTabArrowAboveBottom;
    o->arrow->y = rest;
    swing(o, false, rest + bob, rest - bob);
}

void tutorialView::phaseC(const std::shared_ptr<overlay>& o) {
    o->phase = 'C';
    stopSwing(*o);
    o->arrow->rotation = 90; // pointing right, at the second cat
    o->arrow->x = kCatArrowX1;
    o->arrow->y = kCatArrowY;
    swing(o, true, kCatArrowX2, kCatArrowX1);

    if (o->levelArea) o->levelArea->removeSelf();
    o->levelArea.reset();
    if (o->blockTop) o->blockTop->removeSelf();
    o->blockTop.reset();
    // Over the second cat's cell; the tap goes on to the cell, which opens its popup.
    o->catArea = area(*o->group, kCatLeft, kCatTop, kCatRight - kCatLeft, kCatBottom - kCatTop);
    o->catArea->name = "catArea";
    std::weak_ptr<overlay> weak = o;
    o->catArea->on("tap", [this, weak](engine::TouchEvent&) {
        if (auto self = weak.lock(); self && !self->removed()) phaseD(self);
        return false;
    });
}

void tutorialView::phaseD(const std::shared_ptr<overlay>& o) {
    o->phase = 'D';
    std::weak_ptr<overlay> weak = o;
    // Once the cat popup is up, the overlay comes back above it and points at its unlock button.
    app_.engine().timers.after(frontDelayMs, [this, weak](engine::TimerEvent&) {
        auto self = weak.lock();
        if (!self || self->removed()) return;
        self->group->toFront();
        stopSwing(*self);
        self->arrow->rotation = 180;
        self->arrow->x = kUnlockArrowX;
        self->arrow->y = kUnlockArrowY;
        swing(self, false, kUnlockArrowY + bob, kUnlockArrowY - bob);
        for (auto* b : {&self->blockBottomLeft, &self->blockBottomRight}) {
            if (*b) (*b)->removeSelf();
            b->reset();
        }
    });
}

void tutorialView::tuto4() {
    // What is left of the third overlay (its arrow and cat area) goes first.
    if (third_) {
        close(*third_);
        third_.reset();
    }
    auto o = open(4);
    std::weak_ptr<overlay> weak = o;
    addPage(*o, 3, [this, weak] {
        auto self = weak.lock();
        if (!self || self->removed()) return;
        if (self->pageNumber < 5) {
            setPage(*self, self->pageNumber + 1);
            return;
        }
        close(*self);
        dispatchEvent(Event("tutorial-finish4"));
    });
    hideAdsLater();
}

} // namespace View
