#include "platform/WebView.h"

#include "platform/AdCards.h"

#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "engine/net/Url.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>
#include <sstream>

namespace platform {

// --- addresses and links ---------------------------------------------------------------------

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The length of a leading "scheme:", or 0.
size_t schemeLength(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ':') return i + 1;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

struct Parts {
    std::string scheme, authority, path, query, fragment; // scheme with ':', authority with "//"
};

Parts split(const std::string& url) {
    Parts p;
    size_t i = schemeLength(url);
    p.scheme = url.substr(0, i);
    if (url.compare(i, 2, "//") == 0) {
        size_t end = url.find_first_of("/?#", i + 2);
        if (end == std::string::npos) end = url.size();
        p.authority = url.substr(i, end - i);
        i = end;
    }
    size_t q = url.find_first_of("?#", i);
    if (q == std::string::npos) q = url.size();
    p.path = url.substr(i, q - i);
    if (q < url.size() && url[q] == '?') {
        size_t f = url.find('#', q);
        if (f == std::string::npos) f = url.size();
        p.query = url.substr(q, f - q);
        q = f;
    }
    if (q < url.size()) p.fragment = url.substr(q);
    return p;
}

// "." and ".." segments taken out of a path.
std::string removeDots(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) i = 1;
    bool trailing = false;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string seg = path.substr(i, j - i);
        trailing = seg == "." || seg == "..";
        if (seg == "..") {
            if (!out.empty()) out.pop_back();
        } else if (seg != ".") {
            out.push_back(seg);
        }
        i = j + 1;
    }
    std::string r = absolute ? "/" : "";
    for (size_t k = 0; k < out.size(); ++k) r += (k ? "/" : "") + out[k];
    if (trailing && (r.empty() || r.back() != '/')) r += "/";
    return r;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n\f");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n\f");
    return s.substr(b, e - b + 1);
}

std::string decodeEntities(const std::string& s) {
    static const std::pair<const char*, char> names[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (auto [name, c] : names)
                if (s.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    out += c;
                    i += std::char_traits<char>::length(name);
                    done = true;
                    break;
                }
        if (!done) out += s[i++];
    }
    return out;
}

// The value of attribute name in the tag that runs from `from` to `end` (the '>'): the name
// standing on its own, "=", then a quoted or bare value, as written; nothing when absent.
std::optional<std::string> attributeValue(const std::string& html, const std::string& low, size_t from, size_t end,
                                          const std::string& name) {
    for (size_t h = low.find(name, from); h != std::string::npos && h < end; h = low.find(name, h + name.size())) {
        if (!std::isspace(static_cast<unsigned char>(low[h - 1]))) continue;
        size_t v = h + name.size();
        while (v < end && std::isspace(static_cast<unsigned char>(low[v]))) ++v;
        if (v >= end || low[v] != '=') continue;
        ++v;
        while (v < end && std::isspace(static_cast<unsigned char>(low[v]))) ++v;
        if (v < end && (low[v] == '"' || low[v] == '\'')) {
            const size_t close = html.find(html[v], v + 1);
            if (close == std::string::npos || close > end) return std::nullopt;
            return html.substr(v + 1, close - v - 1);
        }
        size_t e = v;
        while (e < end && !std::isspace(static_cast<unsigned char>(low[e]))) ++e;
        return html.substr(v, e - v);
    }
    return std::nullopt;
}

} // namespace

std::string resolveUrl(const std::string& base, const std::string& refIn) {
    const std::string ref = trim(refIn);
    if (schemeLength(ref)) return ref;
    const Parts b = split(base);
    if (b.scheme.empty()) return "";
    if (ref.compare(0, 2, "//") == 0) return b.scheme + ref;
    const std::string head = b.scheme + b.authority;
    if (ref.empty()) return head + b.path + b.query;
    if (ref[0] == '#') return head + b.path + b.query + ref;
    if (ref[0] == '?') return head + b.path + ref;
    const Parts r = split(ref);
    std::string path;
    if (ref[0] == '/') {
        path = r.path;
    } else {
        const std::string basePath = b.path.empty() && !b.authority.empty() ? "/" : b.path;
        const size_t slash = basePath.rfind('/');
        path = (slash == std::string::npos ? "" : basePath.substr(0, slash + 1)) + r.path;
    }
    return head + removeDots(path) + r.query + r.fragment;
}

std::string urlHost(const std::string& url) {
    const Parts p = split(url);
    if (p.authority.size() < 2) return "";
    std::string auth = p.authority.substr(2);
    if (size_t at = auth.rfind('@'); at != std::string::npos) auth = auth.substr(at + 1);
    if (!auth.empty() && auth[0] == '[') {
        size_t close = auth.find(']');
        return lower(close == std::string::npos ? auth : auth.substr(0, close + 1));
    }
    return lower(auth.substr(0, auth.find(':')));
}

