#include "View/friendView.h"

#include "App.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/seeded.h"

#include <algorithm>

namespace View {

namespace {

engine::DisplayObjectRef standing(Module::display& display, engine::Group& g, const std::string& path) {
    auto img = display.newImage(g, path);
    if (img) {
        img->x = 0;
        img->y = -img->height() / 2;
    }
    return img;
}

} // namespace

friendView::friendView(App& app) : app_(app), random_(Module::seeded(app, 0x667269656e6456ULL /* "friendV" */)) {}

friendView::~friendView() {
    const auto sprites = live_;
    for (const auto& s : sprites) s->finish();
}

friendView::spriteRef friendView::create(const nlohmann::ordered_json& record, engine::Group& parent) {
    auto f = Model::friendFromJson(record);
    return f ? create(*f, parent) : nullptr;
}

friendView::spriteRef friendView::create(const Model::friend_& record, engine::Group& parent) {
    auto s = std::make_shared<sprite>();
    s->owner_ = this;
    s->record = record;
    auto& display = app_.require<Module::display>();
    auto g = parent.newGroup();
    g->name = "friendView";
    s->group = g;
    s->frame1 = standing(display, *g, record.image);
    s->frame2 = standing(display, *g, record.image2);
    // Frame 2 first, then a swap every 1500 ms for as long as the sprite is there.
    if (auto f = s->frame1.lock()) f->isVisible = false;
    std::weak_ptr<sprite> weak = s;
    s->frameTimer_ = app_.engine().timers.after(
        frameMs,
        [weak](engine::TimerEvent&) {
            if (auto self = weak.lock()) self->swapFrames();
        },
        0);

    g->on("tap", [this, weak](engine::TouchEvent&) {
        if (auto self = weak.lock()) tap(self);
        return true;
    });
    g->on("touch", Module::returnTrue);

    live_.push_back(s);
    while (list_.size() >= limit) {
        auto old = list_.front();
        list_.erase(list_.begin());
        remove(old);
    }
    list_.push_back(s);
    move(s);
    return s;
}

void friendView::sprite::swapFrames() {
    if (gone()) return;
    auto a = frame1.lock(), b = frame2.lock();
    const bool firstShown = a && a->isVisible;
    if (a) a->isVisible = !firstShown;
    if (b) b->isVisible = firstShown;
}

bool friendView::sprite::gone() const {
    auto g = group.lock();
    return finished_ || !g || g->removed();
}

void friendView::move(const spriteRef& s) {
    if (!s || s->leaving()) return;
    const int sign = Module::randomInt(random_, 0, 1) ? 1 : -1;
    const double to = 300 + sign * Module::randomInt(random_, 0, 300);
    const double ms = Module::randomInt(random_, 3000, 5000);
    const double delay = Module::randomInt(random_, 0, 100);
    std::weak_ptr<sprite> weak = s;
    auto& tr = app_.engine().transitions;
    tr.cancel(s->moveTransition_);
    s->moveTransition_ = tr.to(s->group.lock(), {.timeMs = ms, .delayMs = delay, .x = to, .easing = engine::easing::inOutSine,
                                                 .onComplete = [this, weak] {
        if (auto self = weak.lock()) {
            self->moveTransition_ = 0;
            move(self);
        }
    }});
}

void friendView::remove(const spriteRef& s) {
    if (!s || s->leaving()) return;
    s->leaving_ = true;
    auto& tr = app_.engine().transitions;
    tr.cancel(s->moveTransition_);
    s->moveTransition_ = 0;
    auto g = s->group.lock();
    std::weak_ptr<sprite> weak = s;
    tr.to(g, {.timeMs = leaveMs, .alpha = 0, .xScale = g->xScale * leaveScale, .yScale = g->yScale * leaveScale,
              .onComplete = [weak] {
        if (auto self = weak.lock()) self->finish();
    }});
}

void friendView::tap(const spriteRef& s) {
    if (!s || s->tapped_ || s->gone()) return;
    s->tapped_ = true;
    Event ev("friend-tap");
    ev["friend"] = Model::toJson(s->record);
    dispatchEvent(ev);
}

void friendView::sprite::finish() {
    if (finished_) return;
    finished_ = true;
    leaving_ = true;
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
    for (auto* v : {&owner_->list_, &owner_->live_})
        if (auto it = std::find(v->begin(), v->end(), self); it != v->end()) v->erase(it);
}

} // namespace View
