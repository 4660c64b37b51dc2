/*
 * Shows one web address on a card over the game: a bar with a back button, title, address, status
 * line and the link rows that fit. open() builds the objects, loads the address, then suspends the
 * engine on the group. load() asks the setup whether it may fetch; a good answer goes through
 * showPage() to readPage(), and a tapped row comes back through tapped() to load(). Handlers hold
 * the card weakly, so neither a request nor a button keeps it alive, and closed_ turns away a late
 * answer.
 */
#include "platform/PageCard.h"

#include "platform/AdCards.h"
#include "platform/PageReader.h"

#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "engine/net/Url.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

const engine::Color kBar{255, 143, 163, 255};
const engine::Color kPaper{255, 252, 246, 255};
const engine::Color kRow{232, 240, 255, 255};
const engine::Color kLink{40, 90, 170, 255};

constexpr double kBarHeight = 110;
// The step from row to row: the plate takes 10 less (62), and the rest is the gap below it.
constexpr double kRowHeight = 72;

bool swallow(engine::TouchEvent&) { return true; }

// What stands before the first ':' in small letters, or "" when it holds a character no scheme may
// have: "Line:x" gives "line", "/a:b" gives "". A host and port alone, "localhost:80", gives
// "localhost" and so is no web address.
std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string s = url.substr(0, colon);
    for (char& c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool isWeb(const std::string& url) {
    const std::string s = schemeOf(url);
    return s == "http" || s == "https";
}

} // namespace

std::string addressTitle(const std::string& url) {
    const std::string scheme = schemeOf(url);
    if (scheme == "line") return "LINE";
    if (scheme == "http" || scheme == "https") {
        if (const auto origin = engine::originOf(url)) return origin->host;
    }
    return url.empty() ? " " : url;
}

// Only stores: weak_from_this() in build() and load() is empty until a shared_ptr owns the card,
// so open() calls them afterwards.
PageCard::PageCard(engine::Engine& engine, PageCardSetup setup) : engine_(engine), setup_(std::move(setup)) {}

PageCard::~PageCard() { engine_.pageHttp.cancel(fetch_); }

std::shared_ptr<PageCard> PageCard::open(engine::Engine& engine, const std::string& url, PageCardSetup setup) {
    std::shared_ptr<PageCard> card(new PageCard(engine, std::move(setup)));
    card->build();
    card->load(url);
    engine.suspendFor(card->group_);
    return card;
}

