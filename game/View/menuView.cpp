// The tab bar, bottom to top: the strip, four invisible tab areas, the selected pictures (which
// let a tap through to the area beneath), the visitor mark.
#include "View/menuView.h"

#include "App.h"
#include "View/ads.h"
#include "Module/sound.h"
#include "Model/enemyModel.h"
#include "Module/btn.h"
#include "Module/display.h"
#include "Module/displayutil.h"
#include "engine/Engine.h"

namespace View {

namespace {

// Index i here belongs to tabs[i], so "game" gets homeSelected and "store" gets shopSelected.
// Reorder both lists together, or a tap lights the wrong picture.
constexpr const char* kSelectedPictures[4] = {"menu/homeSelected.png", "menu/levelSelected.png",
                                              "menu/shopSelected.png", "menu/statusSelected.png"};
// The visitor mark rides on the home tab's top edge, off the bar's left part.
constexpr double kMarkLeft = 92, kMarkTop = -34;

} // namespace

// The listener is only made here. It joins the visitor model at the end of create(), once the mark
// it switches has been built.
menuView::menuView(App& app) : app_(app) {
    app_.require<Module::btn>();
    app_.require<Module::display>();
    app_.require<Module::sound>();
    app_.require<View::ads>();
    app_.require<Model::enemyModel>();
    enemyListener_ = makeListener([this](Event& e) { onEnemy(e); });
}

// The listener's lambda holds a bare this, so it has to leave the model before the object is gone.
menuView::~menuView() { app_.require<Model::enemyModel>().removeEventListener(enemyListener_); }

std::shared_ptr<engine::Group> menuView::create() {
    // A second call stops here, which keeps the tabs from being built twice and the listener from
    // being added twice.
    if (group_) return group_;
    const auto& g = app_.g;
    auto& show = app_.require<Module::display>();
    auto& buttons = app_.require<Module::btn>();
    group_ = app_.engine().stage().newGroup();
    group_->name = "menuView";

    // The strip stops every tap and touch on the bar.
    engine::DisplayObjectRef bg = show.newImage(*group_, g.ImgDir + "menu/bg.png");
    if (bg) {
        bg->setSize(g.W, height);
        bg->setTopLeft(0, 0);
    } else {
        // Without the picture a plain brown filter of the same size takes its place, so bg is set
        // for the name and the two listeners below.
        bg = Module::createBlackFilter(0, 0, g.W, height, *group_, engine::Color{138, 90, 60, 255});
    }
    bg->name = "bg";
    bg->on("touch", Module::returnTrue);
    bg->on("tap", Module::returnTrue);

    // Four equal tabs: a width of 640 would give 160 each, starting at 0, 160, 320 and 480.
    const double w = g.W / 4;
    for (size_t i = 0; i < tabs.size(); ++i) {
        const std::string name = tabs[i];
        Module::newRectOptions o;
        o.group = group_.get();
        o.x = w * static_cast<double>(i);
        o.y = 0;
        o.width = w;
        o.height = height;
        o.str = "";
        o.color = Module::btnColor{0, 0, 0, 0};
        // The name is captured by value because the loop's string is gone by the time a tap
        // arrives.
        o.action = [this, name](engine::TouchEvent&) {
            tapBtn(name);
            return true;
        };
        auto a = buttons.newRect(o);
        a->name = name;
        // Nothing of it is drawn: the strip shows the tabs.
        for (const auto& child : a->children()) {
            // The children are hidden but "face" still has to take the tap, hence the hit-testable
            // flag on it alone.
            child->isVisible = false;
            if (child->name == "face") child->isHitTestable = true;
        }
        areas_[i] = a;
    }
    for (size_t i = 0; i < tabs.size(); ++i) {
        Module::newPushImageOptions o;
        o.image = g.ImgDir + kSelectedPictures[i];
        o.group = group_.get();
        o.x = w * static_cast<double>(i);
        o.y = 0;
        o.filter = Module::btnFilter{w * static_cast<double>(i), 0.0, w, height};
        auto s = buttons.newPushImage(o);
        s->name = tabs[i];
        s->isVisible = i == 0; // the game tab is chosen at start
        selected_[i] = s;
    }
    mark_ = show.newImage(*group_, g.ImgDir + "game/hit.png", kMarkLeft, kMarkTop);
    if (mark_) {
        mark_->name = "mark";
        mark_->isVisible = false;
    }
    app_.require<Model::enemyModel>().addEventListener(enemyListener_);
    return group_;
}

// The pictures' visibility is the only record of the chosen tab. Before create() there are no
// pictures and the answer is "".
std::string menuView::chosen() const {
    for (size_t i = 0; i < tabs.size(); ++i)
        if (selected_[i] && selected_[i]->isVisible) return tabs[i];
    return "";
}

void menuView::tapBtn(const std::string& name) {
    auto& s = app_.require<Module::sound>();
    s.play(s.btn);
    // Listeners run before the pictures change, so one that asks chosen() here still gets the
    // previous tab.
    dispatchEvent(Event("menu-" + name));
    for (size_t i = 0; i < tabs.size(); ++i)
        if (selected_[i]) selected_[i]->isVisible = name == tabs[i];

    auto& scenes = app_.engine().scenes;
    auto& ads = app_.require<View::ads>();
    if (name == "game") {
        scenes.hideOverlay("fade", fadeMs);
        ads.live();
        return;
    }
    // The tab's name is also its scene's file name under ContDir and the tail of its event, so
    // renaming a tab touches all of these and the ad branches below.
    scenes.showOverlay(app_.g.ContDir + name, {"fade", fadeMs});
    if (name == "level") ads.idol();
    else if (name == "store") ads.shop();
    else if (name == "status") ads.status();
}

void menuView::onEnemy(Event& e) {
    // The mark is null when its picture could not be made; the visitor then comes and goes without
    // one.
    if (!mark_) return;
    if (e.name == "enemy-appear") mark_->isVisible = true;
    else if (e.name == "enemy-remove") mark_->isVisible = false;
}

} // namespace View
