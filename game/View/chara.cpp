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
      random_(Module::seeded(app, 0x6368617261ULL /* "chara" */)) {
    live_.reserve(64);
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
    auto c = std::make_shared<cat>();
    c->owner_ = this;
    c->num = Module::randomInt(random_, 1, 5);

    engine::Group& parent = layerOf ? layerOf(c->num) : app_.engine().stage();
    auto box = parent.newGroup();
    box->name = "chara";
    box->y = startY;
    box->takesTouches = false; // a cat is only watched: a finger passes over it to what lies beneath
    c->container = box;

    c->sprite = view_.create(record, *box);
    if (auto g = c->sprite->group.lock()) {
        const bool mirrored = Module::randomInt(random_, 1, 10) % 2 == 1;
        g->xScale = mirrored ? -spriteScale : spriteScale;
        g->yScale = spriteScale;
        // Mirrored about its own middle: the sprite keeps its place.
        g->x = mirrored ? View::charaView::frameSize * spriteScale : 0;
        g->y = spriteTop;
    }
    std::weak_ptr<cat> weak = c;
    c->sprite->onRemove = [weak] {
        if (auto self = weak.lock()) self->finish();
    };

    // The tool, its top edge at the container's origin, centred on the sprite.
    const double middle = View::charaView::frameSize * spriteScale / 2;
    auto& pictures = app_.require<Module::pictures>();
    if (auto img = pictures.newImage(*box, stage_.image)) {
        img->x = middle;
        c->image = img;
    }
    if (auto img2 = pictures.newImage(*box, stage_.image2)) {
        img2->x = middle;
        img2->isVisible = false;
        c->image2 = img2;
    }
    if (toolsShown_ >= toolCap) {
        if (auto i = c->image.lock()) i->isVisible = false;
    } else {
        c->showsTool = true;
        c->holdsToolSlot_ = true;
        ++toolsShown_;
    }

    c->enemyListener_ = makeListener([weak](Event& e) {
        if (e.name != "enemy-atack") return;
        if (auto self = weak.lock()) self->atacked();
    });
    enemy_.addEventListener(c->enemyListener_);
    live_.push_back(c);

    c->dropIn();
    return c;
}

// --- one cat ---

void chara::cat::dropIn() {
    auto box = container.lock();
    if (!box) return;
    box->y -= 36;
    std::weak_ptr<cat> weak = shared_from_this();
    dropTransition_ =
        owner_->app_.engine().transitions.to(box, {.timeMs = dropInMs, .y = box->y + 40, .onComplete = [weak] {
                                                       auto self = weak.lock();
                                                       if (!self || self->finished_) return;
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

    std::weak_ptr<cat> weak = shared_from_this();
    engine.timers.cancel(toolTimer_);
    toolTimer_ = engine.timers.after(toolLeavesMs, [weak](engine::TimerEvent&) {
        if (auto self = weak.lock()) {
            self->toolTimer_ = 0;
            self->toolLeaves();
        }
    });

    if (auto g = sprite->group.lock()) {
        fallTransition_ = engine.transitions.to(
            g, {.timeMs = fallMs, .y = floorTop + 30.0 * num, .easing = engine::easing::inCubic, .onComplete = [weak] {
                    auto self = weak.lock();
                    if (!self || self->finished_) return;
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
    std::weak_ptr<cat> weak = shared_from_this();
    auto gone = [weak] {
        auto self = weak.lock();
        if (!self || self->finished_) return;
        self->toolTransition_ = 0;
        if (auto i = self->image.lock()) i->removeSelf();
        if (auto i = self->image2.lock()) i->removeSelf();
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
    std::weak_ptr<cat> weak = shared_from_this();
    walkTransition_ =
        owner_->app_.engine().transitions.to(g, {.timeMs = walkMs, .x = g->x + walkDistance, .onComplete = [weak] {
                                                     if (auto self = weak.lock()) self->finish();
                                                 }});
}

void chara::cat::atacked() {
    if (finished_ || !sprite) return;
    sprite->set(View::charaView::surprised);
    auto& timers = owner_->app_.engine().timers;
    // A second attack within the 800 ms starts the count again.
    timers.cancel(hitTimer_);
    std::weak_ptr<cat> weak = shared_from_this();
    hitTimer_ = timers.after(hitAfterMs, [weak](engine::TimerEvent&) {
        auto self = weak.lock();
        if (!self || self->finished_) return;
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

    owner.enemy_.removeEventListener(enemyListener_);
    enemyListener_.reset();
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
    if (auto box = container.lock()) box->removeSelf();

    auto& live = owner.live_;
    if (auto it = std::find(live.begin(), live.end(), self); it != live.end()) live.erase(it);
}

} // namespace View
