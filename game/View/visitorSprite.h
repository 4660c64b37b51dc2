// What the two visitors on the play field share: a group standing on its bottom centre with two
// walking frames, the wander to and fro on its line, the growing fade of its exit, and the views'
// lists of sprites. Saves nothing; sends no event and decides no visit (enemyView, friendView do).
#pragma once

#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Module {
class display;
}

namespace View {

class visitorSprite {
public:
    // Its origin is the sprite's bottom centre; the display tree owns it.
    engine::Handle<engine::Group> group;
    engine::Handle<engine::DisplayObject> frame1, frame2;

    // Off the screen for good (or never shown).
    bool gone() const;
    // Leaving (its exit begun) or gone.
    bool leaving() const { return leaving_ || gone(); }

protected:
    visitorSprite() = default;
    ~visitorSprite() = default;

    // A picture with its bottom centre at g's origin; null when there is no picture.
    static engine::DisplayObjectRef standing(Module::display& display, engine::Group& g, const std::string& path);
    // The sprite's group, named name, on top of parent with both walking frames standing in it.
    std::shared_ptr<engine::Group> place(Module::display& display, engine::Group& parent, const char* name,
                                         const std::string& image, const std::string& image2);
    // One leg of the wander, in place of the one before: to a random x from 0 to 600 over 3 to 5 s
    // after up to 100 ms, easing in and out. arrived runs at its end (the caller clears the id).
    void wander(engine::Transitions& transitions, std::mt19937_64& random, std::function<void()> arrived);
    // The exit: grows to scale times its size while fading out over ms, then done.
    static void growAndFade(engine::Transitions& transitions, const std::shared_ptr<engine::Group>& g, double ms,
                            double scale, std::function<void()> done);

    // Off the screen for good, its timers and transitions dropped, out of its view's lists; once.
    virtual void finish() = 0;

    // A new sprite of record (a visitor with two walking frames, image and image2) for owner, its
    // group named name on top of parent. The sprite lets visitorSprite set its owner_.
    template <class Sprite, class Owner, class Record> static std::shared_ptr<Sprite>
    spawn(Owner* owner, Module::display& display, engine::Group& parent, const char* name, const Record& record) {
        auto s = std::make_shared<Sprite>();
        s->owner_ = owner;
        s->record = record;
        static_cast<visitorSprite&>(*s).place(display, parent, name, record.image, record.image2);
        return s;
    }
    // A view's create from an event's record: its sprite, or null when the record names no
    // visitor (record is the model's reading of it).
    template <class View, class Record>
    static auto createFrom(View& view, const std::optional<Record>& record, engine::Group& parent)
        -> decltype(view.create(*record, parent)) {
        return record ? view.create(*record, parent) : nullptr;
    }
    // A view's destructor: every sprite not yet gone goes now.
    template <class Ref> static void finishAll(const std::vector<Ref>& live) {
        const auto sprites = live; // each one leaves the list as it finishes
        for (const auto& s : sprites) static_cast<visitorSprite&>(*s).finish();
    }

    // A view's bookkeeping. s joins the live sprites and becomes the one placed last; the ones
    // placed before it are sent off (sendOff) while `limit` or more are placed.
    template <class Ref, class SendOff>
    static void admit(std::vector<Ref>& placed, std::vector<Ref>& live, const Ref& s, size_t limit, SendOff sendOff) {
        live.push_back(s);
        while (placed.size() >= limit) {
            auto old = placed.front();
            placed.erase(placed.begin());
            sendOff(old);
        }
        placed.push_back(s);
    }
    // s leaves both lists (it is gone).
    template <class Ref> static void forget(std::vector<Ref>& placed, std::vector<Ref>& live, const Ref& s) {
        for (auto* v : {&placed, &live})
            if (auto it = std::find(v->begin(), v->end(), s); it != v->end()) v->erase(it);
    }

    engine::TransitionId moveTransition_ = 0;
    bool leaving_ = false, finished_ = false;
};

} // namespace View
