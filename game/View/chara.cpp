#include "View/chara.h"

#include "App.h"
#include "Module/sound.h"
#include "Model/charaModel.h"
#include "Model/enemyModel.h"
#include "Model/saveFile.h"
#include "Model/stageModel.h"
#include "Module/pictures.h"
#include "Module/seeded.h"
#include "engine/Engine.h"

#include <algorithm>

namespace View {

chara::chara(App& app)
    : app_(app), view_(app.require<View::charaView>()), enemy_(app.require<Model::enemyModel>()),
      stageModel_(app.require<Model::stageModel>()), sound_(app.require<Module::sound>()),
      offScreen_(engine::Group::makeRoot(nullptr)), random_(Module::seeded(app, 0x6368617261ULL /* "chara" */)) {
    live_.reserve(64);
    kept_.reserve(View::charaView::limit + spare + 2);
    stageListener_ = makeListener([this](Event& e) {
        if (e.name != "stage-getBackground" || !e.at("stage").is_object()) return;
        // A newly bought tool drops the next cat.
        const auto& j = e.at("stage");
        // Every tap asks for the tool again; most times it is the one already read.
        if (j == stageJson_) return;
        const auto id = Model::saveFile::whole(j, "id");
        const auto& catalogue = app_.require<Model::stageData>().get();
        if (id && *id >= 1 && *id <= static_cast<int>(catalogue.size())) {
            stage_ = Model::stageFromJson(j, catalogue[*id - 1]);
            stageJson_ = j;
        }
    });
    stageModel_.addEventListener(stageListener_);
    stage_ = stageModel_.getBackground();
}

chara::~chara() {
    stageModel_.removeEventListener(stageListener_);
    const auto cats = live_;
    for (const auto& c : cats) c->finish();
}

chara::catRef chara::create(const nlohmann::ordered_json& record, const layerFn& layerOf) {
    const auto id = Model::saveFile::whole(record, "id");
    const Model::chara* catalogue = id ? app_.require<Model::charaData>().at(*id) : nullptr;
    if (!catalogue) return nullptr;
    // A drop carries the catalogue's record as it is: that reads back as the catalogue's own,
    // so it is used without decoding it field by field.
    const nlohmann::ordered_json* unchanged = app_.require<Model::charaModel>().catalogueJson(*id);
    if (unchanged && *unchanged == record) return create(*catalogue, layerOf);
    return create(Model::charaFromJson(record, *catalogue), layerOf);
}

chara::catRef chara::create(const Model::chara& record, const layerFn& layerOf) {
    // A kept cat nobody else holds (one still held would come back to life under its holder),
    // its tool made of the current pictures if there is one.
    catRef c;
    for (size_t pass = 0; pass < 2 && !c; ++pass)
        for (size_t i = kept_.size(); i-- > 0;) {
            const catRef& k = kept_[i];
            if (k.use_count() != 1 ||
                (pass == 0 && (k->toolPicture_ != stage_.image || k->toolPicture2_ != stage_.image2)))
                continue;
            c = k;
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    // The sprites of the kept cats go back to the view, which shows them again.
    for (const catRef& k : kept_)
        if (k.use_count() == 1) k->sprite.reset();
    if (c) {
        c->sprite.reset();
        c->showsTool = c->landed_ = c->finished_ = false;
    } else {
        c = std::make_shared<cat>();
        c->owner_ = this;
    }
    c->num = Module::randomInt(random_, 1, 5);

    engine::Group& parent = layerOf ? layerOf(c->num) : app_.engine().stage();
    auto box = c->container.lock();
    if (box && !box->removed()) {
        parent.insert(box);
        box->x = 0;
        box->xScale = box->yScale = 1;
        box->rotation = 0;
        box->alpha = 1;
        box->isVisible = true;
    } else {
        box = parent.newGroup();
        c->container = box;
    }
    box->name = "chara";
    box->y = startY;
    box->takesTouches = false; // a cat is only watched: a finger passes over it to what lies beneath

    c->sprite = view_.create(record, *box);
    if (auto g = c->sprite->group.lock()) {
        const bool mirrored = Module::randomInt(random_, 1, 10) % 2 == 1;
        g->xScale = mirrored ? -spriteScale : spriteScale;
        g->yScale = spriteScale;
        // Mirrored about its own middle: the sprite keeps its place.
        g->x = mirrored ? View::charaView::frameSize * spriteScale : 0;
        g->y = spriteTop;
    }
    // The cat's raw pointer in every callback it hands out (it fits std::function's own room, so
    // nothing is allocated): finish() takes each of them back before the cat can be taken up
    // again or destroyed, and until then the live list holds the cat.
    cat* self = c.get();
    c->sprite->onRemove = [self] { self->finish(); };

    // The tool, its top edge at the container's origin, centred on the sprite, over it.
    c->takeTool(c->image, stage_.image, c->toolPicture_, c->toolY_, *box);
    c->takeTool(c->image2, stage_.image2, c->toolPicture2_, c->tool2Y_, *box);
    if (auto img2 = c->image2.lock()) img2->isVisible = false;
    if (toolsShown_ >= toolCap) {
        if (auto i = c->image.lock()) i->isVisible = false;
    } else {
        c->showsTool = true;
        c->holdsToolSlot_ = true;
        ++toolsShown_;
    }

    if (!c->enemyListener_)
        c->enemyListener_ = makeListener([self](Event& e) {
            if (e.name == "enemy-atack") self->atacked();
        });
    enemy_.addEventListener(c->enemyListener_);
    live_.push_back(c);

    c->dropIn();
    return c;
}

// --- one cat ---

void chara::cat::takeTool(engine::Handle<engine::DisplayObject>& tool, const std::string& picture, std::string& made,
                          double& madeY, engine::Group& box) {
    const double middle = View::charaView::frameSize * spriteScale / 2;
    auto img = tool.lock();
    if (img && !img->removed() && made == picture) {
        box.insert(img); // on top of the sprite, as a new one is made
        img->y = madeY;
        img->alpha = 1;
        if (auto* p = dynamic_cast<engine::Image*>(img.get())) p->forgetDraws();
    } else {
        if (img) img->removeSelf();
        img = owner_->app_.require<Module::pictures>().newImage(box, picture);
        tool = img;
        made = picture;
        if (img) madeY = img->y;
    }
    if (img) {
        img->x = middle;
        img->isVisible = true;
    }
}

void chara::cat::dropIn() {
    auto box = container.lock();
    if (!box) return;
    box->y -= 36;
    cat* self = this; // see create: finish() cancels it
    dropTransition_ =
        owner_->app_.engine().transitions.to(box, {.timeMs = dropInMs, .y = box->y + 40, .onComplete = [self] {
                                                       if (self->finished_) return;
                                                       self->dropTransition_ = 0;
                                                       self->fall();
                                                       if (self->showsTool) {
                                                           // The tool lets the cat go.
                                                           if (auto i = self->image.lock()) i->isVisible = false;
                                                           if (auto i = self->image2.lock()) i->isVisible = true;
                                                       }
                                                   }});
}

void chara::cat::fall() {
    if (finished_ || !sprite) return;
    auto& engine = owner_->app_.engine();
    sprite->set(Module::randomInt(owner_->random_, 1, 5) == 1 ? View::charaView::surprised : View::charaView::normal);

    cat* self = this; // see create: finish() cancels these
    engine.timers.cancel(toolTimer_);
    toolTimer_ = engine.timers.after(toolLeavesMs, [self](engine::TimerEvent&) {
        self->toolTimer_ = 0;
        self->toolLeaves();
    });

    if (auto g = sprite->group.lock()) {
        fallTransition_ = engine.transitions.to(
            g, {.timeMs = fallMs, .y = floorTop + 30.0 * num, .easing = engine::easing::inCubic, .onComplete = [self] {
                    if (self->finished_) return;
                    self->fallTransition_ = 0;
                    self->slid();
                }});
    }
}

void chara::cat::toolLeaves() {
    if (finished_) return;
    // The open claw withdraws under the header, fading: closing it again round the cat that
    // has only begun to fall would read as the claw catching it again.
    auto tool = showsTool ? image2.lock() : image.lock();
    cat* self = this; // see create: finish() cancels it
    auto gone = [self] {
        if (self->finished_) return;
        self->toolTransition_ = 0;
        // Off the screen, kept for the next cat.
        for (auto* h : {&self->image, &self->image2})
            if (auto i = h->lock(); i && !i->removed()) self->owner_->offScreen_->insert(i);
        self->freeToolSlot();
    };
    if (!tool) {
        gone();
        return;
    }
    toolTransition_ = owner_->app_.engine().transitions.to(
        tool, {.timeMs = toolFadeMs, .y = tool->y - toolRise, .alpha = 0, .onComplete = gone});
}

void chara::cat::slid() {
    if (finished_ || !sprite) return;
    landed_ = true;
    sprite->set(View::charaView::normal);
    if (showsTool) owner_->sound_.play(owner_->sound_.put);
    auto g = sprite->group.lock();
    if (!g) return;
    cat* self = this; // see create: finish() cancels it
    walkTransition_ = owner_->app_.engine().transitions.to(
        g, {.timeMs = walkMs, .x = g->x + walkDistance, .onComplete = [self] { self->finish(); }});
}

void chara::cat::atacked() {
    if (finished_ || !sprite) return;
    sprite->set(View::charaView::surprised);
    auto& timers = owner_->app_.engine().timers;
    // A second attack within the 800 ms starts the count again.
    timers.cancel(hitTimer_);
    cat* self = this; // see create: finish() cancels it
    hitTimer_ = timers.after(hitAfterMs, [self](engine::TimerEvent&) {
        if (self->finished_) return;
        self->hitTimer_ = 0;
        self->sprite->set(View::charaView::hit);
    });
}

void chara::cat::freeToolSlot() {
    if (!holdsToolSlot_) return;
    holdsToolSlot_ = false;
    --owner_->toolsShown_;
}

void chara::cat::finish() {
    if (finished_) return;
    finished_ = true;
    auto self = shared_from_this(); // the owner's list lets go of it below
    chara& owner = *owner_;
    auto& engine = owner.app_.engine();

    owner.enemy_.removeEventListener(enemyListener_); // kept for the cat's next life
    engine.timers.cancel(toolTimer_);
    engine.timers.cancel(hitTimer_);
    toolTimer_ = hitTimer_ = 0;
    for (engine::TransitionId* t : {&dropTransition_, &toolTransition_, &fallTransition_, &walkTransition_}) {
        engine.transitions.cancel(*t);
        *t = 0;
    }
    freeToolSlot();
    if (sprite) {
        sprite->onRemove = nullptr;
        owner.view_.remove(sprite);
    }
    // Off the screen with what it still holds; one removed with its layer can't come back.
    auto box = container.lock();
    const bool keep = box && !box->removed();
    if (keep) owner.offScreen_->insert(box);

    auto& live = owner.live_;
    if (auto it = std::find(live.begin(), live.end(), self); it != live.end()) live.erase(it);
    if (!keep) return;
    owner.kept_.push_back(self);
    if (owner.kept_.size() > owner.view_.cap + spare) {
        const catRef old = owner.kept_.front();
        owner.kept_.erase(owner.kept_.begin());
        for (auto* h : {&old->image, &old->image2})
            if (auto i = h->lock()) i->removeSelf();
        if (auto b = old->container.lock()) b->removeSelf();
    }
}

} // namespace View