void PageCard::build() {
    const double W = engine_.contentWidth(), H = engine_.contentHeight();
    group_ = engine_.display.alertLayer().newGroup();
    group_->name = "pageCard";
    // An opaque page over everything: the game beneath neither shows nor takes a finger.
    engine::RectDef paper;
    paper.width = W;
    paper.height = H;
    paper.fill = kPaper;
    auto back = group_->newRect(paper);
    back->on("tap", swallow);
    back->on("touch", swallow);
    engine::RectDef bar;
    bar.width = W;
    bar.height = kBarHeight;
    bar.fill = kBar;
    group_->newRect(bar);

    std::weak_ptr<PageCard> weak = weak_from_this();
    engine::TextDef label;
    label.text = backLabel;
    label.size = 26;
    label.bold = true;
    const double backWidth = std::max(68.0, engine_.display.measureText(label).width + 40);
    adcards::box(*group_, 24 + backWidth, (kBarHeight - 68) / 2, backLabel, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    // Counted from the end, so this has to follow box() directly: one more object in the group
    // would shift it.
    back_ = group_->child(group_->numChildren() - 2); // the box's plate, under its label

    engine::TextDef t;
    t.text = " ";
    t.size = 34;
    t.bold = true;
    t.color = adcards::ink;
    t.left = 24;
    t.top = kBarHeight + 24;
    t.width = W - 48;
    titleText_ = group_->newText(t);
    engine::TextDef a;
    a.text = " ";
    a.size = 20;
    a.color = adcards::muted;
    a.left = 24;
    address_ = group_->newText(a);
    // Set after address_ is made: the address gets no width to wrap in, the status does.
    a.width = W - 48;
    status_ = group_->newText(a);
    rows_ = group_->newGroup();
}

// Places the texts from the top down by their measured heights, as a title may wrap. With a title
// 40 high the address starts at 110 + 24 + 40 + 10 = 184.
void PageCard::show(const std::string& title, const std::string& status) {
    title_ = title;
    titleText_->setText(title.empty() ? " " : title);
    titleText_->setTopLeft(24, kBarHeight + 24);
    double top = kBarHeight + 24 + titleText_->height() + 10;
    address_->setText(url_.empty() ? " " : url_);
    // An address is one line: a long query is cut, not wrapped over the page.
    adcards::fitLine(*address_, engine_.contentWidth() - 48);
    address_->setTopLeft(24, top);
    top += address_->height() + 8;
    status_->setText(status.empty() ? " " : status);
    status_->setTopLeft(24, top);
    status_->isVisible = !status.empty();
}

void PageCard::load(const std::string& url) {
    if (closed_) return;
    url_ = url;
    // The answer's handler checks only closed_, not which address it was asked for, so the earlier
    // request has to end here or its page would show under the new address.
    engine_.pageHttp.cancel(fetch_);
    fetch_ = 0;
    links_.clear();
    rows_->removeAll();
    // Without a fetchable function nothing is fetched. Only a web page gets the notice; "line:"
    // and the like show their address alone.
    if (!isWeb(url) || !setup_.fetchable || !setup_.fetchable(url)) {
        show(addressTitle(url), isWeb(url) ? "このページはここでは開けません" : "");
        return;
    }
    show(addressTitle(url), "読み込み中…");
    engine::HttpRequest req;
    req.url = url;
    req.timeoutMs = fetchTimeoutMs;
    req.maxBytes = maxPageBytes;
    std::weak_ptr<PageCard> weak = weak_from_this();
    fetch_ = engine_.pageHttp.request(req, [weak](const engine::HttpResponse& res) {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        self->fetch_ = 0;
        if (res.isError || res.status != 200) self->show(addressTitle(self->url_), "ページを読み込めませんでした");
        else self->showPage(res.body);
    });
}

void PageCard::showPage(const std::string& html) {
    const Page page = readPage(html, url_);
    links_ = page.links;
    show(page.title.empty() ? addressTitle(url_) : page.title, links_.empty() ? "リンクはありません" : "");
    const double W = engine_.contentWidth(), H = engine_.contentHeight();
    // y is the middle of a text, so half the height more is its lower edge: an address 20 high
    // with its top at 184 ends at 204, and the rows start at 228.
    double top =
        status_->isVisible ? status_->y + status_->height() / 2 + 16 : address_->y + address_->height() / 2 + 24;
    std::weak_ptr<PageCard> weak = weak_from_this();
    for (const PageLink& link : links_) {
        // Links that don't fit get no row but stay in links_. With H 900 and a first top of 228
        // the last row starts at 804: nine rows.
        if (top + kRowHeight > H - 16) break;
        engine::RoundedRectDef r;
        r.left = 24;
        r.top = top;
        r.width = W - 48;
        r.height = kRowHeight - 10;
        r.radius = 10;
        r.fill = kRow;
        auto row = rows_->newRoundedRect(r);
        row->name = link.url;
        engine::TextDef t;
        t.text = link.text.empty() ? link.url : link.text;
        t.size = 26;
        t.color = kLink;
        auto label = rows_->newText(t);
        adcards::fitLine(*label, W - 88);
        label->setTopLeft(44, top + (kRowHeight - 10 - label->height()) / 2);
        const std::string url = link.url;
        row->on("tap", [weak, url](engine::TouchEvent&) {
            if (auto self = weak.lock()) self->tapped(url);
            return true;
        });
        row->on("touch", swallow);
        top += kRowHeight;
    }
}

void PageCard::tapped(const std::string& url) {
    auto self = shared_from_this(); // the caller may close the card
    // Without a '#', find gives npos and substr the whole address, so "page#top" tapped on "page"
    // counts as the same page.
    const auto samePage = [](const std::string& u) { return u.substr(0, u.find('#')); };
    if (url.find('#') != std::string::npos && samePage(url) == samePage(url_)) return; // a jump inside the page
    if (!isWeb(url) && setup_.onOtherLink && setup_.onOtherLink(url)) return;
    load(url);
}

void PageCard::close() {
    if (closed_) return;
    // Set before the calls below, so a close() from inside onClose returns at once.
    closed_ = true;
    engine_.pageHttp.cancel(fetch_);
    fetch_ = 0;
    engine_.comeBack();
    if (!group_->removed()) group_->removeSelf(); // a card that never went away (closed at once)
    if (setup_.onClose) setup_.onClose();
}

bool PageCard::up() const { return !closed_ && !group_->removed(); }

std::vector<engine::DisplayObjectRef> PageCard::rows() const {
    std::vector<engine::DisplayObjectRef> out;
    // Plates are named by their URL and labels have no name, which tells the two apart.
    for (const auto& c : rows_->children())
        if (!c->name.empty()) out.push_back(c);
    return out;
}

} // namespace platform
