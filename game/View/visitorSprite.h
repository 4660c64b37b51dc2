// What the two visitors on the play field share: a group standing on its bottom centre with two
// walking frames that reports its taps, the wander to and fro on its line, the growing fade of its
// exit, and the views' lists of sprites. Saves nothing; sends no event and decides no visit
// (enemyView, friendView do).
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

template <class Sprite> class visitorSprites;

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
    // group named name on top of parent; a tap on it calls tapped with the sprite (while it lives)
    // and goes no further, nor does a touch. The sprite lets visitorSprite set its owner_.
    template <class Sprite, class Owner, class Record, class Tapped>
    static std::shared_ptr<Sprite> spawn(Owner* owner, Module::display& display, engine::Group& parent,
                                         const char* name, const Record& record, Tapped tapped) {
        auto s = std::make_shared<Sprite>();
        s->owner_ = owner;
        s->record = record;
        auto g = static_cast<visitorSprite&>(*s).place(display, parent, name, record.image, record.image2);
        std::weak_ptr<Sprite> weak = s;
        onTap(*g, [weak, tapped] {
            if (auto self = weak.lock()) tapped(self);
        });
        return s;
    }
    // A view's create from an event's record: its sprite, or null when the record names no
    // visitor (record is the model's reading of it).
    template <class View, class Record>
    static auto createFrom(View& view, const std::optional<Record>& record, engine::Group& parent)
        -> decltype(view.create(*record, parent)) {
        return record ? view.create(*record, parent) : nullptr;
    }

    engine::TransitionId moveTransition_ = 0;
    bool leaving_ = false, finished_ = false;

private:
    template <class Sprite> friend class visitorSprites; // finishes those left
    // Taps on g call tapped; they and touches go no further.
    static void onTap(engine::Group& g, std::function<void()> tapped);
};

// A view's sprites of one kind: the ones placed (the last `limit`) and every one not yet gone.
// As the view's last member it goes first, finishing the sprites left while the rest of the view
// they use still stands.
template <class Sprite> class visitorSprites {
public:
    using ref = std::shared_ptr<Sprite>;

    visitorSprites() = default;
    visitorSprites(const visitorSprites&) = delete;
    visitorSprites& operator=(const visitorSprites&) = delete;
    ~visitorSprites() {
        const auto sprites = live_; // each one leaves the list as it finishes
        for (const auto& s : sprites) static_cast<visitorSprite&>(*s).finish();
    }

    const std::vector<ref>& placed() const { return placed_; }
    const std::vector<ref>& live() const { return live_; }

    // s joins the live sprites and becomes the one placed last; the ones placed before it are
    // sent off (sendOff) while `limit` or more are placed.
    template <class SendOff> void admit(const ref& s, size_t limit, SendOff sendOff) {
        live_.push_back(s);
        while (placed_.size() >= limit) {
            auto old = placed_.front();
            placed_.erase(placed_.begin());
            sendOff(old);
        }
        placed_.push_back(s);
    }
    // s leaves both lists (it is gone).
    void forget(const ref& s) {
        for (auto* v : {&placed_, &live_})
            if (auto it = std::find(v->begin(), v->end(), s); it != v->end()) v->erase(it);
    }

private:
    std::vector<ref> placed_, live_;
};

} // namespace View
