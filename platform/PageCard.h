// A page the game leaves for, on the desktop (on a phone: the store, LINE, a browser): a card over
// the whole window with the page's title and address, its links as rows and "もどる" to close.
// While it is up the engine is away on it (Engine::suspendFor): the game stands still and only
// the wall clock goes on, so what the game pays on a return pays as on a phone. The card fetches
// its page once through the engine's page HTTP when the caller allows the address; other pages
// show their address alone. It saves nothing.
#pragma once

#include "engine/Engine.h"
#include "platform/WebView.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

struct PageCardSetup {
    // Whether the card may fetch an http(s) page; a page it may not shows its address only.
    std::function<bool(const std::string& url)> fetchable;
    // A tapped link that is not http(s) (an app's own address, "line:"): true when the caller took
    // it (the card is then closed by the caller or stays as it is); false shows it as an address.
    std::function<bool(const std::string& url)> onOtherLink;
    // Called once when the card closes ("もどる", or close()), after the engine came back.
    std::function<void()> onClose;
};

class PageCard : public std::enable_shared_from_this<PageCard> {
public:
    static constexpr const char* backLabel = "もどる";
    static constexpr size_t maxPageBytes = 512 * 1024; // a longer page is a failed load
    static constexpr double fetchTimeoutMs = 15000;

    // Opens url on a new card; the engine goes away on it at the start of the next frame.
    static std::shared_ptr<PageCard> open(engine::Engine& engine, const std::string& url, PageCardSetup setup);
    ~PageCard();

    // Shows another address on the same card.
    void load(const std::string& url);
    // Takes the card down and brings the engine back; once.
    void close();
    bool up() const;

    const std::string& url() const { return url_; }
    const std::string& title() const { return title_; }
    const std::vector<PageLink>& links() const { return links_; }
    engine::Group* group() const { return group_.get(); }
    engine::DisplayObject* backButton() const { return back_.get(); }
    // The link rows on the card, in order (each named by its URL).
    std::vector<engine::DisplayObjectRef> rows() const;

private:
    PageCard(engine::Engine& engine, PageCardSetup setup);
    void build();
    void show(const std::string& title, const std::string& status);
    void showPage(const std::string& html);
    void tapped(const std::string& url);

    engine::Engine& engine_;
    PageCardSetup setup_;
    std::shared_ptr<engine::Group> group_, rows_;
    std::shared_ptr<engine::DisplayObject> back_;
    std::shared_ptr<engine::Text> titleText_, address_, status_;
    std::string url_, title_;
    std::vector<PageLink> links_;
    engine::RequestId fetch_ = 0;
    bool closed_ = false;
};

// The title an address shows before (or without) its page: "LINE" for LINE, the host of a web
// page, else the address itself.
std::string addressTitle(const std::string& url);

} // namespace platform
