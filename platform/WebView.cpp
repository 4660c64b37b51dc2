#include "platform/WebView.h"

#include "engine/Files.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "platform/PageReader.h"

#include <algorithm>
#include <map>

namespace platform {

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
        const auto source = pageSource(url, engine_.folders.resource);
        if (!source) {
            failed(url, -1, "not a page a web view may load");
            return;
        }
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
        fetch_ = engine_.http.request(req, [weak, url](const engine::HttpResponse& res) {
            auto self = weak.lock();
            if (!self || self->removed()) return;
            self->fetch_ = 0;
            if (res.isError || res.status != 200) self->failed(url, res.isError ? -1 : static_cast<int>(res.status), res.error);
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
        listener_({url, "other", code == 0 ? -1 : code, message.empty() ? "load failed" : message});
    }

    // One row per link, as many as the card holds.
    void show(const std::string& html) {
        links_ = readPage(html, url_).links;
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
