/*
 * Draws web pages as desktop cards without an HTML engine, and offers a double that records
 * requests for tests. On a card, request() and a tapped link both ask the listener first, and a
 * yes leads to load(), which reads a file from the resource folder or fetches over HTTP. Either
 * way ends in show(), which fills the card from the parsed page, or in failed(), which tells the
 * listener. The listener may remove or release the view while it runs, so the code holds a shared
 * pointer across those calls and checks removed() before going on. Pending fetches hold weak
 * pointers and so do not keep a view alive.
 */
#include "platform/WebView.h"

#include "platform/AdCards.h"
#include "platform/PageReader.h"

#include "engine/Files.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "engine/net/Url.h"

#include <algorithm>
#include <map>
#include <filesystem>
#include <optional>
#include <utility>
#include <sstream>

namespace platform {

// --- the desktop card --------------------------------------------------------------------------

namespace {

const engine::Color kInk{74, 46, 35, 255};
const engine::Color kMuted{138, 110, 96, 255};
const engine::Color kLink{40, 90, 170, 255};

bool swallow(engine::TouchEvent&) { return true; }

// One card, which must be owned by a shared_ptr because loading and tapping call
// shared_from_this(). The constructor draws an empty card; the title, picture and links arrive
// with show(). The layout is fixed at construction from the definition's size, and coordinates are
// relative to the group's origin at the card's centre, so the left edge is -w/2 and the top is
// -h/2.
class DesktopWebView : public WebView, public std::enable_shared_from_this<DesktopWebView> {
public:
    DesktopWebView(engine::Engine& engine, engine::Group& parent, const WebViewDef& def, WebRequestListener listener)
        : engine_(engine), listener_(std::move(listener)) {
        // Set first, because pictureBox() and line() below read the size from it.
        def_ = def;
        group_ = parent.newGroup();
        group_->name = "webView";
        group_->x = def.x;
        group_->y = def.y;
        const double w = def.width, h = def.height;
        engine::RoundedRectDef r;
        r.left = -w / 2;
        r.top = -h / 2;
        r.width = w;
        r.height = h;
        r.radius = std::min(10.0, std::min(w, h) / 4);
        r.fill = def.transparent ? engine::Color{255, 255, 255, 215} : engine::Color{255, 255, 255, 255};
        r.stroke = {120, 150, 200, 255};
        r.strokeWidth = 2;
        auto back = group_->newRoundedRect(r);
        back->on("touch", swallow);
        // An ad as a player sees it: the page's picture and its name, never its address or the
        // slot's tag. A tap anywhere on a small card is a tap on the page's first link.
        form_ = w <= 200 && h <= 200 ? Form::Icon : h < 160 ? Form::Banner : Form::Page;
        // Icon is tested before Banner, so a 120x120 card is an Icon although it is under 160
        // high, and its title size is 120/8 = 15. A 640x100 card is a Banner with min(25, 64) =
        // 25, and a 600x800 card is a Page with min(200, 60) = 60, clamped to 28.
        titleSize_ = form_ == Form::Icon
                         ? std::clamp(w / 8, 11.0, 18.0)
                         : std::clamp(std::min(h / 4, w / 10), 12.0, form_ == Form::Banner ? 30.0 : 28.0);
        lineSize_ = std::clamp(titleSize_ * 0.7, 9.0, 18.0);
        // pictureBox() reads form_ and titleSize_, so both must be set before this call.
        const double pictureSide = pictureBox().second;
        const double textLeft = form_ == Form::Banner ? -w / 2 + 16 + pictureSide + 12 : -w / 2 + 8;
        const double titleTop = form_ == Form::Icon     ? h / 2 - titleSize_ * 1.35 - 4
                                : form_ == Form::Banner ? -titleSize_ * 0.95
                                                        : -h / 2 + 6;
        title_ = line(" ", textLeft, titleTop, titleSize_, kInk, true);
        address_ = line(" ", textLeft, titleTop, lineSize_, kMuted, false);
        address_->isVisible = false; // the card never shows where its page lives
        status_ = line(" ", textLeft, form_ == Form::Banner ? titleSize_ * 0.45 : titleTop + titleSize_ * 1.4,
                       lineSize_, kMuted, false);
        picture_ = group_->newGroup();
        rows_ = group_->newGroup();
        // Rows start below the title and the picture's box, whether or not a picture arrives. On a
        // 600x800 page that is -400 + 8 + 39.2 + 200 + 8 = -144.8.
        rowsTop_ = -h / 2 + 8 + titleSize_ * 1.4 + pictureSide + 8;
        // The plate's tap: the first link of a small card's page, once the page is in.
        back->on("tap", [me = me_](engine::TouchEvent&) {
            auto self = me->lock();
            if (self && self->form_ != Form::Page && !self->links_.empty()) self->tapped(self->links_.front().url);
            return true;
        });
    }
    // Covers a view released without removeSelf(). The group is not removed from its parent here;
    // removeSelf() does that.
    ~DesktopWebView() override {
        engine_.http.cancel(fetch_);
        engine_.http.cancel(pictureFetch_);
    }

