/*
 * Runs a visiting cat's sprite on chained timers and transitions, from its entry to its removal.
 * create() starts two loops, the frame swap and the wander, in which each step books the next
 * until stand() raises stopped or the sprite is gone. The way off the field is remove(), called
 * directly or at the end of the punch in atack(), and it leads to finish(), which does its work
 * once. Callbacks hold the sprite weakly, so a late one finds nothing to do.
 */
#include "View/enemyView.h"

#include "App.h"
#include "Module/sound.h"
#include "Module/display.h"
#include "Module/seeded.h"
#include "engine/Engine.h"

namespace View {

enemyView::enemyView(App& app)
    : app_(app), model_(app.require<Model::enemyModel>()), sound_(app.require<Module::sound>()),
      random_(Module::seeded(app, 0x656e656d7956ULL /* "enemyV" */)) {}

enemyView::spriteRef enemyView::create(const nlohmann::ordered_json& record, engine::Group& parent) {
    return sprite::createFrom(*this, Model::enemyFromJson(record), parent);
}

enemyView::spriteRef enemyView::create(const Model::enemy& record, engine::Group& parent) {
    auto s = sprite::spawn<sprite>(this, app_.require<Module::display>(), parent, "enemyView", record,
                                   [](const spriteRef& self) { self->tap(); });
    std::weak_ptr<sprite> weak = s;
    // The sprite keeps this listener as a member, so a strong reference in the capture would tie
    // the two in a circle and the sprite would never be freed.
    s->modelListener_ = makeListener([weak](Event& e) {
        if (e.name != "enemy-atack") return;
        if (auto self = weak.lock()) self->onAtack();
    });
    model_.addEventListener(s->modelListener_);

    // An older sprite leaves by its own remove(), which takes 800 + 200 ms, so for about a second
    // two sprites can share the field.
    sprites_.admit(s, limit, [](const spriteRef& old) { old->remove(); });

    s->move();
    s->anim1();
    return s;
}

// --- one sprite ---

engine::Engine& enemyView::sprite::eng() const { return owner_->app_.engine(); }

void enemyView::sprite::anim1() { walkFrame(false, &sprite::anim2); }

void enemyView::sprite::anim2() { walkFrame(true, &sprite::anim1); }

void enemyView::sprite::walkFrame(bool first, void (sprite::*next)()) {
    if (stopped || gone()) return;
    if (auto f = frame1.lock()) f->isVisible = first;
    if (auto f = frame2.lock()) f->isVisible = !first;
    std::weak_ptr<sprite> weak = shared_from_this();
    // Cancelling first keeps a single chain of swaps: a second call to anim1 or anim2 would
    // otherwise leave two timers flipping the frames against each other.
    eng().timers.cancel(frameTimer_);
    frameTimer_ = eng().timers.after(frameMs, [weak, next](engine::TimerEvent&) {
        if (auto self = weak.lock()) {
            self->frameTimer_ = 0;
            ((*self).*next)();
        }
    });
}

void enemyView::sprite::move() {
    if (stopped || gone()) return;
    std::weak_ptr<sprite> weak = shared_from_this();
    wander(eng().transitions, owner_->random_, [weak] {
        if (auto self = weak.lock()) {
            self->moveTransition_ = 0;
            self->move();
        }
    });
}

// Both halves are needed: the cancels end the step under way, and stopped keeps a later move() or
// walkFrame() from starting the loops again. Nothing here clears it, so a sprite that stood does
// not walk again.
void enemyView::sprite::stand() {
    stopped = true;
    eng().timers.cancel(frameTimer_);
    eng().transitions.cancel(moveTransition_);
    frameTimer_ = 0;
    moveTransition_ = 0;
}

void enemyView::sprite::onAtack() {
    // A sprite already on its way out belongs to a visit that is over.
    if (leaving()) return;
    owner_->sound_.play(owner_->sound_.atack);
    auto g = group.lock();
    atackImage = standing(owner_->app_.require<Module::display>(), *g, record.image3);
    if (auto f = frame1.lock()) f->isVisible = false;
    if (auto f = frame2.lock()) f->isVisible = false;
    stand();
}

void enemyView::sprite::remove() {
    if (leaving()) return;
    // Set before the delay starts, so a second remove(), an attack or a punch in the meantime
    // returns at once. The walk is not stopped here: a sprite that was not standing walks on
    // through the 800 ms.
    leaving_ = true;
    // Its visit is over: later attacks are another visitor's.
    owner_->model_.removeEventListener(modelListener_);
    std::weak_ptr<sprite> weak = shared_from_this();
    leaveTimer_ = eng().timers.after(leaveDelayMs, [weak](engine::TimerEvent&) {
        auto self = weak.lock();
        if (!self || self->gone()) return;
        self->leaveTimer_ = 0;
        growAndFade(self->eng().transitions, self->group.lock(), leaveMs, leaveScale, [weak] {
            if (auto me = weak.lock()) me->finish();
        });
    });
}

// With the punch picture: 600 ms up, 400 down, 300 fading, then remove()'s 800 + 200, so 2300 ms
// from the call to finish(). Without it the punched pose shows at once and the sprite goes after
// 1000 ms.
void enemyView::sprite::atack() {
    if (leaving()) return;
    stand();
    auto g = group.lock();
    auto& display = owner_->app_.require<Module::display>();
    auto p = display.newImage(*g, owner_->app_.g.ImgDir + "enemy/panch.png");
    std::weak_ptr<sprite> weak = shared_from_this();
    auto landed = [weak] {
        auto self = weak.lock();
        if (!self || self->gone()) return;
        auto grp = self->group.lock();
        self->punchedImage = standing(self->owner_->app_.require<Module::display>(), *grp, self->record.image4);
        if (auto f = self->frame1.lock()) f->isVisible = false;
        if (auto f = self->frame2.lock()) f->isVisible = false;
        if (auto pn = self->punch.lock()) {
            // The punched picture was just added to the group, so the punch is brought above it
            // again before it fades.
            pn->toFront();
            self->eng().transitions.to(pn, {.timeMs = punchFadeMs, .alpha = 0, .onComplete = [weak] {
                                                auto me = weak.lock();
                                                if (!me) return;
                                                if (auto q = me->punch.lock()) q->removeSelf();
                                                me->remove();
                                            }});
        } else {
            self->remove();
        }
    };
    if (!p) {
        landed();
        return;
    }
    punch = p;
    // Comes up from below the sprite, small, and lands on walking frame 1's middle.
    p->x -= 80;
    p->y += 300;
    p->xScale = p->yScale = 0.1;
    auto f1 = frame1.lock();
    const double middle = f1 ? f1->y : -150;
    auto& tr = eng().transitions;
    // The sideways move lasts as long as rise and drop together, 600 + 400 = 1000 ms, and ends 20
    // left of where the picture was placed (-80, then +60).
    tr.to(p, {.timeMs = punchMs, .x = p->x + 60});
    tr.to(p, {.timeMs = punchRiseMs,
              .y = middle - 80,
              .xScale = 1.0,
              .yScale = 1.0,
              .easing = engine::easing::outQuad,
              .onComplete = [weak, landed] {
                  auto self = weak.lock();
                  if (!self || self->gone()) return;
                  auto pn = self->punch.lock();
                  if (!pn) return;
                  auto f = self->frame1.lock();
                  self->eng().transitions.to(pn, {.timeMs = punchDropMs,
                                                  .y = f ? f->y : -150,
                                                  .xScale = 0.6,
                                                  .yScale = 0.6,
                                                  .easing = engine::easing::inQuad,
                                                  .onComplete = landed});
              }});
}

void enemyView::sprite::tap() {
    if (gone()) return;
    owner_->dispatchEvent(Event("enemy-tap"));
}

void enemyView::sprite::finish() {
    if (finished_) return;
    finished_ = true;
    // Keeps the sprite alive to the end, as forget() may drop the last reference to it. The
    // transitions of the group's children, the punch among them, are cancelled before the group
    // goes, so none runs on for a removed picture.
    auto self = shared_from_this();
    leaving_ = true;
    owner_->model_.removeEventListener(modelListener_);
    auto& e = eng();
    e.timers.cancel(frameTimer_);
    e.timers.cancel(leaveTimer_);
    frameTimer_ = leaveTimer_ = 0;
    if (auto g = group.lock()) {
        for (const auto& child : g->children()) e.transitions.cancel(child.get());
        e.transitions.cancel(g.get());
        g->removeSelf();
    }
    moveTransition_ = 0;
    owner_->sprites_.forget(self);
}

} // namespace View
