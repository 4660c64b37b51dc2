// The client's four screens, their text fields and chips, and the routing of their taps.
#include "Plugin/murmura/murmura.h"

#include "App.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/number.h"
#include "engine/Engine.h"
#include "engine/display/Image.h"
#include "engine/display/Mask.h"

namespace Plugin::murmura {

namespace {

// Both dark screens work out their rows from h, so with 800 the login fields still land at 470 and
// 570 and its buttons at 660.
constexpr double kDefaultBackHeight = 800; // h when a screen's background picture is missing

struct ChipColour {
    int r, g, b;
};
// Picked by the same k % 4 as the column in addChip. A fifth colour would stay unused until that
// index changes too, and with fewer than four the index would run past the end.
constexpr ChipColour kChipColours[] = {{255, 128, 160}, {92, 170, 240}, {120, 200, 120}, {250, 170, 70}};

} // namespace

// Besides making the group, this moves current to the new screen. Several screens can be up at
// once and share button values such as "done" and "cancel"; eventHandler uses current to tell
// which one a tap is meant for, so every screen must be opened through here.
std::shared_ptr<engine::Group> murmura::screen(const std::string& name) {
    auto g = app_.engine().stage().newGroup();
    g->name = name;
    current = name;
    return g;
}

// Returns null when the image cannot be made, so a caller that moves or measures the picture has
// to test the result first. With an empty value the picture gets no tap handler; otherwise a tap
// goes through btnTapListener like that of a hit area. The object's name is the path below
// kImages.
engine::DisplayObjectRef murmura::picture(engine::Group& g, const std::string& name, double cx, double cy,
                                          const std::string& value) {
    auto img = app_.require<Module::display>().newImage(g, std::string(kImages) + name);
    if (!img) return nullptr;
    img->x = cx;
    img->y = cy;
    img->name = name;
    if (!value.empty()) {
        img->on("tap", [this, value](engine::TouchEvent&) {
            btnTapListener(value);
            return true;
        });
    }
    return img;
}

// Takes the centre, while the underlying call takes the top-left corner. A 140 by 100 area centred
// at (W - 70, 50) therefore fills the screen's top right corner exactly, from W - 140 to W and
// from 0 to 100.
void murmura::hitArea(engine::Group& g, double w, double h, double cx, double cy, const std::string& value) {
    auto r = Module::newHitArea(g, cx - w / 2, cy - h / 2, w, h);
    r->name = "hit:" + value;
    r->on("tap", [this, value](engine::TouchEvent&) {
        btnTapListener(value);
        return true;
    });
}

void murmura::popIn(const std::shared_ptr<engine::Group>& g, const std::string& finish) {
    // Grows from a fifth around the screen's centre, overshooting a little.
    const double cx = app_.g.W / 2, cy = app_.g.H / 2;
    g->setAnchor(0, 0);
    g->x = cx * (1 - 0.2);
    g->y = cy * (1 - 0.2);
    g->xScale = g->yScale = 0.2;
    std::weak_ptr<bool> alive = alive_;
    app_.engine().transitions.to(g, {.timeMs = 300,
                                     .x = 0,
                                     .y = 0,
                                     .xScale = 1,
                                     .yScale = 1,
                                     .easing = engine::easing::outBack,
                                     .onComplete = [this, alive, finish] {
                                         if (!alive.expired()) dispatchEvent(Event(finish));
                                     }});
}

void murmura::fadeOut(std::shared_ptr<engine::Group>& slot, const std::string& name, const std::string& finish) {
    if (!slot) return;
    auto g = slot;
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<engine::Group> weak = g;
    auto* field = &slot;
    app_.engine().transitions.to(g, {.timeMs = 200,
                                     .alpha = 0,
                                     .easing = engine::easing::inBack,
                                     .onComplete = [this, alive, weak, field, name, finish] {
                                         if (alive.expired()) return;
                                         auto g = weak.lock();
                                         if (g) g->removeSelf();
                                         // Only when no newer screen of this kind took the slot.
                                         if (*field == g) field->reset();
                                         // A screen opened meanwhile keeps its name.
                                         if (name != "login" && current == name) current.clear();
                                         dispatchEvent(Event(finish));
                                     }});
}

void murmura::showLeaderboard() {
    if (leaderboardGroup) return;
    auto g = leaderboardGroup = screen("leaderboard");
    const double W = app_.g.W, H = app_.g.H;
    Module::createBlackFilter(0, 0, W, H, *g, engine::Color{255, 255, 255, 255});
    engine::ScrollViewDef sv;
    sv.width = W;
    sv.height = H;
    scroll = g->newScrollView(sv);
    contents = scroll->content().newGroup();
    contents->name = "contents";
    contents->y = 280;
    auto header = picture(*g, "ranking/header.jpg", W / 2, 45);
    const double headerBottom = header ? header->contentBounds().yMax : 90;
    engine::RectDef band;
    band.top = headerBottom;
    band.width = W;
    band.height = 126;
    band.fill = {255, 244, 226, 255};
    g->newRect(band)->name = "band";
    picture(*g, "ranking/order.png", W / 2 - 60, headerBottom + 63);
    my_order =
        app_.require<Module::number>().newImage(*g, "0", std::string(kImages) + "ranking/number", W / 2 + 80, 150);
    my_order->group->xScale = my_order->group->yScale = 0.5;
    hitArea(*g, 140, 100, W - 70, 50, "done");
    popIn(g, "murmura-showLeaderboard-finish");
}

void murmura::hideLeaderboard() { fadeOut(leaderboardGroup, "leaderboard", "murmura-hideLeaderboard-finish"); }

void murmura::setContents(const nlohmann::ordered_json& data) {
    if (!leaderboardGroup || !contents) return;
    auto& number = app_.require<Module::number>();
    const double W = app_.g.W;
    const std::string digits = std::string(kImages) + "ranking/number";
    const nlohmann::ordered_json rows = data.is_object() && data.contains("ranking") && data["ranking"].is_array()
                                            ? data["ranking"]
                                            : nlohmann::ordered_json::array();
    constexpr double rowW = 500, rowH = 70;
    // A later answer replaces the rows: drawn over the old ones, two boards would mix.
    contents->removeAll();
    size_t i = 0;
    for (const auto& entry : rows) {
        const double cy = static_cast<double>(i++) * (rowH + 10);
        auto row = contents->newGroup();
        row->name = "row";
        auto area = Module::newHitArea(*row, W / 2 - rowW / 2, cy - rowH / 2, rowW, rowH);
        area->on("tap", [this](engine::TouchEvent&) {
            btnTapListener("");
            return true;
        });
        const auto place =
            entry.is_object() ? entry.value("ranking", nlohmann::ordered_json()) : nlohmann::ordered_json();
        const double p = place.is_number() ? place.get<double>() : 0;
        static const char* medals[] = {"ranking/first.png", "ranking/second.png", "ranking/third.png"};
        // The place starts at x 30 and the name at x 100, of the screen: a name cut to _W - 300
        // then ends well before the score centred at _W - 120.
        constexpr double placeX = 30 + 32;
        if (p == 1 || p == 2 || p == 3) {
            if (auto m = picture(*row, medals[static_cast<int>(p) - 1], placeX, cy)) m->name = "medal";
        } else {
            auto r = number.newImage(*row, place.is_number() ? Module::number::format_org(p, 0) : "0", digits);
            r->group->xScale = r->group->yScale = 0.6;
            r->group->x = placeX;
            r->group->y = cy;
            r->group->name = "place";
        }
        const std::string user = entry.is_object() && entry.contains("username") && entry["username"].is_string()
                                     ? entry["username"].get<std::string>()
                                     : "";
        engine::TextDef name;
        name.text = Module::textTruncate(app_.engine().display, user, "...", W - 300, 28);
        name.size = 28;
        name.color = {60, 40, 30, 255};
        auto label = row->newText(name);
        label->setAnchor(0, 0.5);
        label->x = 100;
        label->y = cy;
        label->name = "name";
        const auto score =
            entry.is_object() ? entry.value("score", nlohmann::ordered_json()) : nlohmann::ordered_json();
        auto s =
            number.newImage(*row, score.is_number() ? Module::number::format_org(score.get<double>(), 0) : "0", digits);
        s->group->xScale = s->group->yScale = 0.5;
        s->group->x = W - 120;
        s->group->y = cy;
        s->group->name = "score";
        picture(*row, "ranking/boarder.png", W / 2, cy + rowH / 2 + 5);
    }
    scroll->setScrollHeight(1.5 * contents->height());
    const auto rank = data.is_object() ? data.value("rank", nlohmann::ordered_json()) : nlohmann::ordered_json();
    my_order->text(rank.is_number() ? rank.get<double>() : 0);
    my_order->group->xScale = my_order->group->yScale = 0.5;
    my_order->group->x = W / 2 + 80;
    my_order->group->y = 150;
}

void murmura::showNoLeaderboard() {
    if (noLeaderboardGroup) return;
    auto g = noLeaderboardGroup = screen("noLeaderboard");
    const double W = app_.g.W, H = app_.g.H;
    Module::createBlackFilter(0, 0, W, H, *g, engine::Color{255, 255, 255, 255});
    auto header = picture(*g, "ranking/header.jpg", W / 2, 45);
    const double headerBottom = header ? header->contentBounds().yMax : 90;
    // The height is known only once the picture exists, so it is made at 0 and then moved until
    // its top meets the header: with the header ending at 90 and a height of 200, y is 190.
    if (auto m = picture(*g, "ranking/unconnect/murmura.png", W / 2, 0)) m->y = headerBottom + m->height() / 2;
    hitArea(*g, 140, 100, W - 70, 50, "done");
    picture(*g, "ranking/unconnect/download.png", W / 2 + 120, 290, "download");
    picture(*g, "ranking/unconnect/footer.png", W / 2, 490);
    picture(*g, "ranking/unconnect/connect.png", W / 2, 690, "connect");
    popIn(g, "murmura-showNoLeaderboard-finish");
}

void murmura::hideNoLeaderboard() { fadeOut(noLeaderboardGroup, "noLeaderboard", "murmura-hideNoLeaderboard-finish"); }

std::shared_ptr<engine::TextField> murmura::field(engine::Group& g, double cx, double cy, double w, bool secure,
                                                  const char* event, const char* value,
                                                  std::optional<std::string>& kept) {
    engine::TextFieldDef def;
    def.width = w;
    def.height = 60;
    def.left = cx - w / 2;
    def.top = cy - def.height / 2;
    def.isSecure = secure;
    // The texts kept from an earlier screen are what "connect" sends: the field shows them.
    def.text = kept.value_or("");
    auto f = engine::TextField::make(app_.engine().textInput, g, def);
    f->group()->name = value;
    std::weak_ptr<engine::TextField> weak = f;
    const std::string name = event, v = value;
    f->onPhase = [this, weak, name, v, &kept](const engine::TextFieldEvent& in) {
        Event e(name, {{"phase", in.phase}});
        if (in.phase == "began" || in.phase == "editing") {
            kept = in.text;
        } else {
            kept = in.text;
            e["value"] = v;
            // Taking the keyboard away ends this field again; that second "ended" is the same.
            if (auto f = weak.lock(); f && f->focused()) app_.engine().textInput.focus(nullptr);
        }
        dispatchEvent(e);
    };
    return f;
}

void murmura::showLogin(std::function<void()> onLogin) {
    if (loginGroup) return;
    if (onLogin) listener = std::move(onLogin);
    auto g = loginGroup = screen("login");
    const double W = app_.g.W, H = app_.g.H;
    Module::createBlackFilter(0, 0, W, H, *g, engine::Color{0, 0, 0, 200});
    auto bg = picture(*g, "connect/bg.png", W / 2, 0);
    const double h = bg ? bg->height() : kDefaultBackHeight;
    if (bg) bg->y = h / 2 + 50;
    picture(*g, "connect/download.png", W / 2 + 135, h / 2 - 100, "download");
    idField = field(*g, W / 2 + 110, h / 2 + 70, 300, false, "murmura-idField-input", "id", idText);
    passwordField =
        field(*g, W / 2 + 110, h / 2 + 170, 300, true, "murmura-passwordField-input", "password", passwordText);
    picture(*g, "connect/connect.png", W / 2 + 130, h / 2 + 260, "connect");
    picture(*g, "connect/cancel.png", W / 2 - 130, h / 2 + 260, "cancel");
    popIn(g, "murmura-showLogin-finish");
}

// The screen behind the login goes too, even when no login is open, because that call stands
// before the test.
void murmura::hideLogin() {
    hideNoLeaderboard();
    if (!loginGroup) return;
    // Ends a focused field while it still exists, so its last text is kept before the fade begins.
    app_.engine().textInput.focus(nullptr);
    fadeOut(loginGroup, "login", "murmura-hideLogin-finish");
}

void murmura::showShare() {
    app_.engine().textInput.focus(nullptr);
    recorded_ = false;
    if (shareGroup) return;
    chips.clear();
    auto g = shareGroup = screen("share");
    const double W = app_.g.W, H = app_.g.H;
    Module::createBlackFilter(0, 0, W, H, *g, engine::Color{0, 0, 0, 200});
    auto bg = picture(*g, "post/bg.png", W / 2, 0);
    const double h = bg ? bg->height() : kDefaultBackHeight;
    if (bg) {
        bg->y = h / 2 + 50;
        bg->on("tap", Module::returnTrue);
    }
    hitArea(*g, 200, 100, 150, 100, "cancel");
    hitArea(*g, 140, 100, W - 110, 100, "post");
    // The post's picture, 140 high, seen only through the frame's mask at the mask's own size.
    auto framed = g->newGroup();
    framed->name = "picture";
    framed->x = 130;
    framed->y = h / 2 - 50;
    engine::ImageDef pic;
    pic.path = picturePath_;
    if (auto p = framed->newImage(pic)) {
        p->xScale = p->yScale = p->height() > 0 ? 140 / p->height() : 1;
        p->x = p->y = 0;
    }
    if (auto mask = engine::Mask::load(
            app_.engine().folders.path(std::string(kImages) + "post/mask.png", engine::Folder::Resource)))
        framed->setMask(mask);
    else say("post/mask.png is missing: the picture is not masked");
    tagField = field(*g, W / 2 + 30, h / 2 - 15, 240, false, "murmura-textField-input", "tag", tagText);
    picture(*g, "post/done.png", W / 2 + 220, h / 2 - 15, "done");
    engine::TextDef d;
    d.text = "0";
    d.size = 65;
    d.bold = true;
    d.color = {60, 40, 30, 255};
    duration = g->newText(d);
    duration->x = 180;
    duration->y = h / 2 + 150;
    duration->name = "duration";
    engine::TextDef unit;
    unit.text = "s";
    unit.size = 40;
    unit.bold = true;
    unit.color = d.color;
    auto u = g->newText(unit);
    u->setAnchor(0, 0.5);
    u->x = duration->x + duration->width() / 2;
    u->y = h / 2 + 155;
    recordBtn = picture(*g, "post/record.png", W / 2 + 60, h / 2 + 140, "record");
    stopBtn = picture(*g, "post/stop.png", W / 2 + 60, h / 2 + 140, "stop");
    if (stopBtn) stopBtn->isVisible = false;
    const auto alias = accountField("alias");
    engine::TextDef handle;
    handle.text =
        "@" + (alias.is_string() && !alias.get<std::string>().empty() ? alias.get<std::string>() : std::string("mrmr"));
    handle.size = 30;
    handle.color = d.color;
    auto hd = g->newText(handle);
    hd->setAnchor(1, 0.5);
    hd->x = W - 50;
    hd->y = h / 2 + 270;
    hd->name = "handle";
    popIn(g, "murmura-showShare-finish");
}

void murmura::hideShare() {
    if (!shareGroup) return;
    // A recording must not outlive its screen: the microphone would stay on with no stop button.
    if (audio.isRecording()) stop();
    app_.engine().textInput.focus(nullptr);
    fadeOut(shareGroup, "share", "murmura-hideShare-finish");
}

// Draws the chip for the last entry of tags_, so the tag must be pushed before the call.
void murmura::addChip() {
    if (!shareGroup || tags_.empty()) return;
    const std::string tag = tags_.back();
    const long k = static_cast<long>(tags_.size()) - 1;
    // Indexed by k % 4, so k = 1, 2, 3, 4 give 0, 140, 280, 420, filling a row from the left.
    static const double columns[] = {420, 0, 140, 280};
    // Four columns 140 apart, centred on the screen: from _W/2 - 30 the fourth would lie
    // beyond the right edge.
    const double x = app_.g.W / 2 - 220 + columns[((k % 4) + 4) % 4];
    // Matches the order of the columns: k = 1 to 4 give row 0 at y 320, k = 5 starts row 1 at y
    // 384, and k = 0 gives row -1 at y 256. Integer division would round that last case to 0.
    const double row = std::floor((k - 1) / 4.0);
    const double y = 320 + 64 * row;
    auto chipGroup = shareGroup->newGroup();
    chipGroup->name = "chip";
    const auto& c = kChipColours[static_cast<size_t>(((k % 4) + 4) % 4)];
    Module::newRectOptions b;
    b.group = chipGroup.get();
    b.str = "";
    b.width = 119;
    b.height = 48;
    b.rounded = 10;
    b.color = Module::btnColor(c.r, c.g, c.b);
    // Lightens each part by 50 and stops at 255, so (255, 128, 160) becomes (255, 178, 210).
    b.pushedColor = Module::btnColor(std::min(255, c.r + 50), std::min(255, c.g + 50), std::min(255, c.b + 50));
    // The group owns the button and the button its action; a shared pointer here would close that
    // ring and keep the chip alive.
    std::weak_ptr<engine::Group> weak = chipGroup;
    b.action = [this, weak, tag](engine::TouchEvent&) {
        // The first entry equal to the chip's tag goes, whichever chip added it.
        for (auto it = tags_.begin(); it != tags_.end(); ++it)
            if (*it == tag) {
                // Erasing invalidates the iterator, so the loop has to stop right after it.
                tags_.erase(it);
                break;
            }
        if (auto g = weak.lock()) g->removeSelf();
        app_.engine().textInput.focus(nullptr);
        return true;
    };
    auto button = app_.require<Module::btn>().newRect(b);
    button->x = x;
    button->y = y;
    engine::TextDef t;
    // Only the label is shortened, to fit the 119 wide plate. The action compares the full tag, as
    // tags_ holds it.
    t.text = Module::textTruncate(app_.engine().display, tag, "...", 118, 20);
    t.size = 20;
    auto label = chipGroup->newText(t);
    label->x = x;
    label->y = y;
    label->name = "tag";
    chips.push_back(chipGroup);
}

// Every platform other than "Android" takes the second branch. An empty setting opens nothing and
// is only reported.
void murmura::openStore() {
    const auto& s = app_.settings();
    std::string url;
    if (app_.g.platform == "Android") {
        const std::string pkg = s.text("murmura_android_package");
        if (!pkg.empty()) url = "https://play.google.com/store/apps/details?id=" + Module::url_encode(pkg);
    } else {
        const std::string id = s.text("murmura_ios_app_id");
        if (!id.empty()) url = "https://apps.apple.com/app/id" + Module::url_encode(id);
    }
    if (url.empty()) {
        say("download: no store id set");
        return;
    }
    app_.engine().native.openURL(url);
}

void murmura::btnTapListener(const std::string& value) {
    Event e("murmura-btn-tap");
    if (!value.empty()) e["value"] = value;
    dispatchEvent(e);
}

void murmura::eventHandler(Event& e) {
    if (e.name == "murmura-btn-tap") {
        const std::string v = e.has("value") && e["value"].is_string() ? e["value"].get<std::string>() : "";
        if (v == "done" && current == "leaderboard") hideLeaderboard();
        else if (v == "done" && current == "share") {
            if (tagText) tags_.push_back(*tagText);
            addChip();
        } else if (v == "done" && current == "noLeaderboard") hideNoLeaderboard();
        else if (v == "cancel" && current == "login") hideLogin();
        else if (v == "cancel" && current == "share") hideShare();
        else if (v == "download") openStore();
        else if (v == "connect" && current == "login") login();
        else if (v == "connect" && current == "noLeaderboard") showLogin([this] { rankingRequest(); });
        else if (v == "record") record();
        else if (v == "stop") stop();
        else if (v == "post") share();
    } else if (e.name == "murmura-login-finish") {
        const int res = e.has("res") && e["res"].is_number() ? e["res"].get<int>() : -3;
        if (res == 0) {
            set({{"id", e["id"]},
                 {"token", e["token"]},
                 {"alias", idText ? nlohmann::ordered_json(*idText) : nullptr}});
            save();
            hideLogin();
            toast("ログインしました");
            // Kept: a later login runs it again unless showLogin was given another one.
            if (auto next = listener) next();
        } else if (res == -1) {
            toast("IDがありません");
        } else if (res == -2) {
            toast("パスワードがありません");
        } else {
            toast("ログインに失敗しました");
        }
    } else if (e.name == "murmura-getRanking-finish") {
        showLeaderboard();
        setContents(e.has("data") ? e["data"] : nlohmann::ordered_json());
    }
}

} // namespace Plugin::murmura