    std::shared_ptr<engine::Group> group() const override { return group_; }
    // The second test catches a card whose group was taken down from outside, not through
    // removeSelf().
    bool removed() const override { return removed_ || group_->removed(); }
    void removeSelf() override {
        removed_ = true;
        engine_.http.cancel(fetch_);
        fetch_ = 0;
        group_->removeSelf();
    }
    // A refusal by the listener leaves url_ and the card as they were. The local shared pointer
    // keeps this object alive if the listener drops the last outside reference, and removed() is
    // asked again because the listener may have taken the card down.
    void request(const std::string& url) override {
        if (removed()) return;
        auto self = shared_from_this();
        if (!listener_({url, "other", 0, ""}) || removed()) return;
        load(url);
    }

private:
    std::shared_ptr<engine::Text> line(const std::string& text, double left, double top, double size,
                                       engine::Color color, bool bold) {
        engine::TextDef t;
        t.text = text;
        t.size = size;
        t.bold = bold;
        t.color = color;
        auto out = group_->newText(t);
        // An icon's name is centred under its picture; every other line starts at its left.
        const double width = def_.width / 2 - 8 - left;
        // The place must be stored before setLine(), which looks it up by the text's pointer. The
        // width runs from the line's left to 8 units short of the card's right edge: on a 640x100
        // banner the text starts at -320 + 16 + 84 + 12 = -208, which leaves 520.
        places_[out.get()] = {left, top, width, form_ == Form::Icon};
        setLine(*out, text);
        return out;
    }
    // New words on a line, in its place.
    void setLine(engine::Text& t, const std::string& text) {
        t.setText(text.empty() ? " " : text);
        // Fitting comes before placing, since a centred line is positioned from the width it has
        // after fitting.
        const Place& p = places_[&t];
        adcards::fitLine(t, p.width);
        if (p.centred) t.setTopLeft(-t.width() / 2, p.top);
        else t.setTopLeft(p.left, p.top);
    }
    // The picture's top-left and side: an icon's above its name, a banner's at its left, a page's
    // under its title.
    std::pair<std::pair<double, double>, double> pictureBox() const {
        const double w = def_.width, h = def_.height;
        if (form_ == Form::Icon) {
            // The side leaves room for the name below. At 120x120 with a title size of 15 it is
            // min(96, 120 - 20.25 - 16) = 83.75, so the picture spans -52 to 31.75 and the name
            // starts at 35.75. A card too small for a picture gets 0, which showPicture() turns
            // away.
            const double side = std::max(0.0, std::min(w - 24, h - titleSize_ * 1.35 - 16));
            return {{-side / 2, -h / 2 + 8}, side};
        }
        if (form_ == Form::Banner) {
            const double side = std::max(0.0, h - 16);
            return {{-w / 2 + 8, -side / 2}, side};
        }
        const double side = std::clamp(h * 0.35, 0.0, 200.0);
        return {{-side / 2, -h / 2 + 8 + titleSize_ * 1.4}, side};
    }

    // Expects the listener to have agreed already. The earlier page fetch is cancelled first so
    // that its answer cannot overwrite the new page. A resource file is read at once, so show() or
    // failed() runs before this returns; an HTTP page finishes later in the callback.
    void load(const std::string& url) {
        url_ = url;
        engine_.http.cancel(fetch_);
        fetch_ = 0;
        setLine(*address_, url);
        setLine(*status_, "読み込み中…");
        // show() hides this line on cards other than banners, so a second load has to bring it
        // back.
        status_->isVisible = true;
        rows_->removeAll();
        const auto source = pageSource(url, engine_.folders.resource);
        if (!source) {
            failed(url, -1, "not a page a web view may load");
            return;
        }
        // The resolved address replaces the requested one, and show() resolves the page's links
        // and compares origins against it.
        url_ = source->url;
        if (!source->resource.empty()) {
            loadFile(*source);
            return;
        }
        engine::HttpRequest req;
        req.url = url;
        req.timeoutMs = DesktopWebViews::fetchTimeoutMs;
        req.maxBytes = DesktopWebViews::maxPageBytes; // a longer page is cut there and fails
        std::weak_ptr<DesktopWebView> weak = shared_from_this();
        // The weak pointer lets the view be released during the fetch. A transport error is
        // reported as -1 and an answer other than 200 by its status, such as 404.
        fetch_ = engine_.http.request(req, [weak, url](const engine::HttpResponse& res) {
            auto self = weak.lock();
            if (!self || self->removed()) return;
            self->fetch_ = 0;
            if (res.isError || res.status != 200)
                self->failed(url, res.isError ? -1 : static_cast<int>(res.status), res.error);
            else self->show(res.body);
        });
    }

