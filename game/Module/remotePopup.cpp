#include "Module/remotePopup.h"

#include "App.h"
#include "Controller/ads.h"
#include "Module/display.h"
#include "Module/library.h"
#include "Module/lua.h"
#include "Plugin/murmura/class_MultipartFormDataBinary.h"
#include "engine/Engine.h"
#include "engine/data/Json.h"

#include <algorithm>
#include <cctype>

namespace Module {

namespace {

using ojson = nlohmann::ordered_json;

double num(const ojson& def, const char* key, double fallback) {
    auto it = def.find(key);
    return it != def.end() && it->is_number() ? it->get<double>() : fallback;
}
std::string text(const ojson& def, const char* key, const std::string& fallback = "") {
    auto it = def.find(key);
    return it != def.end() && it->is_string() ? it->get<std::string>() : fallback;
}
uint8_t channel(const ojson& def, const char* key, double fallback) {
    return static_cast<uint8_t>(std::clamp(num(def, key, fallback), 0.0, 255.0));
}

// The ready body and headers that networkRequest2 sends.
ojson requestParams(Plugin::murmura::class_MultipartFormDataBinary& form) {
    ojson params = {{"body", form.getBody()}, {"headers", ojson::object()}};
    for (const auto& [name, value] : form.getHeaders()) params["headers"][name] = value;
    return params;
}

} // namespace

namespace {

// "" for a name of neither kind.
std::string imagePath(const std::string& path) {
    if (path.rfind("local://", 0) == 0 || display::isRemote(path)) return path;
    return "";
}

} // namespace

engine::DisplayObjectRef createObject(App& app, const createObjectOptions& o) {
    if (!o.group || o.group->removed()) return nullptr;
    newImageOptions io;
    io.image = o.image;
    io.dir = o.dir;
    io.group = o.group;
    io.x = o.x;
    io.y = o.y;
    auto picture = app.require<display>().newImage(io);
    if (!picture) return nullptr;
    auto shownPushed = std::make_shared<engine::DisplayObjectRef>();
    auto pressTimer = std::make_shared<engine::TimerId>(0);
    auto unpress = [&app, shownPushed, pressTimer] {
        app.engine().timers.cancel(*pressTimer);
        if (*shownPushed) (*shownPushed)->removeSelf();
        shownPushed->reset();
    };
    auto touch = o.touch;
    if (!touch) {
        touch = std::make_shared<engine::TouchListener>(
            [&app, o, shownPushed, pressTimer, unpress, wp = std::weak_ptr(picture)](engine::TouchEvent& ev) {
                unpress();
                auto pic = wp.lock();
                engine::Group* grp = pic ? pic->parent() : nullptr;
                if (ev.phase != engine::TouchPhase::Began || o.pushed.empty() || !grp || grp->removed()) return false;
                newImageOptions po;
                po.image = o.pushed;
                po.dir = o.pushedDir;
                po.group = grp;
                auto over = app.require<display>().newImage(po);
                if (!over) return false;
                over->x = pic->x;
                over->y = pic->y;
                *shownPushed = over;
                *pressTimer = app.engine().timers.after(o.pushedMs, [unpress](engine::TimerEvent&) { unpress(); });
                return false; // the touch goes on beneath
            });
    }
    engine::DisplayObjectRef carrier = picture;
    if (o.hitArea) {
        carrier = o.group->newRect({.width = o.hitArea->first, .height = o.hitArea->second, .fill = {0, 0, 0, 0}});
        carrier->isVisible = false;
        carrier->isHitTestable = true;
        carrier->x = picture->x;
        carrier->y = picture->y;
    }
    carrier->addEventListener("touch", touch);
    carrier->addEventListener("tap", std::make_shared<engine::TouchListener>([action = o.action, unpress](engine::TouchEvent&) {
        unpress();
        if (action) action();
        return false;
    }));
    return picture;
}

engine::DisplayObjectRef prePrepareResource3(App& app, const std::string& normal, const std::string& pushed, double x,
                                             double y, engine::Group* group, std::function<void()> action) {
    createObjectOptions o;
    o.image = imagePath(normal);
    o.pushed = pushed.empty() ? "" : imagePath(pushed);
    if (o.image.empty() || (!pushed.empty() && o.pushed.empty())) return nullptr; // no button at all
    o.x = x;
    o.y = y;
    o.group = group;
    o.action = std::move(action);
    return createObject(app, o);
}

remotePopup::remotePopup(App& app) : app_(app) {
    app_.require<network>().showRemotePopup = [this](const std::string& url) { showRemotePopup(url); };
}

remotePopup::~remotePopup() {
    *alive_ = false;
    if (app_.loaded<network>()) app_.require<network>().showRemotePopup = nullptr;
    for (auto& [id, t] : transfers_) {
        app_.engine().http.cancel(t->attempt);
        app_.engine().timers.cancel(t->timeout);
        app_.engine().timers.cancel(t->retry);
    }
    while (!popups_.empty()) drop(popups_.begin()->first);
}

bool remotePopup::allowed(const std::string& url) const { return app_.require<network>().allowedUrl(url); }

void remotePopup::showRemotePopup(const std::string& url) {
    const auto& profile = app_.g.userInfoData;
    if (!profile.is_object() || !profile.contains("uid") || !profile.contains("token") || profile["uid"].is_null() ||
        profile["token"].is_null())
        return;
    Plugin::murmura::class_MultipartFormDataBinary form;
    form.addField("token", lua::tostring(profile["token"]));
    form.addField("uid", lua::tostring(profile["uid"]));
    form.addField("width", app_.g.W);
    form.addField("height", app_.g.H);
    form.addField("platform", app_.g.platform);
    ojson params = requestParams(form);
    if (app_.settings().has("userAgent")) params["headers"]["User-Agent"] = app_.settings().text("userAgent");
    networkRequest2(url, "POST", [this](const NetworkEvent& e) { ResourceManeger(e.response); }, params);
}

bool remotePopup::networkRequest2(const std::string& url, const std::string& method, NetworkListener listener,
                                  const ojson& params, const std::string&) {
    if (!listener) throw std::logic_error("Error: Not found Listener ");
    if (!allowed(url)) {
        refused.push_back(url);
        app_.print({"remote popup: a URL off the allowed hosts, not asked"});
        return false;
    }
    // One record per URL, reset at every call.
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it)
        if (it->second->url == url) {
            app_.engine().http.cancel(it->second->attempt);
            app_.engine().timers.cancel(it->second->timeout);
            app_.engine().timers.cancel(it->second->retry);
            transfers_.erase(it);
            break;
        }
    auto t = std::make_unique<Transfer>();
    t->url = url;
    t->method = method;
    t->listener = std::move(listener);
    t->request.method = method;
    t->request.url = url;
    if (params.is_object()) {
        if (auto b = params.find("body"); b != params.end() && b->is_string()) t->request.body = b->get<std::string>();
        if (auto h = params.find("headers"); h != params.end() && h->is_object())
            for (const auto& [name, value] : h->items())
                if (value.is_string()) t->request.headers.emplace_back(name, value.get<std::string>());
    }
    const uint64_t id = next_++;
    transfers_[id] = std::move(t);
    send(id);
    return true;
}

