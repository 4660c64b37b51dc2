#include "Controller/review.h"

#include "App.h"
#include "Module/sound.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "Module/textutil.h"
#include "Plugin/ads.h"

#include "engine/Engine.h"
#include "engine/transition/Easing.h"

namespace Controller {

review::review(App& app) : app_(app) {
    app_.require<Module::display>();
    app_.require<Module::btn>();
    app_.require<Module::sound>();
    app_.require<Plugin::ads>();
}

review::~review() {
    if (open_) takeDown(open_);
}

std::string review::pictureUrl() const {
    // No server, no picture: a bare path would name a resource file instead.
    if (app_.g.urlBase.empty()) return "";
    return Module::joinUrl(app_.g.urlBase, picturePath);
}

void review::prepare(std::function<void()> done) {
    const std::string url = pictureUrl();
    if (!url.empty()) {
        // Made only to be downloaded: nothing of it shows when the download completes.
        if (auto placeholder = app_.require<Module::display>().newImage(url)) placeholder->removeSelf();
    }
    prepared_ = true;
    if (done) done();
}

void review::show() {
    if (open_) return;
    if (!prepared_) prepare();
    if (app_.g.isDeveloped) return;

    auto p = std::make_shared<prompt>();
    open_ = p;
    build(*p);
    std::weak_ptr<prompt> weak = p;
    auto& tr = app_.engine().transitions;
    p->zoom->xScale = startScale;
    p->zoom->yScale = startScale;
    tr.to(
        p->zoom,
        {.timeMs = openMs, .xScale = 1.0, .yScale = 1.0, .easing = engine::easing::outBack, .onComplete = [this, weak] {
             // Only the prompt that opened reports it, and only while it is still up.
             auto self = weak.lock();
             if (self && self == open_ && !self->closing) dispatchEvent(Event("review-show"));
         }});
    p->veil->alpha = 0;
    tr.to(p->veil, {.timeMs = openMs, .alpha = 1.0});
    app_.require<Plugin::ads>().hide();
}

void review::build(prompt& p) {
    const auto& g = app_.g;
    auto layers = Module::newModal(app_.engine().stage(), "reviewPrompt", g.W, g.H, engine::Color{0, 0, 0, veilAlpha},
                                   "zoom", g.W / 2, g.H / 2);
    p.group = layers.group;
    p.veil = layers.veil;
    p.zoom = layers.card;

    // A picture not in the cache yet has no size: the buttons then sit near the centre.
    double h = 0;
    const std::string url = pictureUrl();
    if (!url.empty()) {
        Module::newImageOptions io;
        io.image = url;
        io.group = p.zoom.get();
        p.picture = app_.require<Module::display>().newImage(io);
    }
    if (p.picture) {
        p.picture->name = "picture";
        if (!dynamic_cast<engine::Group*>(p.picture.get())) h = p.picture->height();
        p.picture->x = 0; // centred on the screen, placeholder or picture
        p.picture->y = 0;
    }

    Module::newPushImageOptions close;
    close.image = g.ImgDir + "ads/close.png";
    close.group = p.zoom.get();
    close.x = g.W / 2 - 80; // 80 from the screen's right edge
    close.y = -h / 2 - 80;  // 80 above the picture's top edge
    close.action = [this] { tapEventListener("close"); };
    p.closeButton = app_.require<Module::btn>().newPushImage(close);
    p.closeButton->name = "closeButton";

    const double areaW = g.W - 100, areaH = 120;
    p.reviewArea = Module::newHitArea(*p.zoom, -areaW / 2, h / 2 - 110 - areaH / 2, areaW, areaH);
    p.reviewArea->name = "reviewArea";
    p.reviewArea->on("tap", [this](engine::TouchEvent&) { return tapEventListener("review"); });
}

bool review::remove() {
    if (!open_) return true;
    auto p = open_;
    p->closing = true;
    std::weak_ptr<prompt> weak = p;
    app_.engine().transitions.to(
        p->group, {.timeMs = closeMs, .alpha = 0.0, .easing = engine::easing::inBack, .onComplete = [this, weak] {
                       if (auto self = weak.lock()) takeDown(self);
                   }});
    app_.require<Plugin::ads>().display();
    dispatchEvent(Event("review-remove"));
    return true;
}

void review::takeDown(const std::shared_ptr<prompt>& p) {
    // Safe twice: a second fade's end finds the prompt already gone.
    if (!p->removed && p->group) p->group->removeSelf();
    p->removed = true;
    if (open_ == p) open_.reset(); // never a newer prompt's place
}

bool review::tapEventListener(const std::string& value) {
    auto& s = app_.require<Module::sound>();
    s.play(s.btn);
    dispatchEvent(Event("review-tapEventListener", {{"value", value}}));
    return true;
}

} // namespace Controller