    // Through the file door: a regular file inside the resource folder, capped while it is read
    // (a size the file system reports is never trusted).
    void loadFile(const PageSource& source) {
        auto read = engine::files::read(engine_.folders.resource, source.resource, DesktopWebViews::maxPageBytes);
        if (read.state != engine::files::State::File) {
            failed(source.url, -1, engine::files::describe(read.state));
            return;
        }
        show(read.text);
    }

    void failed(const std::string& url, int code, const std::string& message) {
        setLine(*status_, "ページを読み込めませんでした");
        auto self = shared_from_this();
        // The code must not be 0, because the listener recognises a failure by a non-zero code.
        // Its result is ignored, as there is nothing left to load. The view may be gone from the
        // screen after this call, so callers do nothing more with it.
        listener_({url, "other", code == 0 ? -1 : code, message.empty() ? "load failed" : message});
    }

    // The page's name and picture; on a page-sized card one row per link, as many as it holds.
    void show(const std::string& html) {
        const Page page = readPage(html, url_);
        links_ = page.links;
        setLine(*title_, page.title.empty() ? "広告" : page.title);
        setLine(*status_, form_ == Form::Banner ? "広告" : "");
        status_->isVisible = form_ == Form::Banner;
        showPicture(page.picture);
        std::weak_ptr<DesktopWebView> weak = shared_from_this();
        *me_ = weak;
        if (form_ != Form::Page) return;
        const double w = def_.width, h = def_.height;
        // A 600x800 page gives 800/7 = 114.3, clamped to 44. From -144.8 down to the limit of 398
        // there is room for 12 rows, and further links get no row.
        const double rowH = std::clamp(h / 7, 20.0, 44.0);
        double top = rowsTop_;
        for (const PageLink& link : links_) {
            if (top + rowH > h / 2 - 2) break;
            engine::RoundedRectDef r;
            r.left = -w / 2 + 6;
            r.top = top;
            r.width = w - 12;
            r.height = rowH - 4;
            r.radius = 6;
            r.fill = {232, 240, 255, 255};
            auto row = rows_->newRoundedRect(r);
            row->name = link.url;
            engine::TextDef t;
            t.text = link.text.empty() ? link.url : link.text;
            t.size = std::clamp(rowH * 0.45, 9.0, 20.0);
            t.color = kLink;
            t.left = -w / 2 + 12;
            t.top = top + (rowH - 4 - t.size * 1.25) / 2;
            auto label = rows_->newText(t);
            adcards::fitLine(*label, w - 24);
            label->setTopLeft(t.left, t.top);
            const std::string url = link.url;
            row->on("tap", [weak, url](engine::TouchEvent&) {
                if (auto self = weak.lock()) self->tapped(url);
                return true;
            });
            row->on("touch", swallow);
            top += rowH;
        }
    }

    // The page's picture, fetched once into the download folder (from the page's own server only)
    // and drawn in its box; none when the page has none or it does not come.
    void showPicture(const std::string& pictureUrl) {
        picture_->removeAll();
        engine_.http.cancel(pictureFetch_);
        pictureFetch_ = 0;
        const auto page = engine::originOf(url_), from = engine::originOf(pictureUrl);
        // Plain copies, not a structured binding: the lambda below captures them.
        const auto box = pictureBox();
        const std::pair<double, double> corner = box.first;
        const double side = box.second;
        // The picture is skipped unless both addresses have an origin and the two match, the box
        // is at least 8 units wide and a temporary folder is set.
        if (!page || !from || !(*page == *from) || side < 8 || engine_.folders.temporary.empty()) return;
        // The name derives from the picture's address, so the same address finds the same file
        // again and is drawn without a download. ".png" anywhere in the address selects that
        // extension, so "a.png?v=2" counts too; anything else is stored as .jpg.
        const std::string name = "webview-" + std::to_string(std::hash<std::string>{}(pictureUrl)) +
                                 (pictureUrl.find(".png") != std::string::npos ? ".png" : ".jpg");
        const auto file = engine_.folders.temporary / name;
        std::weak_ptr<DesktopWebView> weak = shared_from_this();
        // Shared by the cached and the downloaded case. It checks the view again because a
        // download can finish after the card has been removed.
        const auto place = [weak, file, corner, side] {
            auto self = weak.lock();
            if (!self || self->removed()) return;
            engine::ImageDef d;
            d.path = file.string();
            d.left = corner.first;
            d.top = corner.second;
            d.width = side;
            d.height = side;
            self->picture_->newImage(d);
        };
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            place();
            return;
        }
        pictureFetch_ = engine_.http.download(
            pictureUrl, file,
            [weak, place](const engine::HttpResponse& res) {
                if (auto self = weak.lock()) self->pictureFetch_ = 0;
                if (!res.isError && res.status == 200) place();
            },
            maxPictureBytes);
    }