void remotePopup::send(uint64_t id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    t.retry = 0;
    auto alive = alive_;
    t.attempt = app_.engine().http.request(t.request, [this, id, alive](const engine::HttpResponse& r) {
        if (*alive) answered(id, r);
    });
    t.timeout = app_.engine().timers.after(network::kAttemptTimeoutMs, [this, id](engine::TimerEvent&) {
        auto f = transfers_.find(id);
        if (f == transfers_.end()) return;
        f->second->timeout = 0;
        app_.engine().http.cancel(f->second->attempt); // counts as an attempt without an answer
        engine::HttpResponse none;
        answered(id, none);
    });
}

void remotePopup::answered(uint64_t id, const engine::HttpResponse& r) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer& t = *it->second;
    app_.engine().timers.cancel(t.timeout);
    t.timeout = 0;
    t.attempt = 0;
    if (r.status == 200 && !r.isError) {
        auto listener = std::move(t.listener);
        NetworkEvent e;
        e.response = r.body;
        e.url = t.url;
        transfers_.erase(it);
        listener(e);
        app_.require<network>().applyReplyKeys(r.body);
        return;
    }
    if (r.status < 0) {
        if (++t.count1 >= network::kNoAnswerLimit) transfers_.erase(it); // silent
        else retryAfter(id, network::kNoAnswerRetryMs);
    } else {
        if (++t.count2 >= network::kErrorLimit) transfers_.erase(it);
        else retryAfter(id, network::kErrorRetryMs);
    }
}

void remotePopup::retryAfter(uint64_t id, double ms) {
    transfers_[id]->retry = app_.engine().timers.after(ms, [this, id](engine::TimerEvent&) { send(id); });
}

