// Alerts: modal panels drawn by the engine above everything (title, message, buttons). The
// topmost swallows every touch and tap beneath it. Pressing a button closes its alert first
// and then calls the callback with the button's 1-based index, so the callback may open
// another alert. Several alerts stack; tests read them and press the topmost's buttons.
#pragma once

#include "engine/display/Group.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Display;

using AlertId = uint64_t; // 0 is never an alert

struct AlertDef {
    std::string title{};
    std::string message{};
    std::vector<std::string> buttons{};          // none: one "OK"
    std::function<void(int index)> onComplete{}; // 1-based button index
};

struct AlertInfo {
    AlertId id = 0;
    std::string title, message;
    std::vector<std::string> buttons;
};

class Alerts {
public:
    explicit Alerts(Display& display) : display_(display) {}
    AlertId show(AlertDef def);
    // Closes an alert without calling its callback. Safe on any id.
    void cancel(AlertId id);
    // Bottom first; back() is the topmost.
    std::vector<AlertInfo> list() const;
    size_t size() const { return entries_.size(); }
    // Presses button index (1-based) of the topmost alert; false when there is none or no
    // such button.
    bool press(int index);
    // Presses a button of the given alert.
    bool press(AlertId id, int index);

private:
    struct Entry {
        AlertInfo info;
        std::function<void(int)> onComplete;
        std::shared_ptr<Group> group;
    };
    void build(Entry& e);
    Display& display_;
    std::vector<Entry> entries_;
    AlertId next_ = 1;
};

} // namespace engine
