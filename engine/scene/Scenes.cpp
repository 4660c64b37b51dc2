/*
 * Turns queued scene requests into lifecycle events, view visibility and alpha fades. The public
 * request calls append to pending_; update takes the entries off one by one through apply, then
 * advances the fades by the clock. Both the instant and the faded path end in the same callbacks,
 * which send the Did events, so handlers see Will before Did either way. current_ and overlay_
 * change as soon as a request is applied, while a fade may still be running.
 */
#include "engine/scene/Scenes.h"

#include "engine/Clock.h"
#include "engine/display/Display.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

Scenes::~Scenes() { clear(); }

void Scenes::clear() {
    // Scene views go with the display; scenes themselves may hold game objects.
    scenes_.clear();
    pending_.clear();
    // The callbacks in here hold raw Scene pointers, so they are dropped unrun along with the
    // scenes they point to.
    fades_.clear();
}

void Scenes::add(const std::string& name, SceneFactory factory) { factories_[name] = std::move(factory); }

Scene* Scenes::find(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.get();
}

void Scenes::gotoScene(const std::string& name, SceneOptions options) {
    pending_.push_back({Kind::Goto, name, std::move(options)});
}

void Scenes::showOverlay(const std::string& name, SceneOptions options) {
    pending_.push_back({Kind::ShowOverlay, name, std::move(options)});
}

void Scenes::hideOverlay(const std::string& effect, double timeMs) {
    SceneOptions o;
    o.effect = effect;
    o.timeMs = timeMs;
    pending_.push_back({Kind::HideOverlay, "", std::move(o)});
}

void Scenes::removeScene(const std::string& name) { pending_.push_back({Kind::Remove, name, {}}); }

// A null scene is ignored, which lets apply pass the old scene unchecked on the first goto, when
// there is none. parentName is read from current_ at the moment of sending, so the order in which
// apply changes current_ decides what overlay handlers see.
void Scenes::send(Scene* scene, const char* event, ScenePhase phase, const SceneOptions& options, bool overlay) {
    if (!scene) return;
    SceneEvent e;
    e.name = event;
    e.phase = phase;
    e.sceneName = scene->name_;
    e.isOverlay = overlay;
    e.parentName = overlay ? current_ : "";
    e.params = options.params;
    const std::string which = event;
    if (which == "create") scene->create(e);
    else if (which == "show") scene->show(e);
    else if (which == "hide") scene->hide(e);
    else scene->destroy(e);
}

Scene* Scenes::obtain(const std::string& name, const SceneOptions& options, bool overlay) {
    // A scene made earlier is reused with its view and gets no second create; the params then
    // reach it through show alone.
    if (Scene* s = find(name)) return s;
    auto f = factories_.find(name);
    if (f == factories_.end()) throw std::logic_error("ERROR : scene not found: " + name);
    std::shared_ptr<Scene> scene = f->second();
    if (!scene) throw std::logic_error("ERROR : scene factory gave nothing: " + name);
    scene->name_ = name;
    scene->view = display_.sceneLayer().newGroup();
    scene->view->name = name;
    scene->view->isVisible = false;
    // Stored before create is sent, so find already returns the scene inside its own create
    // handler.
    scenes_[name] = scene;
    send(scene.get(), "create", ScenePhase::Will, options, overlay);
    return scene.get();
}

// Sets the starting alpha at once, so a view whose fade is delayed already looks right while it
// waits. The view is held weakly: if it goes away, the fade still runs out its time and calls
// done.
void Scenes::fade(const std::shared_ptr<Group>& view, double from, double to, double delayMs, double timeMs,
                  std::function<void()> done) {
    view->alpha = from;
    fades_.push_back({view, from, to, clock_.nowMs() + delayMs, timeMs, std::move(done)});
}

void Scenes::finishFades() {
    // A new request ends the change on screen at once: its last values and its Did events.
    while (!fades_.empty()) {
        Fade f = std::move(fades_.front());
        // Taken off the list before its callback runs, since done calls scene handlers. Going from
        // the front keeps the order: the old scene's hide Did comes before the new scene's show
        // Did.
        fades_.erase(fades_.begin());
        if (auto v = f.view.lock()) v->alpha = f.to;
        if (f.done) f.done();
    }
}

void Scenes::stepFades() {
    const double now = clock_.nowMs();
    for (size_t i = 0; i < fades_.size();) {
        Fade& f = fades_[i];
        auto v = f.view.lock();
        if (now < f.startMs) {
            ++i;
            continue;
        }
        // A fade without length counts as complete, which also avoids dividing by zero.
        double t = f.timeMs <= 0 ? 1 : (now - f.startMs) / f.timeMs;
        if (t < 1) {
            if (v) v->alpha = f.from + (f.to - f.from) * t;
            ++i;
            continue;
        }
        if (v) v->alpha = f.to;
        auto done = std::move(f.done);
        fades_.erase(fades_.begin() + static_cast<std::ptrdiff_t>(i));
        if (done) done();
        i = 0; // the callback may have changed the list
    }
}

