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
    } else if ((img = owner_->lend(*this, p))) {
        // One another sprite of the set made, moved over: on top, as a new one is made.
        g->insert(img);
        img->x = img->y = frameSize / 2;
        img->isVisible = true;
        if (auto* picture = dynamic_cast<engine::Image*>(img.get())) picture->forgetDraws();
        poseImages_[static_cast<size_t>(p)] = img;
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

namespace {

bool samePoses(const Model::poseSet& a, const Model::poseSet& b) {
    return a.image == b.image && a.image2 == b.image2 && a.image3 == b.image3 && a.image4 == b.image4;
}

} // namespace

charaView::charaView(App& app)
    : app_(app), pictures_(app.require<Module::pictures>()), offScreen_(engine::Group::makeRoot(nullptr)),
      random_(Module::seeded(app, 0x63686172615600ULL /* "charaV" */)) {
    list_.reserve(limit + 2);
    kept_.reserve(limit + spare + 2);
}

charaView::~charaView() {
    // Whoever still holds a sprite finds it gone.
    for (auto& s : list_) {
        s->removed_ = true;
        s->onRemove = nullptr;
    }
}

charaView::spriteRef charaView::reuse(const Model::poseSet& poses) {
    // Of the sprites of the set, the one with the most poses already made (a sprite the cap
    // took while it hung has shown one), the last removed of those: it makes the fewest later.
    size_t best = kept_.size();
    int bestMade = -1;
    for (size_t i = kept_.size(); i-- > 0;) {
        const spriteRef& s = kept_[i];
        // Someone who still holds it would see it come back: only ours are taken.
        if (s.use_count() != 1 || !samePoses(s->poses_, poses)) continue;
        int made = 0;
        for (const auto& h : s->poseImages_) made += !h.expired();
        if (made > bestMade) {
            best = i;
            bestMade = made;
        }
    }
    if (best == kept_.size()) return nullptr;
    spriteRef taken = std::move(kept_[best]);
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
    return taken;
}

engine::DisplayObjectRef charaView::lend(const sprite& to, int pose) {
    // A kept sprite nobody else holds gives any of its pictures; a live one those it hides (it
    // shows one pose at a time, and takes one back the same way when it needs it again).
    // The picture is asked about before the poses are compared: most sprites have none to give,
    // and a thousand cats' paths compared at every pose they take cost more than the rest.
    auto give = [&](sprite& from, bool live) -> engine::DisplayObjectRef {
        if (&from == &to) return nullptr;
        auto& h = from.poseImages_[static_cast<size_t>(pose)];
        auto img = h.lock();
        if (!img || img->removed() || (live && img->isVisible) || !samePoses(from.poses_, to.poses_)) return nullptr;
        h.reset();
        return img;
    };
    for (size_t i = kept_.size(); i-- > 0;)
        if (kept_[i].use_count() == 1)
            if (auto img = give(*kept_[i], false)) return img;
    for (const spriteRef& s : list_)
        if (auto img = give(*s, true)) return img;
    return nullptr;
}

charaView::spriteRef charaView::create(const Model::chara& record, engine::Group& parent) {
    // The cap comes first, so the new sprite is never the one that goes.
    if (list_.size() > cap) remove(list_.front());

    static const Model::poseSet none;
    const Model::poseSet& poses =
        record.images.empty()
            ? none
            : record.images[std::uniform_int_distribution<size_t>(0, record.images.size() - 1)(random_)];
    const int num = Module::randomInt(random_, 1, 5);

    spriteRef s = reuse(poses);
    std::shared_ptr<engine::Group> g = s ? s->group.lock() : nullptr;
    if (g) {
        // As a new one starts: at the frame's origin, unscaled, shown, no pose yet.
        parent.insert(g);
        g->x = g->y = 0;
        g->xScale = g->yScale = 1;
        g->rotation = 0;
        g->alpha = 1;
        g->isVisible = true;
        for (auto& h : s->poseImages_)
            if (auto img = h.lock()) {
                img->isVisible = false;
                if (auto* picture = dynamic_cast<engine::Image*>(img.get())) picture->forgetDraws();
            }
        s->removed_ = false;
        s->pose_ = 0;
        s->picture_.clear();
    } else {
        s = std::make_shared<sprite>();
        s->owner_ = this;
        s->poses_ = poses;
        s->imageoutline = s->poses_.image2;
        g = parent.newGroup();
        g->name = "charaView";
        engine::RectDef frame;
        frame.width = frameSize;
        frame.height = frameSize;
        auto box = g->newRect(frame);
        box->isVisible = false;
        s->group = g;
    }
    s->num = num;
    s->create();
    list_.push_back(s);
    return s;
}

void charaView::remove(const spriteRef& which) {
    const spriteRef s = which; // which may be the list's own entry, erased below
    if (!s || s->removed_) return;
    s->removed_ = true;
    bool keep = false;
    if (auto g = s->group.lock()) {
        app_.engine().transitions.cancel(g.get());
        // A group removed with what held it can't be shown again.
        keep = !g->removed();
        if (keep) offScreen_->insert(g);
        else g->removeSelf();
    }
    s->image_.reset();
    if (auto it = std::find(list_.begin(), list_.end(), s); it != list_.end()) list_.erase(it);
    if (keep) {
        kept_.push_back(s);
        if (kept_.size() > cap + spare) {
            if (auto old = kept_.front()->group.lock()) old->removeSelf();
            kept_.erase(kept_.begin());
        }
    }
    if (auto done = std::exchange(s->onRemove, nullptr)) done();
}

} // namespace View
