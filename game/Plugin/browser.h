// Leaving the game for a page, as a phone does when the game opens a store page, the other-games
// page, LINE or an ad's link: on the desktop the page is an in-window page card (the engine is away
// on it until "もどる", so the returns the game pays for come as on a phone). With the setting
// "pages_in_browser" true, http and https pages go to the desktop's browser instead. A link of the
// game's own scheme on a page brings the player back and opens the game with it. Saves nothing.
#pragma once

#include "App.h"
#include "platform/PageCard.h"

#include <memory>
#include <string>
#include <vector>

namespace Plugin {

class browser {
public:
    static constexpr const char* appScheme = "mikedama:";

    explicit browser(App& app);
    ~browser();

    // Opens an http(s) page or a LINE address; false for any other address (nothing opens) or
    // when the desktop's browser could not take it. Every address opened is recorded.
    bool open(const std::string& url);
    // The page card that is up, or null.
    platform::PageCard* page() const { return page_ && page_->up() ? page_.get() : nullptr; }
    const std::vector<std::string>& opened() const { return opened_; }

private:
    App& app_;
    std::shared_ptr<platform::PageCard> page_;
    std::vector<std::string> opened_;
};

} // namespace Plugin