std::shared_ptr<engine::Group> remotePopup::ResourceManeger(const std::string& answer, std::function<void()> onShown) {
    const auto list = engine::parseJson(answer);
    if (list.is_discarded() || !list.is_array() || list.empty()) return nullptr;
    const uint64_t id = next_++;
    auto p = std::make_unique<Popup>();
    p->id = id;
    p->onShown = std::move(onShown);
    p->group = app_.engine().stage().newGroup();
    p->group->isVisible = false;
    p->group->alpha = 0;
    for (const auto& def : list) {
        Element e;
        e.def = def.is_object() ? def : ojson::object();
        e.type = text(e.def, "type");
        p->elements.push_back(std::move(e));
    }
    Popup& popup = *p;
    popups_[id] = std::move(p);
    auto alive = alive_;
    for (size_t i = 0; i < popup.elements.size(); ++i) {
        Element& e = popup.elements[i];
        static const char* const atOnce[] = {"text", "rect", "web", "action", "url", "id", "avatar", "userimage", "useravatar"};
        if (std::find(std::begin(atOnce), std::end(atOnce), e.type) != std::end(atOnce)) {
            e.ready = true;
            if (e.type == "avatar") app_.require<library>().cleanDirectory("avatar");
            continue;
        }
        std::vector<std::string> pictures;
        if (e.type == "image") pictures = {text(e.def, "normalImage"), text(e.def, "pushedImage")};
        else if (e.type == "player") pictures = {text(e.def, "playImage"), text(e.def, "stopImage")};
        else continue; // a type we don't know is never ready
        for (const auto& pic : pictures)
            if (display::isRemote(pic)) ++e.waiting;
        e.ready = e.waiting == 0;
        for (const auto& pic : pictures) {
            if (!display::isRemote(pic)) continue;
            app_.require<display>().checkDownload(pic, [this, alive, id, i, pic] {
                if (!*alive) return;
                auto f = popups_.find(id);
                if (f == popups_.end()) return;
                Element& el = f->second->elements[i];
                if (!app_.require<display>().cached(pic)) el.failed = true;
                else if (--el.waiting == 0 && !el.failed) el.ready = true;
            });
        }
    }
    popup.frame = std::make_shared<std::function<void(const engine::FrameEvent&)>>(
        [this, id](const engine::FrameEvent&) { step(id); });
    app_.engine().runtime.addEnterFrame(popup.frame);
    const double limit = app_.settings().number("remote_popup_timeout_ms", kDefaultTimeoutMs);
    popup.giveUp = app_.engine().timers.after(limit > 0 ? limit : kDefaultTimeoutMs, [this, id](engine::TimerEvent&) {
        auto f = popups_.find(id);
        if (f == popups_.end() || f->second->shown) return;
        f->second->giveUp = 0;
        app_.print({"remote popup: never became ready, removed"});
        drop(id);
    });
    return popup.group;
}

void remotePopup::step(uint64_t id) {
    auto f = popups_.find(id);
    if (f == popups_.end()) return;
    Popup& p = *f->second;
    if (p.cursor >= p.elements.size()) {
        app_.engine().runtime.removeEnterFrame(p.frame);
        app_.engine().timers.cancel(p.giveUp);
        p.giveUp = 0;
        p.shown = true;
        const bool there = p.group && !p.group->removed();
        if (there) {
            p.group->isVisible = true;
            app_.engine().transitions.to(p.group, {.timeMs = kFadeMs, .alpha = 1.0});
        }
        if (p.onShown) p.onShown();
        if (there) app_.require<Controller::ads>().remove(); // a group already gone leaves the ads up
        else popups_.erase(f);
        return;
    }
    Element& e = p.elements[p.cursor];
    if (!e.ready || e.built) return;
    e.built = true;
    ++p.cursor;
    if (p.group && !p.group->removed()) build(p, e);
}

