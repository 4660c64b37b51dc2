// The event dispatcher every model, view and service is built on. Listeners are called at once,
// in registration order, with the same Event; a listener tests the name itself. A dispatch walks
// the live list by index, so no listener that is still registered is ever skipped: removing an
// entry at or before a running dispatch's place moves that dispatch's place back.
#pragma once

#include "Module/lua.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Event {
    std::string name;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();

    Event() = default;
    explicit Event(std::string n, nlohmann::ordered_json f = nlohmann::ordered_json::object())
        : name(std::move(n)), fields(std::move(f)) {}
    // Field access in the game's own words: ev["result"].
    nlohmann::ordered_json& operator[](const std::string& key) { return fields[key]; }
    const nlohmann::ordered_json& at(const std::string& key) const;
    bool has(const std::string& key) const { return fields.contains(key) && !fields[key].is_null(); }
    // A field read by the one rule of lua::numberAt / lua::textAt: numbers and numeric texts
    // are numbers, anything else the fallback; texts bare, numbers as text, absent or null "".
    double number(const std::string& key, double fallback = 0) const { return lua::numberAt(fields, key, fallback); }
    std::string text(const std::string& key) const { return lua::textAt(fields, key); }
};

using ListenerFn = std::function<void(Event&)>;
using Listener = std::shared_ptr<ListenerFn>; // identity is the pointer

// Wraps a lambda as a listener (keep the result to remove it later).
inline Listener makeListener(ListenerFn fn) { return std::make_shared<ListenerFn>(std::move(fn)); }

namespace Module {

class object {
public:
    object() = default;
    virtual ~object() = default;
    object(const object&) = delete;
    object& operator=(const object&) = delete;

    // 1 when added, -1 when this listener is already registered. A null listener is a
    // programming error: "ERROR : not found listener!".
    int addEventListener(const Listener& listener);
    // Removing a listener that is not registered changes nothing.
    void removeEventListener(const Listener& listener);
    void dispatchEvent(Event& event);
    void dispatchEvent(Event&& event) { dispatchEvent(event); }
    bool hasEventListener(const Listener& listener) const;

    std::vector<Listener> listnersTable;

private:
    // The place of every running dispatch (innermost last), adjusted when the list shrinks.
    std::vector<size_t*> cursors_;
};

} // namespace Module
