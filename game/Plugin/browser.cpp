#include "Plugin/browser.h"

#include "Module/network.h"

namespace Plugin {

browser::browser(App& app) : app_(app) {}

// A card still up when the game ends goes with the engine: nothing resumes while modules go.
browser::~browser() = default;

bool browser::open(const std::string& url) {
    // Web pages and LINE only: a javascript:, file: or data: address from outside opens nothing.
    if (!engine::Native::isOpenable(url) && url.rfind("line:", 0) != 0) {
        app_.print({"browser: not a page to open"});
        return false;
    }
    opened_.push_back(url);
    auto& engine = app_.engine();
    if (app_.settings().flag("pages_in_browser") && engine::Native::isOpenable(url)) return engine.native.openURL(url);
    if (page_) page_->close();
    platform::PageCardSetup setup;
    // Pages of the game's own server and of the allowed hosts are fetched; others show their
    // address only (no page from anywhere reaches the game).
    setup.fetchable = [this](const std::string& u) { return app_.require<Module::network>().allowedUrl(u); };
    setup.onOtherLink = [this](const std::string& u) {
        if (u.rfind(appScheme, 0) != 0) return false;
        // The page hands the player back to the game: the card goes, then the game opens with it.
        if (page_) page_->close();
        app_.engine().openWith(u);
        return true;
    };
    page_ = platform::PageCard::open(engine, url, std::move(setup));
    return true;
}

} // namespace Plugin
