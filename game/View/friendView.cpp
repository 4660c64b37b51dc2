/*
 * Shows a visiting friend that wanders with two swapping frames until remove() fades it out and
 * finish() clears up. The view drives the steps and the sprite holds the state: leaving_, tapped_
 * and finished_ are raised once and make a repeated call return at once.
 */
#include "View/friendView.h"

#include "App.h"
#include "Module/display.h"
#include "Module/seeded.h"
#include "engine/Engine.h"

namespace View {

friendView::friendView(App& app) : app_(app), random_(Module::seeded(app, 0x667269656e6456ULL /* "friendV" */)) {}

friendView::spriteRef friendView::create(const nlohmann::ordered_json& record, engine::Group& parent) {
    return sprite::createFrom(*this, Model::friendFromJson(record), parent);
}

friendView::spriteRef friendView::create(const Model::friend_& record, engine::Group& parent) {
    auto s = sprite::spawn<sprite>(this, app_.require<Module::display>(), parent, "friendView", record,
                                   [this](const spriteRef& self) { tap(self); });
    // Frame 2 first, then a swap every 1500 ms for as long as the sprite is there.
    if (auto f = s->frame1.lock()) f->isVisible = false;
    std::weak_ptr<sprite> weak = s;
    // The closing 0 makes the timer repeat, and it runs until finish() cancels it.
    s->frameTimer_ = app_.engine().timers.after(
        frameMs,
        [weak](engine::TimerEvent&) {
            if (auto self = weak.lock()) self->swapFrames();
        },
        0);

    sprites_.admit(s, limit, [this](const spriteRef& old) { remove(old); });
    move(s);
    return s;
}

void friendView::sprite::swapFrames() {
    if (gone()) return;
    auto a = frame1.lock(), b = frame2.lock();
    const bool firstShown = a && a->isVisible;
    // Both follow frame 1's state from before the swap, so the two never show together.
    if (a) a->isVisible = !firstShown;
    if (b) b->isVisible = firstShown;
}

void friendView::move(const spriteRef& s) {
    if (!s || s->leaving()) return;
    std::weak_ptr<sprite> weak = s;
    s->wander(app_.engine().transitions, random_, [this, weak] {
        if (auto self = weak.lock()) {
            self->moveTransition_ = 0;
            move(self);
        }
    });
}

void friendView::remove(const spriteRef& s) {
    if (!s || s->leaving()) return;
    s->leaving_ = true;
    auto& tr = app_.engine().transitions;
    // The wander stops here, so the sprite fades where it stands; the frames go on swapping until
    // finish().
    tr.cancel(s->moveTransition_);
    s->moveTransition_ = 0;
    std::weak_ptr<sprite> weak = s;
    sprite::growAndFade(tr, s->group.lock(), leaveMs, leaveScale, [weak] {
        if (auto self = weak.lock()) self->finish();
    });
}

void friendView::tap(const spriteRef& s) {
    if (!s || s->tapped_ || s->gone()) return;
    // Set before the event goes out, so a listener that calls tap() again cannot send a second
    // one.
    s->tapped_ = true;
    Event ev("friend-tap");
    ev["friend"] = Model::toJson(s->record);
    dispatchEvent(ev);
}

void friendView::sprite::finish() {
    if (finished_) return;
    finished_ = true;
    leaving_ = true;
    // Keeps the sprite alive to the end: forget() may drop the last reference.
    auto self = shared_from_this();
    auto& e = owner_->app_.engine();
    e.timers.cancel(frameTimer_);
    e.transitions.cancel(moveTransition_);
    frameTimer_ = 0;
    moveTransition_ = 0;
    if (auto g = group.lock()) {
        e.transitions.cancel(g.get());
        g->removeSelf();
    }
    owner_->sprites_.forget(self);
}

} // namespace View
