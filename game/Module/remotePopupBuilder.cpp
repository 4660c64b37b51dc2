// The server-driven popup's builder: its image buttons, and the answer's elements built one per
// frame, in order, once their pictures are there (remotePopup's, apart from its requests).
#include "Module/remotePopup.h"

#include "App.h"
#include "engine/Engine.h"
#include "Module/display.h"
#include "Module/library.h"
#include "Module/remotePopupFields.h"
#include "engine/data/Json.h"

#include <algorithm>

namespace Module {

using namespace remotePopupFields;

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
    carrier->addEventListener(
        "tap", std::make_shared<engine::TouchListener>([action = o.action, unpress](engine::TouchEvent&) {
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
        static const char* const atOnce[] = {"text", "rect",   "web",       "action",    "url",
                                             "id",   "avatar", "userimage", "useravatar"};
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
        if (there) {
            if (adsDown) adsDown(); // a group already gone leaves the ads up
        } else {
            popups_.erase(f);
        }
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
        g.newText({.text = text(d, "str"),
                   .left = x,
                   .top = y,
                   .size = num(d, "size", 24),
                   .color = {channel(d, "r", 0), channel(d, "g", 0), channel(d, "b", 0), 255},
                   .font = text(d, "family")});
    } else if (e.type == "rect") {
        auto r = g.newRect(
            {.left = x,
             .top = y,
             .width = num(d, "width", 100),
             .height = num(d, "height", 100),
             .fill = {channel(d, "r", 255), channel(d, "g", 255), channel(d, "b", 255), channel(d, "alpha", 255)}});
        const ojson action = d.contains("releaseAction") ? d["releaseAction"] : ojson();
        auto swallow = std::make_shared<engine::TouchListener>([this, id, action](engine::TouchEvent& ev) {
            if (ev.name == "tap" && action.is_array()) release(id, action);
            return true;
        });
        r->addEventListener("touch", swallow);
        r->addEventListener("tap", swallow);
        if (action == "close") {
            auto top = g.newRect({.left = x,
                                  .top = y,
                                  .width = num(d, "width", 100),
                                  .height = num(d, "height", 100),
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
            // A text compared as a text: comparing a value with one builds a value of it first.
            if (action.is_string() && action.get_ref<const std::string&>() == "close") close(id, true);
            else if (action.is_array()) release(id, action);
        });
    } else if (e.type == "web") {
        // The desktop's web view: a card at its rectangle naming the page.
        const std::string url = text(d, "url");
        if (!allowed(url)) {
            refused.push_back(url);
            return;
        }
        g.newRect({.left = x,
                   .top = y,
                   .width = num(d, "width", app_.g.W),
                   .height = num(d, "height", app_.g.H),
                   .fill = {250, 250, 250, 255},
                   .stroke = {120, 120, 120, 255},
                   .strokeWidth = 2});
        g.newText({.text = url,
                   .left = x + 12,
                   .top = y + 12,
                   .width = num(d, "width", app_.g.W) - 24,
                   .size = 20,
                   .color = {60, 60, 60, 255}});
    } else if (e.type == "action") {
        runAction(id, text(d, "action"), d.contains("params") ? d["params"] : ojson());
    } else if (e.type == "url") {
        formRequest(id, d);
    }
}

} // namespace Module
