#include "Module/object.h"

#include <algorithm>
#include <stdexcept>

const nlohmann::ordered_json& Event::at(const std::string& key) const {
    static const nlohmann::ordered_json null;
    auto it = fields.find(key);
    return it == fields.end() ? null : *it;
}

namespace Module {

int object::addEventListener(const Listener& listener) {
    if (!listener || !*listener) throw std::logic_error("ERROR : not found listener!");
    if (hasEventListener(listener)) return -1;
    listnersTable.push_back(listener);
    return 1;
}

void object::removeEventListener(const Listener& listener) {
    auto it = std::find(listnersTable.begin(), listnersTable.end(), listener);
    if (it == listnersTable.end()) return;
    const size_t index = static_cast<size_t>(it - listnersTable.begin());
    listnersTable.erase(it);
    // A running dispatch stands on the entry it is calling; when that entry or one before it
    // goes, the one that moved up into its place must still be called.
    for (size_t* cursor : cursors_)
        if (index <= *cursor) --*cursor;
}

bool object::hasEventListener(const Listener& listener) const {
    return std::find(listnersTable.begin(), listnersTable.end(), listener) != listnersTable.end();
}

void object::dispatchEvent(Event& event) {
    // The cursor is the index of the entry being called; it may go to -1 (as size_t wrap) when
    // the first entry removes itself, and the ++ below brings it back to 0.
    size_t cursor = 0;
    cursors_.push_back(&cursor);
    struct Pop {
        std::vector<size_t*>& v;
        ~Pop() { v.pop_back(); }
    } pop{cursors_};
    for (; cursor < listnersTable.size(); ++cursor) {
        Listener keep = listnersTable[cursor]; // alive while it runs, even if removed meanwhile
        (*keep)(event);
    }
}

} // namespace Module
