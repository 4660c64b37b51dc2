// The runtime's listeners: every frame ("enterFrame"), system events ("applicationStart",
// "applicationSuspend", "applicationResume", "applicationExit", "applicationOpen" with a URL),
// and the "touch"/"tap" events that no display object stopped. A listener is a shared_ptr;
// identity is the pointer. Lists are walked by index: a listener removed during a dispatch is
// passed over, one added is called in the same dispatch, none still registered is skipped.
#pragma once

#include "engine/display/DisplayObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct FrameEvent {
    double timeMs = 0; // engine time of this frame
    double dtMs = 0;   // since the previous frame
    uint64_t frame = 0;
};

struct SystemEvent {
    std::string type; // "applicationStart", "applicationSuspend", ...
    std::string url;  // "applicationOpen" only
};

using FrameListener = std::shared_ptr<std::function<void(const FrameEvent&)>>;
using SystemListener = std::shared_ptr<std::function<void(const SystemEvent&)>>;

// One list of listeners, safe to change while it is walked.
template <class Ref> class ListenerList {
public:
    bool add(Ref r) {
        if (!r) return false;
        for (auto& x : items_)
            if (x == r) return false;
        items_.push_back(std::move(r));
        return true;
    }
    void remove(const Ref& r) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (*it == r) {
                if (walking_ > 0) it->reset();
                else items_.erase(it);
                return;
            }
    }
    size_t size() const {
        size_t n = 0;
        for (auto& x : items_) n += x ? 1 : 0;
        return n;
    }
    // Calls fn(listener) for each; stops when fn returns true. Returns whether it stopped.
    template <class F> bool walk(F&& fn) {
        ++walking_;
        bool stopped = false;
        for (size_t i = 0; i < items_.size(); ++i) {
            Ref r = items_[i];
            if (r && fn(r)) {
                stopped = true;
                break;
            }
        }
        if (--walking_ == 0) {
            size_t j = 0;
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i]) items_[j++] = std::move(items_[i]);
            items_.resize(j);
        }
        return stopped;
    }

private:
    std::vector<Ref> items_;
    int walking_ = 0;
};

class Runtime {
public:
    bool addEnterFrame(FrameListener l) { return frame_.add(std::move(l)); }
    void removeEnterFrame(const FrameListener& l) { frame_.remove(l); }
    bool addSystem(SystemListener l) { return system_.add(std::move(l)); }
    void removeSystem(const SystemListener& l) { system_.remove(l); }
    // name: "touch" or "tap". Returning true stops nothing further (the runtime is last).
    bool addTouch(const std::string& name, TouchListenerRef l) {
        return name == "tap" ? tap_.add(std::move(l)) : touch_.add(std::move(l));
    }
    void removeTouch(const std::string& name, const TouchListenerRef& l) {
        if (name == "tap") tap_.remove(l);
        else touch_.remove(l);
    }
    size_t enterFrameCount() const { return frame_.size(); }

    // --- engine side ---
    void dispatchFrame(const FrameEvent& e) {
        frame_.walk([&](const FrameListener& l) {
            (*l)(e);
            return false;
        });
    }
    void dispatchSystem(const SystemEvent& e) {
        system_.walk([&](const SystemListener& l) {
            (*l)(e);
            return false;
        });
    }
    bool dispatchTouch(TouchEvent& e) {
        e.target = nullptr;
        return (e.name == "tap" ? tap_ : touch_).walk([&](const TouchListenerRef& l) { return (*l)(e); });
    }

private:
    ListenerList<FrameListener> frame_;
    ListenerList<SystemListener> system_;
    ListenerList<TouchListenerRef> touch_, tap_;
};

} // namespace engine
