// Web views on the desktop. There is no HTML engine here: a web view is a placeholder card at its
// rectangle showing its tag and URL; it fetches its page once through the engine's HTTP and lists
// the page's links (<a href>, resolved against the page URL) as tappable rows. Every URL request
// goes to the view's listener first: the load of a page as "other", a tapped row as "link", a
// failed load as an error. The listener's result says whether the view may load the URL itself.
// A view is a display group centred on its rectangle, so it animates like any display object.
// DesktopWebViews draws the cards; RecordingWebViews records the views and lets a test send the
// requests a page would.
#pragma once

#include "engine/Engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One URL request of a web view, as its listener hears it.
struct WebRequest {
    std::string url;
    std::string type = "other"; // "link": a tapped link; "other": a load the view starts
    int errorCode = 0;          // non-zero: the load failed (an HTTP status, or -1 without an answer)
    std::string errorMessage;
};
// Returns whether the view may load the URL inside itself.
using WebRequestListener = std::function<bool(const WebRequest&)>;

struct WebViewDef {
    double x = 0, y = 0;          // the centre, in the parent's coordinates
    double width = 0, height = 0; // content units
    std::string tag;              // the ad slot (or form) it serves
    bool transparent = true;      // no backdrop of its own
};

class WebView {
public:
    virtual ~WebView() = default;
    // The view's display group: its origin is the rectangle's centre.
    virtual std::shared_ptr<engine::Group> group() const = 0;
    // Loads an http(s) URL, or a file:// URL of a page the game resolved itself.
    virtual void request(const std::string& url) = 0;
    virtual void removeSelf() = 0;
    virtual bool removed() const = 0;
    const WebViewDef& def() const { return def_; }
    const std::string& url() const { return url_; } // the page asked for last

protected:
    WebViewDef def_;
    std::string url_;
};

// The caller keeps a view while it is up: a view let go of stops loading and hears nothing more.
class WebViews {
public:
    virtual ~WebViews() = default;
    virtual std::shared_ptr<WebView> newWebView(engine::Group& parent, const WebViewDef& def,
                                                WebRequestListener listener) = 0;
};

// A link of a page: its address resolved against the page and its text.
struct PageLink {
    std::string url;
    std::string text;
};

// ref resolved against base (RFC 3986 reference resolution, without percent-decoding); "" when
// base has no scheme and ref is relative.
std::string resolveUrl(const std::string& base, const std::string& ref);
// The <a href> links of a page, in order, resolved against pageUrl; at most maxLinks, with
// "&amp;"-style entities of the five basic names decoded. javascript: and empty hrefs are left out.
std::vector<PageLink> pageLinks(const std::string& html, const std::string& pageUrl, size_t maxLinks = 32);
// What a card shows of a page: its title, its first picture (resolved against the page) and its
// links. The cards are drawn from this alone, whatever reads the page.
struct PageContent {
    std::string title;
    std::string pictureUrl;
    std::vector<PageLink> links;
};
// Reads a page into its content (at most maxLinks links). Stand-in reader: pageLinks plus a
// plain scan for <title> and the first <img src>; a full HTML parser takes its place later.
PageContent readPage(const std::string& html, const std::string& pageUrl, size_t maxLinks = 32);
// The host of an absolute URL, lower-cased, without user info and port; "" when it has none.
std::string urlHost(const std::string& url);

class DesktopWebViews : public WebViews {
public:
    static constexpr size_t maxPageBytes = 512 * 1024; // a page longer than this is a failed load
    static constexpr double fetchTimeoutMs = 15000;

    explicit DesktopWebViews(engine::Engine& engine) : engine_(engine) {}
    std::shared_ptr<WebView> newWebView(engine::Group& parent, const WebViewDef& def,
                                        WebRequestListener listener) override;

private:
    engine::Engine& engine_;
};

// Records every view made; a test sends the requests of a page with tap(), load() and fail().
class RecordingWebView : public WebView {
public:
    RecordingWebView(engine::Group& parent, const WebViewDef& def, WebRequestListener listener);
    std::shared_ptr<engine::Group> group() const override { return group_; }
    void request(const std::string& url) override;
    void removeSelf() override;
    bool removed() const override { return removed_ || group_->removed(); }

    // What the listener answers to a tapped link, a load the page starts, and a failed load.
    bool tap(const std::string& url) { return send({url, "link", 0, ""}); }
    bool load(const std::string& url) { return send({url, "other", 0, ""}); }
    bool fail(int code = -1) { return send({url_, "other", code, "no answer"}); }

    std::vector<std::string> requests; // every URL given to request(), in order

private:
    bool send(const WebRequest& r) { return listener_ ? listener_(r) : true; }
    std::shared_ptr<engine::Group> group_;
    WebRequestListener listener_;
    bool removed_ = false;
};

class RecordingWebViews : public WebViews {
public:
    std::shared_ptr<WebView> newWebView(engine::Group& parent, const WebViewDef& def,
                                        WebRequestListener listener) override;
    // The views made with tag, oldest first; the newest that is still up.
    std::vector<std::shared_ptr<RecordingWebView>> withTag(const std::string& tag) const;
    std::shared_ptr<RecordingWebView> up(const std::string& tag) const;

    std::vector<std::shared_ptr<RecordingWebView>> views; // every view made, in order
};

} // namespace platform
