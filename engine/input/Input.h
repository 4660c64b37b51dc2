// Touches and taps: turns finger events (content units) into the two streams. Each stream is
// hit-tested on its own, topmost object first, down to the runtime's listeners; a listener
// that returns true stops only its own stream. A tap follows a touch that ends within
// tapSlop of where it began. Focus sends one finger's later events to one object only.
// Scroll views take a finger that moves past their threshold. Holds per-finger state only.
#pragma once

#include "engine/display/DisplayObject.h"

#include <map>
#include <memory>
#include <vector>

namespace engine {

class Display;
class Runtime;
class ScrollView;

class Input {
public:
    Input(Display& display, Runtime& runtime) : display_(display), runtime_(runtime) { hits_.reserve(64); }

    static constexpr double tapSlop = 10; // content units

    // One finger event at content coordinates; id 0 is the mouse.
    void touch(TouchPhase phase, double x, double y, int id = 0);
    // Later events of finger id go to object only (nullptr releases). id < 0: every finger
    // down now. Focus ends by itself when the finger lifts.
    void setFocus(DisplayObject* object, int id = -1);
    DisplayObject* focus(int id) const;
    // Fingers down now.
    size_t fingers() const { return fingers_.size(); }
    // Forgets every finger (suspend): their objects get "cancelled".
    void cancelAll();

private:
    struct Finger {
        double xStart = 0, yStart = 0;
        bool tapOk = true;
        std::weak_ptr<DisplayObject> focus;
        std::vector<std::weak_ptr<ScrollView>> scrollViews; // may take this finger
        std::weak_ptr<ScrollView> scrolling;                // took it
        bool scrolled = false;
        std::vector<std::weak_ptr<DisplayObject>> began; // got its "began"
    };
    // Hit-tests and propagates one event; fills the finger's scroll candidates on "began".
    bool propagate(TouchEvent& e, Finger* finger);
    bool toFocus(TouchEvent& e, Finger& f);
    void takeOver(Finger& f, const std::shared_ptr<ScrollView>& sv, TouchEvent& e);

    Display& display_;
    Runtime& runtime_;
    std::map<int, std::shared_ptr<Finger>> fingers_;
    std::vector<DisplayObjectRef> hits_;
};

} // namespace engine
