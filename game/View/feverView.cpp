// The play field's fever title, its banners and the countdown plate (gameView's, apart from
// the field's layers and controls).
#include "View/gameView.h"

#include "App.h"
#include "Module/lua.h"

#include <cmath>

namespace View {

// --- the fever title and banners ------------------------------------------------------------

void gameView::showBonusTime() {
    if (!inner_ || bonusTitleUp()) return;
    auto& e = app_.engine();
    const auto& g = app_.g;
    auto marker = inner_->newGroup();
    marker->name = "bonusTitle";
    marker->x = g.W / 2; // the banners' centre, just under the header
    marker->y = bannerTop + bannerHalfHeight;
    bonusTitle_ = marker;

    engine::RectDef veil;
    veil.width = g.W;
    veil.height = g.H;
    veil.fill = {0, 0, 0, 110};
    auto bg = group_->newRect(veil); // no listener: touches pass through to the field
    bg->name = "feverBg";
    feverBg_ = bg;
    if (auto title = image(*group_, "game/fever.png", 0, 0)) {
        title->name = "feverStart";
        title->x = g.W / 2;
        title->y = g.H / 2;
        title->xScale = title->yScale = 0.1;
        e.transitions.to(title,
                         {.timeMs = titleGrowMs, .xScale = 1, .yScale = 1, .easing = engine::easing::outElastic});
        feverStart_ = title;
    }

    e.timers.cancel(titleTimer_);
    titleTimer_ = e.timers.after(titleGrowMs + titleHoldMs, [this](engine::TimerEvent&) {
        titleTimer_ = 0;
        removeHandle(feverStart_);
        removeHandle(feverBg_);
        auto marker = bonusTitle_.lock();
        if (!marker) return;
        // The banners are the title's own: above the depth layers, so no falling cat covers
        // them, and they shrink with the marker when the fever ends.
        auto b1 = image(*marker, "game/fever1.png", 0, 0);
        auto b2 = image(*marker, "game/fever2.png", 0, 0);
        for (const auto& b : {b1, b2})
            if (b) b->setTopLeft(-b->width() / 2, -b->height() / 2);
        if (b2) b2->isVisible = false;
        banner1_ = b1;
        banner2_ = b2;
        auto& timers = app_.engine().timers;
        timers.cancel(bannerTimer_); // one swap at a time
        bannerTimer_ = timers.after(
            bannerSwapMs,
            [this](engine::TimerEvent& t) {
                if (!bonusTitleUp()) {
                    app_.engine().timers.cancel(t.id);
                    bannerTimer_ = 0;
                    return;
                }
                auto one = banner1_.lock(), two = banner2_.lock();
                if (one) one->isVisible = !one->isVisible;
                if (two) two->isVisible = !two->isVisible;
            },
            0);
    });
}

void gameView::removeBonusTimeTitle() {
    auto marker = bonusTitle_.lock();
    if (!marker) return;
    // The title is down from now on: a fever that starts during the shrink gets a title of its own.
    bonusTitle_.reset();
    auto& e = app_.engine();
    e.timers.cancel(titleTimer_);
    titleTimer_ = 0;
    e.timers.cancel(bannerTimer_);
    bannerTimer_ = 0;
    removeHandle(feverStart_);
    removeHandle(feverBg_);
    engine::Handle<engine::Group> m = marker;
    engine::Handle<engine::DisplayObject> b1 = banner1_, b2 = banner2_;
    banner1_.reset();
    banner2_.reset();
    e.transitions.to(marker, {.timeMs = titleShrinkMs,
                              .xScale = 0.1,
                              .yScale = 0.1,
                              .easing = engine::easing::outQuint,
                              .onComplete = [m, b1, b2] {
                                  removeHandle(m);
                                  removeHandle(b1);
                                  removeHandle(b2);
                              }});
}

// --- the countdown --------------------------------------------------------------------------

void gameView::bonusCountDown(double seconds) {
    stopBonusCountDown(); // a countdown that runs gives way to the new one
    auto& e = app_.engine();
    // Counted on the engine's clock, as the fever's own timers are: a fever stands still while
    // the game is suspended, and so does its countdown.
    countdownStart_ = e.clock.nowMs();
    countdownSeconds_ = seconds;
    if (feverCountBg_) feverCountBg_->isVisible = true;
    if (feverCountTime_) {
        feverCountTime_->setText(lua::tostring(seconds) + "秒");
        feverCountTime_->isVisible = true;
    }
    countdownTimer_ = e.timers.after(
        countdownMs,
        [this](engine::TimerEvent&) {
            const double elapsed = std::floor((app_.engine().clock.nowMs() - countdownStart_) / 1000 + 1e-6);
            const double left = countdownSeconds_ - elapsed;
            if (left >= 0) {
                if (feverCountTime_) feverCountTime_->setText(lua::tostring(left) + "秒");
            } else {
                stopBonusCountDown();
            }
        },
        0);
}

void gameView::stopBonusCountDown() {
    app_.engine().timers.cancel(countdownTimer_);
    countdownTimer_ = 0;
    if (feverCountBg_) feverCountBg_->isVisible = false;
    if (feverCountTime_) {
        feverCountTime_->isVisible = false;
        feverCountTime_->setText("30秒");
    }
}

} // namespace View
