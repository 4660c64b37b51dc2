/*
 * Builds the share icon and a share popup, and reports both to the outside as a "share" event. The
 * icon's wait is handled by waitIcon, which calls back with ready or not; a ready tap sends a bare
 * "share", an early one shows an alert. The popup's areas close it first and then call the share
 * plugin, whose completion comes back as "share" with the action, if there is one. The icons are
 * owned here, while the popup is only held by a handle that must be locked before use.
 */
#include "View/shareView.h"

#include "App.h"
#include "engine/Engine.h"
#include "Module/sound.h"
#include "Model/shareModel.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Plugin/share.h"

namespace View {

shareView::shareView(App& app) : app_(app) {
    app_.require<Model::shareModel>();
    app_.require<Module::sound>();
}

std::shared_ptr<engine::Group> shareView::newIcon(engine::Group& group, double x, double y) {
    // Icons are added and never taken out, and icon() answers with the newest. The callback keeps
    // a bare this, so the icons must not outlive this view.
    icons_.push_back(std::make_unique<waitIcon>(app_, group, x, y, app_.require<Model::shareModel>(), "shareModel-show",
                                                [this](bool ready) {
                                                    if (ready) dispatchEvent(Event("share"));
                                                    else app_.engine().showAlert({"", waitMessage, {"OK"}});
                                                }));
    icons_.back()->group()->name = "shareBtn";
    return icons_.back()->group();
}

std::shared_ptr<engine::Group> shareView::newMainPopup() {
    // Closing first keeps two popups from lying on the stage together.
    closeMainPopup();
    auto& e = app_.engine();
    const auto& g = app_.g;
    auto pop = e.stage().newGroup();
    pop->name = "sharePopup";
    mainPopup_ = pop;
    // The veil only darkens: it has no listener, so taps go on to what lies beneath.
    pop->newRect({.left = 0, .top = 0, .width = g.W, .height = g.H, .fill = {0, 0, 0, mainPopupVeilAlpha}});
    // Centres the panel: a screen width of 640 would give left = (640 - 580) / 2 = 30.
    const double left = (g.W - mainPopupWidth) / 2, top = (g.H - mainPopupHeight) / 2;
    engine::RoundedRectDef panel;
    panel.left = left;
    panel.top = top;
    panel.width = mainPopupWidth;
    panel.height = mainPopupHeight;
    panel.radius = 24;
    panel.fill = {255, 250, 240, 255};
    panel.stroke = {90, 60, 30, 255};
    panel.strokeWidth = 4;
    pop->newRoundedRect(panel);
    engine::TextDef text;
    text.text = mainPopupText;
    text.left = left;
    text.top = top + 50;
    text.width = mainPopupWidth;
    text.size = 30;
    text.bold = true;
    text.color = {90, 60, 30, 255};
    text.align = engine::TextAlign::Center;
    pop->newText(text);
    const double cx = g.W / 2, pictureY = top + 250; // the picture's centre
    if (auto picture = app_.require<Module::display>().newImage(*pop, g.ImgDir + "share/share.png")) {
        picture->x = cx;
        picture->y = pictureY;
    }
    // Takes a centre and turns it into the top-left that newHitArea wants: a 110 x 150 area
    // centred at 415, 200 starts at 360, 125.
    auto area = [&](const char* name, double centreX, double centreY, double w, double h, std::function<void()> fn) {
        auto r = Module::newHitArea(*pop, centreX - w / 2, centreY - h / 2, w, h);
        r->name = name;
        r->on("tap", [fn = std::move(fn)](engine::TouchEvent&) {
            fn();
            return true;
        });
    };
    // The tap areas copy this lambda, since the local one is gone when newMainPopup() returns.
    auto shareTo = [this](bool line) {
        closeMainPopup();
        Plugin::share_option option;
        option.message = mainPopupMessage;
        option.url = mainPopupUrl;
        option.listener = [this](Event& done) {
            Event e("share");
            // The action is copied only when present. The icon's own "share" has none, so a
            // listener can tell the two apart by it.
            if (done.has("action")) e["action"] = done.at("action");
            dispatchEvent(e);
        };
        auto& share = app_.require<Plugin::share>();
        if (line) share.line(option);
        else share.twitter(option);
    };
    // Over the picture: the bird on the left, LINE's balloon on the right.
    area("twitter", cx - 95, pictureY, 110, 150, [shareTo] { shareTo(false); });
    area("line", cx + 95, pictureY, 110, 150, [shareTo] { shareTo(true); });
    const double closeX = left + mainPopupWidth - 30, closeY = top + 30;
    if (auto icon = app_.require<Module::display>().newImage(*pop, g.ImgDir + "icons/close_icon.png")) {
        icon->x = closeX;
        icon->y = closeY;
    }
    // The 90-unit area is centred 30 inside the panel's corner, so it reaches 15 past the top and
    // right edges and is easier to hit.
    area("close", closeX, closeY, 90, 90, [this] { closeMainPopup(); });
    return pop;
}

void shareView::closeMainPopup() {
    // The lock comes back empty if there is no popup or it has already gone, so this can be called
    // at any time.
    if (auto p = mainPopup_.lock()) p->removeSelf();
    mainPopup_.reset();
}

} // namespace View
