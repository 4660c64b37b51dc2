#include "View/charaView.h"

#include "App.h"
#include "Module/pictures.h"
#include "Module/seeded.h"
#include "engine/Engine.h"

#include <algorithm>
#include <utility>

namespace View {

bool charaView::sprite::removed() const {
    auto g = group.lock();
    return removed_ || !g || g->removed();
}

void charaView::sprite::set(int p) {
    auto g = group.lock();
    if (removed_ || !g || g->removed()) return;
    if (p != normal && p != hit && p != surprised) p = move;
    if (auto old = image_.lock()) old->isVisible = false;
    image_.reset();
    picture_.clear();
    pose_ = p;
    const std::string& path = p == normal      ? poses_.image2
                              : p == hit       ? poses_.image3
                              : p == surprised ? poses_.image4
                                               : poses_.image;
    if (path.empty()) return;
    // A pose shown before is shown again: a walking cat changes pose often, and a frame that
    // only changes poses makes nothing.
    auto img = poseImages_[static_cast<size_t>(p)].lock();
    if (img && !img->removed()) {
        img->isVisible = true;
    } else if ((img = owner_->pictures_.newImage(*g, path))) {
        // Centred on the frame.
        img->x = frameSize / 2;
        img->y = frameSize / 2;
        poseImages_[static_cast<size_t>(p)] = img;
    } else {
        return;
    }
    image_ = img;
    picture_ = path;
}

charaView::charaView(App& app)
    : app_(app), pictures_(app.require<Module::pictures>()),
      random_(Module::seeded(app, 0x63686172615600ULL /* "charaV" */)) {}

charaView::~charaView() {
    // Whoever still holds a sprite finds it gone.
    for (auto& s : list_) {
        s->removed_ = true;
        s->onRemove = nullptr;
    }
}

charaView::spriteRef charaView::create(const Model::chara& record, engine::Group& parent) {
    // The cap comes first, so the new sprite is never the one that goes.
    if (list_.size() > cap) remove(list_.front());

    auto s = std::make_shared<sprite>();
    s->owner_ = this;
    if (!record.images.empty())
        s->poses_ = record.images[std::uniform_int_distribution<size_t>(0, record.images.size() - 1)(random_)];
    s->imageoutline = s->poses_.image2;
    s->num = Module::randomInt(random_, 1, 5);

    auto g = parent.newGroup();
    g->name = "charaView";
    engine::RectDef frame;
    frame.width = frameSize;
    frame.height = frameSize;
    auto box = g->newRect(frame);
    box->isVisible = false;
    s->group = g;
    s->create();
    list_.push_back(s);
    return s;
}

void charaView::remove(const spriteRef& which) {
    const spriteRef s = which; // which may be the list's own entry, erased below
    if (!s || s->removed_) return;
    s->removed_ = true;
    if (auto g = s->group.lock()) {
        app_.engine().transitions.cancel(g.get());
        g->removeSelf();
    }
    s->image_.reset();
    if (auto it = std::find(list_.begin(), list_.end(), s); it != list_.end()) list_.erase(it);
    if (auto done = std::exchange(s->onRemove, nullptr)) done();
}

} // namespace View
