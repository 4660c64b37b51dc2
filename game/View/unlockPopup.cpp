// The play field's unlock popup: a newly unlocked cat, offered for sharing (gameView's, apart
// from the field's layers and controls).
#include "View/gameView.h"

#include "App.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/lua.h"
#include "Plugin/ads.h"

namespace View {

// --- the unlock popup -----------------------------------------------------------------------

void gameView::charaOpen(const nlohmann::ordered_json& chara) {
    auto& e = app_.engine();
    const auto& g = app_.g;
    app_.require<Plugin::ads>().hide();
    auto pop = e.stage().newGroup(); // above everything, header and tab bar included
    pop->name = "charaOpen";
    pop->alpha = 0;
    popup_ = pop;
    Module::createBlackFilter(0, 0, g.W, g.H, *pop);
    auto picture = image(*pop, "game/open.png", 0, 0);
    const double cx = picture ? picture->x : g.W / 2;
    const double cy = picture ? picture->y : g.H / 2;

    const int id = chara.contains("id") ? static_cast<int>(lua::tonumber(chara["id"]).value_or(0)) : 0;
    if (chara.contains("icon") && chara["icon"].is_string()) {
        if (auto icon = display_.newImage(*pop, chara["icon"].get<std::string>())) {
            icon->xScale = icon->yScale = 0.7;
            icon->x = cx;
            icon->y = cy - 68; // the picture's frame for the icon, a little above its centre
        }
    }
    engine::TextDef name;
    name.text = chara.contains("name") ? lua::tostring(chara["name"]) : "";
    name.size = 38;
    name.bold = true;
    name.color = {138, 74, 42, 255};
    auto label = pop->newText(name);
    label->x = cx;
    label->y = cy - 304; // on the name's plate near the top

    // One close per popup: a second tap while it fades must not share or bring the ads back twice.
    auto closing = std::make_shared<bool>(false);
    engine::Handle<engine::Group> handle = pop;
    auto close = [this, handle, closing] {
        if (*closing) return;
        *closing = true;
        auto p = handle.lock();
        if (!p) return;
        app_.engine().transitions.cancel(p.get());
        app_.engine().transitions.to(p, {.timeMs = unlockFadeOutMs, .alpha = 0, .onComplete = [this, handle] {
                                             removeHandle(handle);
                                             app_.require<Plugin::ads>().display();
                                         }});
    };
    auto area = [&](const char* areaName, double left, double top, double w, double h) {
        auto r = hitArea(*pop, left, top, w, h);
        r->name = areaName;
        return r;
    };
    area("close", cx - 150, cy + 440 - 50, 300, 100)->on("tap", [close](engine::TouchEvent&) {
        close();
        return true;
    });
    for (const char* shareType : {"line", "twitter"}) {
        const double left = std::string(shareType) == "line" ? 80 : 330;
        area(shareType, left, cy + 280, 230, 80)->on("tap", [this, close, closing, id, shareType](engine::TouchEvent&) {
            if (!*closing) share(id, shareType);
            close();
            return true;
        });
    }
    e.transitions.to(pop, {.timeMs = unlockFadeInMs, .delayMs = unlockDelayMs, .alpha = 1});
}

void gameView::share(int charaId, const std::string& shareType) {
    dispatchEvent(Event("game-charaShare", {{"charaId", charaId}, {"shareType", shareType}}));
}

} // namespace View
