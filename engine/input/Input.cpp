/*
 * Routes finger events to display objects, scroll views and the runtime, and makes taps out of
 * them. touch opens a record in fingers_ when a finger comes down, and propagate notes there which
 * listeners and scroll views it reached. Later events go to the focused object or a new hit test,
 * until a vertical move past a scroll view's threshold lets takeOver hand the finger to that view.
 * A finger that ends without straying or scrolling sends a tap after its last touch event.
 * Listeners may change any of this while they run, so records and hit lists are held locally
 * during dispatch.
 */
#include "engine/input/Input.h"

#include "engine/Runtime.h"
#include "engine/display/Display.h"
#include "engine/widget/ScrollView.h"

#include <cmath>

namespace engine {

namespace {
// An object counts as inside itself.
bool isInside(const DisplayObject* object, const DisplayObject* ancestor) {
    for (const DisplayObject* p = object; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}
} // namespace

bool Input::propagate(TouchEvent& e, Finger* finger) {
    // A listener may start another dispatch (a test tapping from a listener): give it a list
    // of its own.
    std::vector<DisplayObjectRef> hits;
    hits.swap(hits_);
    hits.clear();
    display_.hitTest(e.x, e.y, hits);
    const bool began = finger && e.name == "touch" && e.phase == TouchPhase::Began;
    bool stopped = false;
    DisplayObject* stopper = nullptr;
    // Past the end means nothing stopped the event, so every scroll view hit passes the test
    // below.
    size_t stopIndex = hits.size();
    for (size_t i = 0; i < hits.size(); ++i) {
        DisplayObject* o = hits[i].get();
        if (o->removed() || !o->hasListeners(e.name)) continue;
        // Noted before the dispatch, so the object that stops the event is also among those to be
        // cancelled later.
        if (began) finger->began.push_back(hits[i]);
        if (o->dispatchTouch(e)) {
            stopped = true;
            stopper = o;
            stopIndex = i;
            break;
        }
    }
    if (began) {
        // Scroll views the finger reached: those passed before the stream stopped, and those
        // holding the object that stopped it.
        for (size_t i = 0; i < hits.size(); ++i) {
            auto sv = std::dynamic_pointer_cast<ScrollView>(hits[i]);
            if (!sv || sv->removed()) continue;
            // If a button at index 0 stops the event and its scroll view is at index 1, the view
            // fails the first test but holds the button, so a drag begun on the button can still
            // scroll.
            if (i < stopIndex || (stopper && isInside(stopper, sv.get()))) finger->scrollViews.push_back(sv);
        }
    }
    if (!stopped) stopped = runtime_.dispatchTouch(e);
    hits.clear();
    // Keeps the larger buffer for the next call; a nested dispatch may have left one of its own in
    // hits_.
    if (hits_.capacity() < hits.capacity()) hits_.swap(hits);
    return stopped;
}

// An object that was removed but is still alive swallows the event unheard. Only an empty or
// expired reference gives false, and touch then runs a hit test.
bool Input::toFocus(TouchEvent& e, Finger& f) {
    auto target = f.focus.lock();
    if (!target) return false;
    if (!target->removed()) target->dispatchTouch(e);
    return true; // a focused finger reaches nothing else, even if its object is gone
}

void Input::takeOver(Finger& f, const std::shared_ptr<ScrollView>& sv, TouchEvent& e) {
    f.scrolling = sv;
    // Kept apart from the weak reference: it stays true when the view is destroyed, so the finger
    // doesn't fall back to other objects.
    f.scrolled = true;
    f.tapOk = false;
    sv->beginDrag();
    TouchEvent cancel = e;
    cancel.phase = TouchPhase::Cancelled;
    // Whatever inside the view got "began" hears that the finger went elsewhere.
    auto focus = f.focus.lock();
    if (focus && isInside(focus.get(), sv.get())) f.focus.reset();
    for (auto& w : f.began) {
        auto o = w.lock();
        if (!o || o->removed() || o.get() == sv.get() || !isInside(o.get(), sv.get())) continue;
        // Each listener gets a fresh copy, so changes one makes to the event don't reach the next.
        TouchEvent c = cancel;
        o->dispatchTouch(c);
    }
    // Emptied so that a later cancelAll doesn't cancel the same objects twice.
    f.began.clear();
}

void Input::touch(TouchPhase phase, double x, double y, int id) {
    TouchEvent e;
    e.name = "touch";
    e.phase = phase;
    e.x = x;
    e.y = y;
    e.id = id;
    if (phase == TouchPhase::Began) {
        auto held = std::make_shared<Finger>();
        // Stored before the dispatch, so a listener hearing "began" can already call setFocus with
        // this id.
        fingers_[id] = held;
        Finger& f = *held;
        f.xStart = x;
        f.yStart = y;
        e.xStart = x;
        e.yStart = y;
        propagate(e, &f);
        return;
    }
    auto it = fingers_.find(id);
    if (it == fingers_.end()) {
        // A finger we never saw come down (it began before a suspend): plain hit test.
        e.xStart = x;
        e.yStart = y;
        propagate(e, nullptr);
        return;
    }
    auto held = it->second; // stays valid whatever a listener does to the finger list
    Finger& f = *held;
    e.xStart = f.xStart;
    e.yStart = f.yStart;
    // Measured from the start and never set back: a finger that strays and returns makes no tap.
    if (std::hypot(x - f.xStart, y - f.yStart) > tapSlop) f.tapOk = false;

    if (f.scrolled) {
        // The finger belongs to its scroll view (if that is gone, it reaches nothing more).
        if (auto sv = f.scrolling.lock(); sv && !sv->removed()) sv->dragBy(y - f.yStart);
    } else {
        if (phase == TouchPhase::Moved) {
            // Checked before the focus, so a scroll view can take a finger from an object inside
            // it. Sideways movement doesn't count, and the first view in the list past its
            // threshold wins.
            for (auto& w : f.scrollViews) {
                auto candidate = w.lock();
                if (candidate && !candidate->removed() && std::fabs(y - f.yStart) > candidate->threshold()) {
                    takeOver(f, candidate, e);
                    candidate->dragBy(y - f.yStart);
                    return;
                }
            }
        }
        if (!toFocus(e, f)) propagate(e, nullptr);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        const bool tap = phase == TouchPhase::Ended && f.tapOk && !f.scrolled;
        auto now = fingers_.find(id);
        // A listener may have cancelled this finger or begun another with the same id; only our
        // own record is erased.
        if (now != fingers_.end() && now->second == held) fingers_.erase(now);
        if (tap) {
            TouchEvent t;
            t.name = "tap";
            t.x = x;
            t.y = y;
            t.xStart = e.xStart;
            t.yStart = e.yStart;
            t.id = id;
            t.numTaps = 1;
            propagate(t, nullptr);
        }
    }
}

// A null or removed object clears the focus. A negative id applies to every finger now down; an
// unknown id does nothing.
void Input::setFocus(DisplayObject* object, int id) {
    std::weak_ptr<DisplayObject> w;
    if (object && !object->removed()) w = object->weak_from_this();
    if (id >= 0) {
        auto it = fingers_.find(id);
        if (it != fingers_.end()) it->second->focus = w;
        return;
    }
    for (auto& [fid, f] : fingers_) f->focus = w;
}

DisplayObject* Input::focus(int id) const {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return nullptr;
    auto o = it->second->focus.lock();
    return o && !o->removed() ? o.get() : nullptr;
}

void Input::cancelAll() {
    // Moved out first, so listeners that start touches or cancel again don't disturb this loop.
    auto fingers = std::move(fingers_);
    fingers_.clear();
    for (auto& [id, held] : fingers) {
        Finger& f = *held;
        TouchEvent e;
        e.name = "touch";
        e.phase = TouchPhase::Cancelled;
        e.id = id;
        // The record keeps only the start position, so the event is sent from there.
        e.x = e.xStart = f.xStart;
        e.y = e.yStart = f.yStart;
        // A focused object alone hears the cancel; without one, each listener that got "began"
        // does.
        if (auto o = f.focus.lock()) {
            if (!o->removed()) o->dispatchTouch(e);
            continue;
        }
        for (auto& w : f.began)
            if (auto o = w.lock(); o && !o->removed()) {
                TouchEvent c = e;
                o->dispatchTouch(c);
            }
    }
}

} // namespace engine