    // The listener hears of the tap even when nothing will be loaded.
    void tapped(const std::string& url) {
        auto self = shared_from_this(); // the listener may take this view down
        if (removed() || !listener_({url, "link", 0, ""}) || removed()) return;
        // A jump inside the same page loads nothing new.
        const auto samePage = [](const std::string& u) { return u.substr(0, u.find('#')); };
        if (url.find('#') != std::string::npos && samePage(url) == samePage(url_)) return;
        load(url);
    }

    enum class Form { Icon, Banner, Page };
    struct Place {
        double left = 0, top = 0, width = 0;
        bool centred = false;
    };
    // 2 << 20 is 2,097,152 bytes, or 2 MiB.
    static constexpr size_t maxPictureBytes = 2 << 20;

    engine::Engine& engine_;
    WebRequestListener listener_;
    std::shared_ptr<engine::Group> group_, picture_, rows_;
    // A shared cell holding a weak pointer: the plate's handler owns the cell but not the view, so
    // there is no ownership cycle.
    std::shared_ptr<std::weak_ptr<DesktopWebView>> me_ = std::make_shared<std::weak_ptr<DesktopWebView>>();
    std::shared_ptr<engine::Text> title_, address_, status_;
    std::vector<PageLink> links_;
    Form form_ = Form::Page;
    double titleSize_ = 16, lineSize_ = 12, rowsTop_ = 0;
    std::map<const engine::Text*, Place> places_;
    engine::RequestId fetch_ = 0, pictureFetch_ = 0;
    bool removed_ = false;
};

} // namespace

std::shared_ptr<WebView> DesktopWebViews::newWebView(engine::Group& parent, const WebViewDef& def,
                                                     WebRequestListener listener) {
    // make_shared is what makes shared_from_this() work in the view. The card stays blank until
    // the caller uses request().
    return std::make_shared<DesktopWebView>(engine_, parent, def, std::move(listener));
}

// --- the recording double ----------------------------------------------------------------------

RecordingWebView::RecordingWebView(engine::Group& parent, const WebViewDef& def, WebRequestListener listener)
    : listener_(std::move(listener)) {
    def_ = def;
    group_ = parent.newGroup();
    group_->name = "webView";
    engine::RectDef r;
    r.left = -def.width / 2;
    r.top = -def.height / 2;
    r.width = def.width;
    r.height = def.height;
    r.fill = {255, 255, 255, 255};
    group_->newRect(r);
    group_->x = def.x;
    group_->y = def.y;
}

// Neither asks the listener nor loads anything; a test plays the page's part through tap(), load()
// and fail(). The address kept here is the one fail() reports.
void RecordingWebView::request(const std::string& url) {
    url_ = url;
    requests.push_back(url);
}

void RecordingWebView::removeSelf() {
    removed_ = true;
    group_->removeSelf();
}

std::shared_ptr<WebView> RecordingWebViews::newWebView(engine::Group& parent, const WebViewDef& def,
                                                       WebRequestListener listener) {
    auto v = std::make_shared<RecordingWebView>(parent, def, std::move(listener));
    // The list shares ownership, so a recorded view stays available to the test after the caller
    // lets go of it or removes it.
    views.push_back(v);
    return v;
}

// Removed views are included, unlike in up().
std::vector<std::shared_ptr<RecordingWebView>> RecordingWebViews::withTag(const std::string& tag) const {
    std::vector<std::shared_ptr<RecordingWebView>> out;
    for (const auto& v : views)
        if (v->def().tag == tag) out.push_back(v);
    return out;
}

// Searches from the newest back. If two views share a tag and the newer was removed, the older one
// is returned; with none still up the result is null.
std::shared_ptr<RecordingWebView> RecordingWebViews::up(const std::string& tag) const {
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->def().tag == tag && !(*it)->removed()) return *it;
    return nullptr;
}

} // namespace platform