void Scenes::doHideOverlay(const std::string& effect, double timeMs) {
    if (overlay_.empty()) return;
    Scene* s = find(overlay_);
    // Cleared before the events go out, so overlay() is already empty inside the hide handler,
    // even if a fade follows.
    overlay_.clear();
    SceneOptions o;
    send(s, "hide", ScenePhase::Will, o, true);
    auto finish = [this, s, o]() {
        if (s && s->view) {
            s->view->isVisible = false;
            s->view->alpha = 1;
        }
        if (blocker_) {
            blocker_->removeSelf();
            blocker_.reset();
        }
        send(s, "hide", ScenePhase::Did, o, true);
    };
    if (s && s->view && !effect.empty() && timeMs > 0) fade(s->view, s->view->alpha, 0, 0, timeMs, finish);
    else finish();
}

void Scenes::apply(Request& r) {
    // Running fades hold raw scene pointers in their callbacks, so they must be finished before a
    // Remove below can free a scene. It also takes away the blocker of an overlay still fading out
    // before a new one is made.
    finishFades();
    switch (r.kind) {
    case Kind::Goto: {
        if (r.name == current_) return;
        // Checked before any event is sent, so an unknown name throws with the current scene and
        // overlay still shown.
        if (!factories_.count(r.name) && !find(r.name)) throw std::logic_error("ERROR : scene not found: " + r.name);
        // Must come before current_ changes: the overlay's hide events then still name the old
        // scene as parent.
        doHideOverlay("", 0);
        Scene* old = find(current_);
        send(old, "hide", ScenePhase::Will, r.options, false);
        Scene* next = obtain(r.name, r.options, false);
        current_ = r.name;
        next->view->isVisible = true;
        next->view->toFront();
        send(next, "show", ScenePhase::Will, r.options, false);
        const SceneOptions o = r.options;
        auto oldDone = [this, old, o]() {
            if (old && old->view) {
                old->view->isVisible = false;
                old->view->alpha = 1;
            }
            send(old, "hide", ScenePhase::Did, o, false);
        };
        auto nextDone = [this, next, o]() { send(next, "show", ScenePhase::Did, o, false); };
        const double t = o.timeMs;
        if (o.effect.empty() || t <= 0) {
            next->view->alpha = 1;
            oldDone();
            nextDone();
        } else {
            // "crossFade": both at once; any other effect: out, then in, each in half the time.
            const bool cross = o.effect == "crossFade";
            // With timeMs 400, "fade" gives 200 ms each: the old view goes out from 0 to 200, the
            // new one waits at alpha 0 and comes in from 200 to 400, so at 300 its alpha is 0.5.
            // "crossFade" runs both over the full 400.
            const double part = cross ? t : t / 2;
            if (old && old->view) fade(old->view, 1, 0, 0, part, oldDone);
            else oldDone();
            fade(next->view, 0, 1, cross ? 0 : part, part, nextDone);
        }
        break;
    }
    case Kind::ShowOverlay: {
        if (r.name == current_) return; // a scene can't lie over itself
        // Asking for the overlay already shown therefore hides it and shows it again, with both
        // sets of events but no new create.
        doHideOverlay("", 0);
        Scene* s = obtain(r.name, r.options, true);
        overlay_ = r.name;
        if (r.options.isModal) {
            RectDef d;
            d.width = display_.contentWidth();
            d.height = display_.contentHeight();
            // Made before the overlay's view is brought to the front, so it lies above the current
            // scene and beneath the overlay. It is not drawn but still takes hits, and its
            // handlers consume them.
            blocker_ = display_.sceneLayer().newRect(d);
            blocker_->name = "modal";
            blocker_->isVisible = false;
            blocker_->isHitTestable = true;
            blocker_->on("touch", [](TouchEvent&) { return true; });
            blocker_->on("tap", [](TouchEvent&) { return true; });
        }
        s->view->isVisible = true;
        s->view->toFront();
        send(s, "show", ScenePhase::Will, r.options, true);
        const SceneOptions o = r.options;
        auto done = [this, s, o]() { send(s, "show", ScenePhase::Did, o, true); };
        if (r.options.effect.empty() || r.options.timeMs <= 0) {
            s->view->alpha = 1;
            done();
        } else {
            fade(s->view, 0, 1, 0, r.options.timeMs, done);
        }
        break;
    }
    case Kind::HideOverlay: doHideOverlay(r.options.effect, r.options.timeMs); break;
    case Kind::Remove: {
        Scene* s = find(r.name);
        if (!s) return;
        if (overlay_ == r.name) doHideOverlay("", 0);
        if (current_ == r.name) {
            SceneOptions o;
            send(s, "hide", ScenePhase::Will, o, false);
            s->view->isVisible = false;
            send(s, "hide", ScenePhase::Did, o, false);
            current_.clear();
        }
        // Keeps the scene alive to the end of this case, so s stays valid even if the destroy
        // handler calls clear().
        auto keep = scenes_[r.name];
        SceneOptions o;
        send(s, "destroy", ScenePhase::Will, o, false);
        if (s->view) s->view->removeSelf();
        scenes_.erase(r.name);
        break;
    }
    }
}

void Scenes::update() {
    // Handlers may ask for more changes; those are applied in the same frame, with a cap so
    // two scenes sending each other back and forth can't hang the frame.
    for (int guard = 0; !pending_.empty() && guard < 64; ++guard) {
        Request r = std::move(pending_.front());
        // Removed before it is applied: handlers may append to pending_ meanwhile, and a request
        // that throws is not tried again next frame. Requests beyond the cap stay queued for the
        // next update.
        pending_.erase(pending_.begin());
        apply(r);
    }
    stepFades();
}

} // namespace engine
