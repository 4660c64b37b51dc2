// Sharing a text with a picture (the share chooser, Twitter, LINE) and the completion it reports.
// Stand-in until the share service exists: nothing is shared and no completion ever comes.
#pragma once

#include "Module/object.h"

#include <optional>
#include <string>

class App;

namespace Plugin {

// What a share carries (`share_option`); the listener hears the completion {action: "sent", ...}.
struct share_option {
    std::string message;
    std::string url;
    std::string image;                 // a picture of the resource folder
    std::string type;                  // "game", "chara_open"
    std::optional<bool> fever;         // true: the share chooser opens
    ListenerFn listener;
};

class share : public Module::object {
public:
    explicit share(App&) {}
    void post(const share_option&) {}
    void line(const share_option&) {}
    void twitter(const share_option&) {}
};

} // namespace Plugin