void remotePopup::build(Popup& p, Element& e) {
    const ojson& d = e.def;
    const uint64_t id = p.id;
    engine::Group& g = *p.group;
    const double x = num(d, "x", 0), y = num(d, "y", 0);
    if (e.type == "text") {
        g.newText({.text = text(d, "str"), .left = x, .top = y, .size = num(d, "size", 24),
                   .color = {channel(d, "r", 0), channel(d, "g", 0), channel(d, "b", 0), 255},
                   .font = text(d, "family")});
    } else if (e.type == "rect") {
        auto r = g.newRect({.left = x, .top = y, .width = num(d, "width", 100), .height = num(d, "height", 100),
                            .fill = {channel(d, "r", 255), channel(d, "g", 255), channel(d, "b", 255), channel(d, "alpha", 255)}});
        const ojson action = d.contains("releaseAction") ? d["releaseAction"] : ojson();
        auto swallow = std::make_shared<engine::TouchListener>([this, id, action](engine::TouchEvent& ev) {
            if (ev.name == "tap" && action.is_array()) release(id, action);
            return true;
        });
        r->addEventListener("touch", swallow);
        r->addEventListener("tap", swallow);
        if (action == "close") {
            auto top = g.newRect({.left = x, .top = y, .width = num(d, "width", 100), .height = num(d, "height", 100),
                                  .fill = {0, 0, 0, 0}});
            top->isHitTestable = true;
            top->addEventListener("tap", std::make_shared<engine::TouchListener>([this, id](engine::TouchEvent&) {
                close(id, true);
                return true;
            }));
        }
    } else if (e.type == "image") {
        const ojson action = d.contains("releaseAction") ? d["releaseAction"] : ojson();
        prePrepareResource3(app_, text(d, "normalImage"), text(d, "pushedImage"), x, y, &g, [this, id, action] {
            if (action == "close") close(id, true);
            else if (action.is_array()) release(id, action);
        });
    } else if (e.type == "web") {
        // The desktop's web view: a card at its rectangle naming the page.
        const std::string url = text(d, "url");
        if (!allowed(url)) {
            refused.push_back(url);
            return;
        }
        g.newRect({.left = x, .top = y, .width = num(d, "width", app_.g.W), .height = num(d, "height", app_.g.H),
                   .fill = {250, 250, 250, 255}, .stroke = {120, 120, 120, 255}, .strokeWidth = 2});
        g.newText({.text = url, .left = x + 12, .top = y + 12, .width = num(d, "width", app_.g.W) - 24, .size = 20,
                   .color = {60, 60, 60, 255}});
    } else if (e.type == "action") {
        runAction(id, text(d, "action"), d.contains("params") ? d["params"] : ojson());
    } else if (e.type == "url") {
        formRequest(id, d);
    }
}

void remotePopup::release(uint64_t id, const ojson& actions) {
    for (const auto& a : actions)
        if (a.is_object()) runAction(id, text(a, "action"), a.contains("parameter") ? a["parameter"] : ojson());
}

void remotePopup::runAction(uint64_t id, const std::string& name, const ojson& params) {
    if (name == "openScheme") {
        const std::string url = params.is_object() ? text(params, "url") : "";
        // Only http and https leave the game: no file:, javascript:, data: or our own scheme.
        std::string scheme, authority;
        if (!splitUrl(url, scheme, authority) || (scheme != "http" && scheme != "https")) {
            refused.push_back(url);
            return;
        }
        app_.engine().native.openURL(url);
    } else if (name == "closeAll" || name == "closeGroup") {
        auto f = popups_.find(id);
        if (f != popups_.end() && f->second->group) f->second->group->removeSelf();
    }
    // "closeWeb" (the desktop web card goes with the group), "returnTrue" and the rest: nothing.
}

void remotePopup::formRequest(uint64_t id, const ojson& d) {
    std::string method = text(d, "method", "POST");
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string url = text(d, "url");
    if (method != "POST" && method != "GET") {
        refused.push_back(url);
        return;
    }
    Plugin::murmura::class_MultipartFormDataBinary form;
    if (auto ps = d.find("params"); ps != d.end() && ps->is_array())
        for (const auto& kv : *ps)
            if (kv.is_object() && kv.contains("key") && kv.contains("value"))
                form.addField(lua::tostring(kv["key"]), lua::tostring(kv["value"]));
    const auto& profile = app_.g.userInfoData;
    if (profile.is_object()) {
        if (profile.contains("token") && !profile["token"].is_null()) form.addField("token", lua::tostring(profile["token"]));
        if (profile.contains("uid") && !profile["uid"].is_null()) form.addField("uid", lua::tostring(profile["uid"]));
    }
    const ojson params = requestParams(form);
    const bool closes = text(d, "endAction") == "close";
    networkRequest2(url, method, [this, id, closes](const NetworkEvent&) {
        if (closes) close(id, true);
    }, params);
}

void remotePopup::close(uint64_t id, bool bringAdsBack) {
    auto f = popups_.find(id);
    if (f == popups_.end()) return;
    drop(id);
    if (bringAdsBack) app_.require<Controller::ads>().live();
}

void remotePopup::drop(uint64_t id) {
    auto f = popups_.find(id);
    if (f == popups_.end()) return;
    Popup& p = *f->second;
    app_.engine().runtime.removeEnterFrame(p.frame);
    app_.engine().timers.cancel(p.giveUp);
    if (p.group) {
        app_.engine().transitions.cancel(p.group.get());
        p.group->removeSelf();
    }
    popups_.erase(f);
}

} // namespace Module