std::vector<PageLink> pageLinks(const std::string& html, const std::string& pageUrl, size_t maxLinks) {
    std::vector<PageLink> links;
    const std::string low = lower(html);
    size_t pos = 0;
    while (links.size() < maxLinks) {
        size_t a = low.find("<a", pos);
        if (a == std::string::npos) break;
        pos = a + 2;
        if (pos >= low.size() || !(std::isspace(static_cast<unsigned char>(low[pos])) || low[pos] == '>')) continue;
        const size_t tagEnd = low.find('>', pos);
        if (tagEnd == std::string::npos) break;
        const std::optional<std::string> value = attributeValue(html, low, pos, tagEnd, "href");
        pos = tagEnd + 1;
        if (!value) continue;
        const std::string href = trim(decodeEntities(*value));
        if (href.empty() || lower(href).rfind("javascript:", 0) == 0) continue;
        const std::string url = resolveUrl(pageUrl, href);
        if (url.empty()) continue;
        // The link's text: up to its end tag, without inner tags, blanks folded.
        size_t end = low.find("</a", pos);
        if (end == std::string::npos) end = low.size();
        std::string text;
        bool inTag = false, blank = false;
        for (size_t i = pos; i < end && text.size() < 200; ++i) {
            const char c = html[i];
            if (c == '<') inTag = true;
            else if (c == '>') inTag = false;
            else if (!inTag) {
                if (std::isspace(static_cast<unsigned char>(c))) blank = !text.empty();
                else {
                    if (blank) text += ' ';
                    blank = false;
                    text += c;
                }
            }
        }
        links.push_back({url, decodeEntities(text)});
    }
    return links;
}

// --- the page's content -----------------------------------------------------------------------
// STAND-IN READER: the title and the first picture scanned beside pageLinks, until the full HTML
// parser's reader fills PageContent; only readPage's body changes then.

namespace {

// The text of the first <tag ...>…</tag>, without inner tags, blanks folded; "" when none.
std::string firstElementText(const std::string& html, const std::string& low, const std::string& tag) {
    const size_t open = low.find("<" + tag);
    if (open == std::string::npos) return "";
    const size_t start = low.find('>', open);
    if (start == std::string::npos) return "";
    size_t end = low.find("</" + tag, start);
    if (end == std::string::npos) end = std::min(low.size(), start + 1 + 400);
    std::string text;
    bool inTag = false, blank = false;
    for (size_t i = start + 1; i < end && text.size() < 200; ++i) {
        const char c = html[i];
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) {
            if (std::isspace(static_cast<unsigned char>(c))) blank = !text.empty();
            else {
                if (blank) text += ' ';
                blank = false;
                text += c;
            }
        }
    }
    return decodeEntities(text);
}

// The src of the first <img> that has one, as written; "" when none.
std::string firstImageSource(const std::string& html, const std::string& low) {
    for (size_t at = low.find("<img"); at != std::string::npos; at = low.find("<img", at + 4)) {
        const size_t end = low.find('>', at);
        if (end == std::string::npos) return "";
        if (const auto src = attributeValue(html, low, at + 4, end, "src")) return trim(decodeEntities(*src));
    }
    return "";
}

} // namespace

PageContent readPage(const std::string& html, const std::string& pageUrl, size_t maxLinks) {
    PageContent page;
    const std::string low = lower(html);
    page.title = firstElementText(html, low, "title");
    if (page.title.empty()) page.title = firstElementText(html, low, "h1");
    if (const std::string src = firstImageSource(html, low); !src.empty()) {
        const std::string url = resolveUrl(pageUrl, src);
        const std::string scheme = lower(url.substr(0, schemeLength(url)));
        if (scheme == "http:" || scheme == "https:") page.pictureUrl = url;
    }
    page.links = pageLinks(html, pageUrl, maxLinks);
    return page;
}

// --- the desktop card --------------------------------------------------------------------------

namespace {

const engine::Color kInk{74, 46, 35, 255};
const engine::Color kMuted{138, 110, 96, 255};
const engine::Color kLink{40, 90, 170, 255};

bool swallow(engine::TouchEvent&) { return true; }

class DesktopWebView : public WebView, public std::enable_shared_from_this<DesktopWebView> {
public:
    DesktopWebView(engine::Engine& engine, engine::Group& parent, const WebViewDef& def, WebRequestListener listener)
        : engine_(engine), listener_(std::move(listener)) {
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
        titleSize_ = form_ == Form::Icon ? std::clamp(w / 8, 11.0, 18.0)
                                         : std::clamp(std::min(h / 4, w / 10), 12.0, form_ == Form::Banner ? 30.0 : 28.0);
        lineSize_ = std::clamp(titleSize_ * 0.7, 9.0, 18.0);
        const double pictureSide = pictureBox().second;
        const double textLeft = form_ == Form::Banner ? -w / 2 + 16 + pictureSide + 12 : -w / 2 + 8;
        const double titleTop = form_ == Form::Icon     ? h / 2 - titleSize_ * 1.35 - 4
                                : form_ == Form::Banner ? -titleSize_ * 0.95
                                                        : -h / 2 + 6;
        title_ = line(" ", textLeft, titleTop, titleSize_, kInk, true);
        address_ = line(" ", textLeft, titleTop, lineSize_, kMuted, false);
        address_->isVisible = false; // the card never shows where its page lives
        status_ = line(" ", textLeft, form_ == Form::Banner ? titleSize_ * 0.45 : titleTop + titleSize_ * 1.4, lineSize_,
                       kMuted, false);
        picture_ = group_->newGroup();
        rows_ = group_->newGroup();
        rowsTop_ = -h / 2 + 8 + titleSize_ * 1.4 + pictureSide + 8;
        // The plate's tap: the first link of a small card's page, once the page is in.
        back->on("tap", [me = me_](engine::TouchEvent&) {
            auto self = me->lock();
            if (self && self->form_ != Form::Page && !self->links_.empty()) self->tapped(self->links_.front().url);
            return true;
        });
    }
    ~DesktopWebView() override {
        engine_.http.cancel(fetch_);
        engine_.http.cancel(pictureFetch_);
    }

