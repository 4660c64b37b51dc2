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
#include "platform/Page.h"
#include "platform/PageUrls.h"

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
    // Loads a page the address rule allows (pageSource, PageUrls.h): an http(s) page, or one of
    // the resource folder. Any other URL is a failed load, which the listener hears.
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
