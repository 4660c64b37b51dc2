#include "platform/WebView.h"

#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

} // namespace

std::string resolveUrl(const std::string& base, const std::string& refIn) {
    std::string ref = trim(refIn); // not const: returned as it is, moved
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
        // The href attribute: a name standing on its own, "=", then a quoted or bare value.
        std::string href;
        bool found = false;
        for (size_t h = low.find("href", pos); h != std::string::npos && h < tagEnd; h = low.find("href", h + 4)) {
            if (!std::isspace(static_cast<unsigned char>(low[h - 1]))) continue;
            size_t v = h + 4;
            while (v < tagEnd && std::isspace(static_cast<unsigned char>(low[v]))) ++v;
            if (v >= tagEnd || low[v] != '=') continue;
            ++v;
            while (v < tagEnd && std::isspace(static_cast<unsigned char>(low[v]))) ++v;
            if (v < tagEnd && (low[v] == '"' || low[v] == '\'')) {
                const size_t close = html.find(html[v], v + 1);
                if (close == std::string::npos || close > tagEnd) break;
                href = html.substr(v + 1, close - v - 1);
            } else {
                size_t e = v;
                while (e < tagEnd && !std::isspace(static_cast<unsigned char>(low[e]))) ++e;
                href = html.substr(v, e - v);
            }
            found = true;
            break;
        }
        pos = tagEnd + 1;
        if (!found) continue;
        href = trim(decodeEntities(href));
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

// --- the desktop card --------------------------------------------------------------------------

namespace {

const engine::Color kInk{74, 46, 35, 255};
const engine::Color kMuted{138, 110, 96, 255};
const engine::Color kLink{40, 90, 170, 255};

bool swallow(engine::TouchEvent&) { return true; }

// Shortens a one-line text, whole characters at a time, until it fits maxWidth.
void fit(engine::Text& t, double maxWidth) {
    std::string s = t.text();
    if (t.width() <= maxWidth) return;
    while (!s.empty()) {
        size_t cut = s.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.erase(cut);
        t.setText(s + "…");
        if (t.width() <= maxWidth) return;
    }
}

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
        back->on("tap", swallow);
        back->on("touch", swallow);
        titleSize_ = std::clamp(std::min(h / 6, w / 10), 10.0, 24.0);
        lineSize_ = std::clamp(titleSize_ * 0.75, 9.0, 18.0);
        title_ = line(def.tag.empty() ? "web" : def.tag, -h / 2 + 4, titleSize_, kInk, true);
        address_ = line(" ", -h / 2 + 6 + titleSize_ * 1.3, lineSize_, kMuted, false);
        status_ = line(" ", -h / 2 + 8 + titleSize_ * 1.3 + lineSize_ * 1.3, lineSize_, kMuted, false);
        rows_ = group_->newGroup();
        // A low card gives the status line's place to the links once they are in.
        compact_ = h < 160;
        rowsTop_ = -h / 2 + 10 + titleSize_ * 1.3 + lineSize_ * (compact_ ? 1.3 : 2.6);
    }
    ~DesktopWebView() override { engine_.http.cancel(fetch_); }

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
    std::shared_ptr<engine::Text> line(const std::string& text, double top, double size, engine::Color color,
                                       bool bold) {
        engine::TextDef t;
        t.text = text;
        t.size = size;
        t.bold = bold;
        t.color = color;
        t.left = -def_.width / 2 + 8;
        t.top = top;
        auto out = group_->newText(t);
        tops_[out.get()] = top;
        fit(*out, def_.width - 16);
        out->setTopLeft(t.left, top);
        return out;
    }
    // New words on a line, its top-left kept.
    void setLine(engine::Text& t, const std::string& text) {
        t.setText(text.empty() ? " " : text);
        fit(t, def_.width - 16);
        t.setTopLeft(-def_.width / 2 + 8, tops_[&t]);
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

    // One row per link, as many as the card holds.
    void show(const std::string& html) {
        links_ = pageLinks(html, url_);
        setLine(*status_, links_.empty() ? "リンクはありません" : "リンク " + std::to_string(links_.size()) + " 件");
        status_->isVisible = !(compact_ && !links_.empty());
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
            fit(*label, w - 24);
            label->setTopLeft(t.left, t.top);
            std::weak_ptr<DesktopWebView> weak = shared_from_this();
            const std::string url = link.url;
            row->on("tap", [weak, url](engine::TouchEvent&) {
                if (auto self = weak.lock()) self->tapped(url);
                return true;
            });
            row->on("touch", swallow);
            top += rowH;
        }
    }

    void tapped(const std::string& url) {
        auto self = shared_from_this(); // the listener may take this view down
        if (removed() || !listener_({url, "link", 0, ""}) || removed()) return;
        // A jump inside the same page loads nothing new.
        const auto samePage = [](const std::string& u) { return u.substr(0, u.find('#')); };
        if (url.find('#') != std::string::npos && samePage(url) == samePage(url_)) return;
        load(url);
    }

    engine::Engine& engine_;
    WebRequestListener listener_;
    std::shared_ptr<engine::Group> group_, rows_;
    std::shared_ptr<engine::Text> title_, address_, status_;
    std::vector<PageLink> links_;
    double titleSize_ = 16, lineSize_ = 12, rowsTop_ = 0;
    std::map<const engine::Text*, double> tops_;
    engine::RequestId fetch_ = 0;
    bool removed_ = false, compact_ = false;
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
