#include "View/adsView.h"

#include "App.h"
#include "Module/sound.h"
#include "Model/adsModel.h"
#include "Model/ticketModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Plugin/ads.h"
#include "Plugin/analytics.h"
#include "engine/Engine.h"

namespace View {

adsView::adsView(App& app) : app_(app) {
    app_.require<Model::adsModel>();
    app_.require<Model::ticketModel>();
    app_.require<Module::sound>();
}

adsView::~adsView() {
    if (auto p = popup_.lock()) p->removeSelf();
}

std::shared_ptr<engine::Group> adsView::show(engine::Group& group, double x, double y) {
    icons_.push_back(std::make_unique<waitIcon>(app_, group, x, y, app_.require<Model::adsModel>(), "adsModel-show",
                                                [this](bool ready) { tapped(ready); }));
    icons_.back()->group()->name = "adBtn";
    return icons_.back()->group();
}

void adsView::tapped(bool ready) {
    if (!ready) {
        app_.engine().showAlert({"", waitMessage, {"OK"}});
    } else if (app_.g.isDeveloped) { // no video, no wait: the icon stays ready
        app_.engine().showAlert({"", bellMessage, {"OK"}});
        app_.require<Model::ticketModel>().addNumber();
        // Reported like the scene's grant for a watch request: this is where developed mode
        // answers the video icon with a bell, so the event is not left to a popup that never opens.
        app_.require<Plugin::analytics>().logEvent("live_rewardedvideo");
    } else if (!popup_.lock()) {
        openPopup();
        app_.require<Plugin::ads>().hide();
    }
}

void adsView::openPopup() {
    auto& e = app_.engine();
    const auto& g = app_.g;
    auto pop = e.stage().newGroup(); // above everything, header and tab bar included
    pop->name = "adsPopup";
    popup_ = pop;
    Module::createBlackFilter(0, 0, g.W, g.H, *pop, engine::Color{0, 0, 0, 210});
    auto picture = app_.require<Module::display>().newImage(*pop, g.ImgDir + "game/adpop.png");
    if (picture) {
        picture->x = g.W / 2;
        picture->y = g.H / 2;
    }
    const double cx = g.W / 2, cy = g.H / 2;
    auto area = [&](const char* name, double centreX, double centreY, double w, double h, const char* eventName) {
        auto r = Module::newHitArea(*pop, centreX - w / 2, centreY - h / 2, w, h);
        r->name = name;
        r->on("tap", [this, eventName](engine::TouchEvent&) {
            closePopup(eventName);
            return true;
        });
    };
    area("close", cx + 245, cy - 160, 90, 90, "adsView-cancel");
    area("watch", cx, cy + 130, 400, 100, "adsView-show");
}

void adsView::closePopup(const char* eventName) {
    auto pop = popup_.lock();
    if (!pop) return;
    auto& s = app_.require<Module::sound>();
    s.play(s.btn);
    pop->removeSelf();
    popup_.reset();
    auto& ads = app_.require<Plugin::ads>();
    // Watch: the video is asked for before the slots come back ("rewardedVideo" never does);
    // close: the slots come back first.
    if (std::string(eventName) == "adsView-show") {
        dispatchEvent(Event(eventName));
        ads.display();
    } else {
        ads.display();
        dispatchEvent(Event(eventName));
    }
}

} // namespace View