    std::shared_ptr<engine::Group> group() const override { return group_; }
    bool removed() const override { return removed_ || group_->removed(); }
    void removeSelf() override {
        removed_ = true;
        engine_.http.cancel(fetch_);
        fetch_ = 0;
        group_->removeSelf();
    }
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
        places_[out.get()] = {left, top, width, form_ == Form::Icon};
        setLine(*out, text);
        return out;
    }
    // New words on a line, in its place.
    void setLine(engine::Text& t, const std::string& text) {
        t.setText(text.empty() ? " " : text);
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

    void load(const std::string& url) {
        url_ = url;
        engine_.http.cancel(fetch_);
        fetch_ = 0;
        setLine(*address_, url);
        setLine(*status_, "読み込み中…");
        status_->isVisible = true;
        rows_->removeAll();
        const std::string scheme = lower(url.substr(0, schemeLength(url)));
        if (scheme == "file:") {
            loadFile(url);
            return;
        }
        if (scheme != "http:" && scheme != "https:") {
            failed(url, -1, "unsupported address");
            return;
        }
        engine::HttpRequest req;
        req.url = url;
        req.timeoutMs = DesktopWebViews::fetchTimeoutMs;
        std::weak_ptr<DesktopWebView> weak = shared_from_this();
        fetch_ = engine_.http.request(req, [weak, url](const engine::HttpResponse& res) {
            auto self = weak.lock();
            if (!self || self->removed()) return;
            self->fetch_ = 0;
            if (res.isError || res.status != 200) self->failed(url, res.isError ? -1 : static_cast<int>(res.status), res.error);
            else if (res.body.size() > DesktopWebViews::maxPageBytes) self->failed(url, -1, "page too long");
            else self->show(res.body);
        });
    }

    void loadFile(const std::string& url) {
        const std::filesystem::path file = url.substr(7);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec) ||
            std::filesystem::file_size(file, ec) > DesktopWebViews::maxPageBytes || ec) {
            failed(url, -1, "no such page");
            return;
        }
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        show(text.str());
    }

    void failed(const std::string& url, int code, const std::string& message) {
        setLine(*status_, "ページを読み込めませんでした");
        auto self = shared_from_this();
        listener_({url, "other", code == 0 ? -1 : code, message.empty() ? "load failed" : message});
    }

    // The page's name and picture; on a page-sized card one row per link, as many as it holds.
    void show(const std::string& html) {
        const PageContent page = readPage(html, url_);
        links_ = page.links;
        setLine(*title_, page.title.empty() ? "広告" : page.title);
        setLine(*status_, form_ == Form::Banner ? "広告" : "");
        status_->isVisible = form_ == Form::Banner;
        showPicture(page.pictureUrl);
        std::weak_ptr<DesktopWebView> weak = shared_from_this();
        *me_ = weak;
        if (form_ != Form::Page) return;
        const double w = def_.width, h = def_.height;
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
        const auto [corner, side] = pictureBox();
        if (!page || !from || !(*page == *from) || side < 8 || engine_.folders.temporary.empty()) return;
        const std::string name = "webview-" + std::to_string(std::hash<std::string>{}(pictureUrl)) +
                                 (pictureUrl.find(".png") != std::string::npos ? ".png" : ".jpg");
        const auto file = engine_.folders.temporary / name;
        std::weak_ptr<DesktopWebView> weak = shared_from_this();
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
        pictureFetch_ = engine_.http.download(pictureUrl, file, [weak, place](const engine::HttpResponse& res) {
            if (auto self = weak.lock()) self->pictureFetch_ = 0;
            if (!res.isError && res.status == 200) place();
        }, maxPictureBytes);
    }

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
    static constexpr size_t maxPictureBytes = 2 << 20;

    engine::Engine& engine_;
    WebRequestListener listener_;
    std::shared_ptr<engine::Group> group_, picture_, rows_;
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
    views.push_back(v);
    return v;
}

std::vector<std::shared_ptr<RecordingWebView>> RecordingWebViews::withTag(const std::string& tag) const {
    std::vector<std::shared_ptr<RecordingWebView>> out;
    for (const auto& v : views)
        if (v->def().tag == tag) out.push_back(v);
    return out;
}

std::shared_ptr<RecordingWebView> RecordingWebViews::up(const std::string& tag) const {
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->def().tag == tag && !(*it)->removed()) return *it;
    return nullptr;
}

} // namespace platform
