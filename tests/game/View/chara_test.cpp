// The falling cats on the headless engine with the generated pictures: a cat's whole life (out
// of the tool, falling to its depth's line, landing with the tool's sound, walking off, ending
// once and leaving nothing), the four tool slots, the sprite cap, the poses a visitor's attack
// brings, a newly bought tool, and the floor strip as the physics world's one body. Finished cats
// are kept and taken up again: one made of kept pieces is held frame by frame against one made
// new in a second game on the same seed.
#include "View/chara.h"
#include "View/lane.h"
#include "Model/charaData.h"
#include "Model/enemyModel.h"
#include "Model/stageModel.h"
#include "View/charaView.h"

#include "App.h"
#include "engine/Engine.h"
#include "support/Png.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace {

using View::chara;
using View::charaView;
using cat = View::chara::cat;

// A game on the generated assets with five depth layers on the stage, as the play field has them.
struct Cats : ::testing::Test {
    testsupport::TestApp t{options()};
    App& app = t.app();
    engine::Engine& engine = t.engine();
    std::shared_ptr<engine::Group> field = engine.stage().newGroup();
    std::vector<std::shared_ptr<engine::Group>> layers;
    chara::layerFn layerOf = [this](int num) -> engine::Group& { return *layers.at(num - 1); };

    Cats() {
        for (int i = 0; i < 5; ++i) layers.push_back(field->newGroup());
    }
    static testsupport::TestAppOptions options() {
        testsupport::TestAppOptions o;
        o.server = false;
        o.builtAssets = true;
        o.settings = {{"seed", 5}};
        return o;
    }
    chara& cats() { return app.require<chara>(); }
    Model::enemyModel& enemy() { return app.require<Model::enemyModel>(); }
    const Model::chara& record(int id) { return *app.require<Model::charaData>().at(id); }
    void play(double ms) { engine.advance(ms); }

    static std::string pathOf(const engine::Handle<engine::DisplayObject>& h) {
        auto img = std::dynamic_pointer_cast<engine::Image>(h.lock());
        return img ? img->path() : "";
    }
    int puts() {
        int n = 0;
        for (const auto& p : t.app().engine().audio.played()) n += p.path.find("SE/put") != std::string::npos;
        return n;
    }
    // Whether the object is in the display tree under the stage (what the player can see).
    bool onScreen(const engine::DisplayObject* o) const {
        for (; o; o = o->parent())
            if (o == &engine.stage()) return !o->removed();
        return false;
    }
    bool onScreen(const engine::Handle<engine::DisplayObject>& h) const { return onScreen(h.lock().get()); }
    size_t objectsInLayers() const {
        size_t n = 0;
        for (const auto& l : layers) n += l->numChildren();
        return n;
    }
};

TEST_F(Cats, ACatComesOutOfTheToolFallsToItsLineLandsWalksOffAndLeavesNothing) {
    const size_t enemyListeners = enemy().listnersTable.size();
    cats(); // the module's own timers and transitions are none; take the baseline with it loaded
    const size_t timers = engine.timers.size(), transitions = engine.transitions.size();
    const auto& tool = cats().currentStage();
    ASSERT_EQ(tool.id, 1);

    auto cat = cats().create(record(2), layerOf);
    ASSERT_TRUE(cat);
    auto box = cat->container.lock();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parent(), layers[cat->num - 1].get());
    EXPECT_DOUBLE_EQ(box->y, 64); // made at 100, 36 up at once
    auto sprite = cat->sprite->group.lock();
    ASSERT_TRUE(sprite);
    EXPECT_DOUBLE_EQ(std::abs(sprite->xScale), 0.3);
    EXPECT_DOUBLE_EQ(sprite->yScale, 0.3);
    EXPECT_EQ(cat->sprite->pose(), charaView::move);
    EXPECT_EQ(cat->sprite->picture(), "local://Images/chara/move/02.png");
    // The empty claw holds it: the claw's top at the container's origin, the cat hanging 78
    // below that, in the fingers, under the score header; both centred alike.
    auto holding = cat->image.lock(), open = cat->image2.lock();
    ASSERT_TRUE(holding && open);
    EXPECT_NE(pathOf(cat->image).find("stages/background/1-1.png"), std::string::npos);
    EXPECT_NE(pathOf(cat->image2).find("stages/background/1-2.png"), std::string::npos);
    EXPECT_TRUE(holding->isVisible);
    EXPECT_FALSE(open->isVisible);
    EXPECT_NEAR(holding->contentBounds().yMin, box->contentBounds().yMin, 1e-6);
    EXPECT_DOUBLE_EQ(sprite->y, 78);
    EXPECT_NEAR((holding->contentBounds().xMin + holding->contentBounds().xMax) / 2,
                (sprite->contentBounds().xMin + sprite->contentBounds().xMax) / 2, 1e-6);
    EXPECT_TRUE(cat->showsTool);
    EXPECT_EQ(cats().toolsShown(), 1);
    EXPECT_EQ(enemy().listnersTable.size(), enemyListeners + 1);

    play(400); // dropped in: the tool lets go and the cat falls
    EXPECT_DOUBLE_EQ(box->y, 104);
    EXPECT_FALSE(holding->isVisible);
    EXPECT_TRUE(open->isVisible);
    EXPECT_TRUE(cat->sprite->pose() == charaView::normal || cat->sprite->pose() == charaView::surprised);
    play(300); // the tool leaves: the open claw withdraws upwards, fading
    EXPECT_FALSE(holding->isVisible);
    EXPECT_TRUE(open->isVisible);
    const double openTop = open->contentBounds().yMin;
    play(150);
    EXPECT_LT(open->alpha, 1);
    EXPECT_LT(open->contentBounds().yMin, openTop - 10);
    play(150);
    EXPECT_FALSE(onScreen(holding.get()));
    EXPECT_FALSE(onScreen(open.get()));
    EXPECT_EQ(cats().toolsShown(), 0);
    EXPECT_FALSE(cat->landed());

    play(1000); // 2000 ms in: landed on its depth's line, with the tool's sound
    ASSERT_TRUE(cat->landed());
    EXPECT_EQ(cat->sprite->pose(), charaView::normal);
    EXPECT_NEAR(sprite->y, 104 + 250 + 30.0 * cat->num, 1e-6);
    EXPECT_EQ(puts(), 1);
    const double landedX = sprite->x;

    play(2700); // half its walk: 400 to the right
    EXPECT_NEAR(sprite->x, landedX + 400, 1.0);
    EXPECT_FALSE(cat->finished());
    play(2700); // 7400 ms: the walk is over and so is the cat
    EXPECT_TRUE(cat->finished());
    EXPECT_TRUE(cat->sprite->removed());
    EXPECT_FALSE(onScreen(box.get()));
    EXPECT_EQ(objectsInLayers(), 0u);
    EXPECT_TRUE(cats().live().empty());
    EXPECT_TRUE(app.require<charaView>().list().empty());
    EXPECT_EQ(enemy().listnersTable.size(), enemyListeners);
    EXPECT_EQ(engine.timers.size(), timers);
    EXPECT_EQ(engine.transitions.size(), transitions);
    EXPECT_EQ(puts(), 1);
}

TEST_F(Cats, FourCatsShowTheirToolAndOnlyTheyLandWithTheSound) {
    std::vector<chara::catRef> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(cats().create(record(1), layerOf));
        if (i < 4) play(200); // five taps within one second (the first tool leaves at 1000 ms)
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(five[i]->showsTool) << i;
    EXPECT_FALSE(five[4]->showsTool);
    EXPECT_EQ(cats().toolsShown(), 4);
    play(8000);
    EXPECT_EQ(puts(), 4);
    EXPECT_EQ(cats().toolsShown(), 0);
    EXPECT_EQ(objectsInLayers(), 0u);

    // Once the first tool has left, a slot is free again.
    auto first = cats().create(record(1), layerOf);
    EXPECT_TRUE(first->showsTool);
}

TEST_F(Cats, TheCapTakesTheOldestCatWhichEndsOnceAndFreesItsToolSlot) {
    const size_t enemyListeners = enemy().listnersTable.size();
    std::vector<chara::catRef> made;
    for (int i = 0; i < 51; ++i) made.push_back(cats().create(record(3), layerOf));
    EXPECT_EQ(app.require<charaView>().list().size(), 51u);
    EXPECT_EQ(cats().toolsShown(), 4);
    EXPECT_FALSE(made[0]->finished());

    made.push_back(cats().create(record(3), layerOf)); // the 52nd: the oldest goes at once
    EXPECT_TRUE(made[0]->finished());
    EXPECT_FALSE(onScreen(made[0]->container.lock().get()));
    EXPECT_EQ(app.require<charaView>().list().size(), 51u);
    EXPECT_EQ(cats().live().size(), 51u);
    // Its slot went to the newest cat.
    EXPECT_TRUE(made.back()->showsTool);
    EXPECT_EQ(cats().toolsShown(), 4);
    EXPECT_EQ(enemy().listnersTable.size(), enemyListeners + 51);

    play(8000);
    EXPECT_EQ(cats().toolsShown(), 0); // never freed twice
    EXPECT_TRUE(cats().live().empty());
    EXPECT_EQ(objectsInLayers(), 0u);
    EXPECT_EQ(enemy().listnersTable.size(), enemyListeners);
    EXPECT_EQ(puts(), 4); // the cat taken before it landed made no sound
}

TEST_F(Cats, AVisitorsAttackSurprisesEveryCatThenHitsItAndTheyKeepMoving) {
    auto falling = cats().create(record(4), layerOf);
    play(2500);
    auto walking = cats().create(record(5), layerOf); // taken first: it lands later
    std::swap(falling, walking);
    play(1000); // `falling` (made at 2500) falls, `walking` walks
    ASSERT_FALSE(falling->landed());
    ASSERT_TRUE(walking->landed());
    const double fallY = falling->sprite->group.lock()->y, walkX = walking->sprite->group.lock()->x;

    enemy().show();
    enemy().atack();
    for (auto& c : {falling, walking}) EXPECT_EQ(c->sprite->pose(), charaView::surprised);
    EXPECT_NE(falling->sprite->picture().find("chara/surprised/"), std::string::npos);
    play(799);
    for (auto& c : {falling, walking}) EXPECT_EQ(c->sprite->pose(), charaView::surprised);
    play(1);
    for (auto& c : {falling, walking}) EXPECT_EQ(c->sprite->pose(), charaView::hit);
    EXPECT_NE(walking->sprite->picture().find("chara/hit/"), std::string::npos);
    EXPECT_GT(falling->sprite->group.lock()->y, fallY);
    EXPECT_GT(walking->sprite->group.lock()->x, walkX);

    // An attack just before a cat's end leaves no timer behind it.
    const size_t timersBefore = engine.timers.size();
    play(7400 - 3500 - 800 - 100);
    ASSERT_FALSE(walking->finished());
    enemy().show();
    enemy().atack();
    play(200);
    EXPECT_TRUE(walking->finished());
    play(7400);
    EXPECT_TRUE(falling->finished());
    EXPECT_LE(engine.timers.size(), timersBefore);
    EXPECT_EQ(objectsInLayers(), 0u);
}

TEST_F(Cats, PoseSetsAreDrawnFromTheRecordAndANewToolDropsTheNextCat) {
    std::set<std::string> one, three;
    for (int i = 0; i < 30; ++i) {
        one.insert(cats().create(record(2), layerOf)->sprite->imageoutline);
        three.insert(cats().create(record(1), layerOf)->sprite->imageoutline);
    }
    EXPECT_EQ(one, (std::set<std::string>{"local://Images/chara/normal/02.png"}));
    EXPECT_EQ(three.size(), 3u);

    app.require<Model::stageModel>().buy(2, 1e12);
    EXPECT_EQ(cats().currentStage().id, 2);
    auto cat = cats().create(Model::toJson(record(2)), layerOf); // as "chara-appear" carries it
    ASSERT_TRUE(cat);
    EXPECT_NE(pathOf(cat->image).find("stages/background/2-1.png"), std::string::npos);
    EXPECT_FALSE(cats().create(nlohmann::ordered_json{{"id", 99}}, layerOf));
}

TEST_F(Cats, ARecordUnlikeTheCatalogueIsReadForWhatItSaysAndTheCataloguesStaysAsItWas) {
    // Cat 1 has three pose sets; a record that keeps only its second draws that one every time.
    nlohmann::ordered_json only = Model::toJson(record(1));
    ASSERT_EQ(only["images"].size(), 3u);
    const std::string second = only["images"][1]["image2"];
    only["images"].erase(0);
    only["images"].erase(1);
    std::set<std::string> drawn;
    for (int i = 0; i < 20; ++i) drawn.insert(cats().create(only, layerOf)->sprite->imageoutline);
    EXPECT_EQ(drawn, (std::set<std::string>{second}));
    // The catalogue's own record, as a drop carries it, still draws from all three.
    drawn.clear();
    for (int i = 0; i < 30; ++i) drawn.insert(cats().create(Model::toJson(record(1)), layerOf)->sprite->imageoutline);
    EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(Cats, ASoakOfFastTapsAndAttacksLeavesNothingBehind) {
    const size_t enemyListeners = enemy().listnersTable.size();
    cats();
    const size_t timers = engine.timers.size(), transitions = engine.transitions.size();
    for (int i = 0; i < 600; ++i) {
        cats().create(record(1 + i % 3), layerOf);
        if (i % 97 == 0) {
            enemy().show();
            enemy().atack();
        }
        play(50); // 20 taps a second for 30 s
        ASSERT_LE(app.require<charaView>().list().size(), 51u);
        ASSERT_LE(cats().toolsShown(), 4);
        ASSERT_GE(cats().toolsShown(), 0);
    }
    play(10000);
    EXPECT_TRUE(cats().live().empty());
    EXPECT_TRUE(app.require<charaView>().list().empty());
    EXPECT_EQ(cats().toolsShown(), 0);
    EXPECT_EQ(objectsInLayers(), 0u);
    EXPECT_EQ(enemy().listnersTable.size(), enemyListeners);
    EXPECT_EQ(engine.timers.size(), timers);
    EXPECT_EQ(engine.transitions.size(), transitions);
}

TEST_F(Cats, AContainerMadeWithoutLayersWaitsOnTheStageForItsLayer) {
    auto cat = cats().create(record(2));
    auto box = cat->container.lock();
    EXPECT_EQ(box->parent(), &engine.stage());
    layers[cat->num - 1]->insert(box);
    box->x = 300;
    play(2000);
    EXPECT_TRUE(cat->landed());
    play(5400);
    EXPECT_TRUE(cat->finished());
    EXPECT_EQ(objectsInLayers(), 0u);
}

TEST_F(Cats, TheFloorStripIsThePhysicsWorldsOneStaticBody) {
    auto& physics = engine.physics;
    physics.start();
    const size_t before = physics.bodyCount();
    auto strip = app.require<View::lane>().create(*layers[0]);
    auto group = strip->group.lock();
    group->y = app.g.H - 480;
    auto rect = strip->rect.lock();
    ASSERT_TRUE(rect);
    EXPECT_FALSE(rect->isVisible);
    EXPECT_DOUBLE_EQ(rect->width(), app.g.W);
    EXPECT_DOUBLE_EQ(rect->height(), 90);
    EXPECT_EQ(physics.bodyCount(), before + 1);
    ASSERT_TRUE(physics.hasBody(strip->body));
    double x = 0, y = 0, r = 0;
    ASSERT_TRUE(physics.position(strip->body, x, y, r));
    EXPECT_NEAR(x, app.g.W / 2, 1e-3);
    EXPECT_NEAR(y, 45, 1e-3);

    // Cats fall through the world untouched: the strip's body stays put and stays the only one.
    for (int i = 0; i < 10; ++i) cats().create(record(1), layerOf);
    play(3000);
    EXPECT_EQ(physics.bodyCount(), before + 1);
    ASSERT_TRUE(physics.position(strip->body, x, y, r));
    EXPECT_NEAR(y, 45, 1e-3);
    strip->setGlavity(*rect); // once only
    EXPECT_EQ(physics.bodyCount(), before + 1);

    // The body goes with the strip's group.
    group->removeSelf();
    play(100);
    EXPECT_FALSE(physics.hasBody(strip->body));
    EXPECT_EQ(physics.bodyCount(), before);
}

// --- cats made of kept pieces ---

// A second game on the same seed, to hold a cat made of kept pieces against one made new.
struct Field {
    testsupport::TestApp t{Cats::options()};
    engine::Engine& engine = t.engine();
    std::vector<std::shared_ptr<engine::Group>> layers;
    std::vector<chara::catRef> held;
    std::set<const engine::DisplayObject*> boxes, sprites; // every one made so far

    Field() {
        auto field = engine.stage().newGroup();
        for (int i = 0; i < 5; ++i) layers.push_back(field->newGroup());
    }
    chara& cats() { return t.app().require<chara>(); }
    charaView& view() { return t.app().require<charaView>(); }
    // Drops cat id; hold: keep it, so that it can never be taken up again.
    chara::catRef drop(int id, bool hold) {
        auto c = cats().create(*t.app().require<Model::charaData>().at(id),
                               [this](int num) -> engine::Group& { return *layers.at(num - 1); });
        boxes.insert(c->container.lock().get());
        sprites.insert(c->sprite->group.lock().get());
        if (hold) held.push_back(c);
        return c;
    }
    bool onScreen(const engine::DisplayObject* o) {
        for (; o; o = o->parent())
            if (o == &engine.stage()) return !o->removed();
        return false;
    }
    std::vector<uint32_t> screen() {
        engine.display.render();
        return testsupport::screenPixels(engine.display.resources().renderer);
    }
    // Everything the player can tell of a cat, and what the game reads of it.
    std::string look(const chara::cat& c) {
        std::ostringstream o;
        auto box = c.container.lock();
        auto sprite = c.sprite->group.lock();
        auto place = [&](const engine::DisplayObject* d) {
            if (!d || !d->parent()) return -1;
            return d->parent()->indexOf(d);
        };
        auto object = [&](const char* what, const engine::DisplayObject* d) {
            o << what;
            if (!d) {
                o << " none; ";
                return;
            }
            o << " x" << d->x << " y" << d->y << " s" << d->xScale << "/" << d->yScale << " r" << d->rotation << " a"
              << d->alpha << " v" << d->isVisible << " t" << d->takesTouches << " '" << d->name << "' on"
              << onScreen(d);
            if (onScreen(d)) o << " at" << place(d); // off the screen, where it waits says nothing
            if (auto img = dynamic_cast<const engine::Image*>(d)) o << " " << img->path();
            o << "; ";
        };
        object("box", box.get());
        object("sprite", sprite.get());
        object("tool", c.image.lock().get());
        object("tool2", c.image2.lock().get());
        if (sprite)
            for (const auto& child : sprite->children())
                if (child->isVisible) object("shows", child.get());
        o << "num" << c.num << " pose" << c.sprite->pose() << " " << c.sprite->picture() << " outline "
          << c.sprite->imageoutline << " landed" << c.landed() << " finished" << c.finished() << " tool" << c.showsTool
          << " removed" << c.sprite->removed() << " shown" << cats().toolsShown() << " live" << cats().live().size()
          << " listed" << view().list().size();
        return o.str();
    }
};

TEST(KeptCats, ACatMadeOfKeptPiecesStartsAndLivesExactlyAsANewOne) {
    struct Case {
        const char* what;
        std::function<void(Field&, bool hold)> before;
    };
    const Case cases[] = {
        {"after a cat that walked off",
         [](Field& f, bool hold) {
             f.drop(2, hold);
             f.engine.advance(7500);
         }},
        {"after a cat the cap took while it hung in its tool",
         [](Field& f, bool hold) {
             f.view().cap = 1;
             for (int i = 0; i < 3; ++i) f.drop(2, hold); // the third takes the first
         }},
        {"after a cat of the tool before the one just bought",
         [](Field& f, bool hold) {
             f.drop(2, hold);
             f.engine.advance(7500);
             f.t.app().require<Model::stageModel>().buy(2, 1e12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field kept, fresh; // the same game; in `fresh` every cat is still held, so nothing is taken up
        c.before(kept, false);
        c.before(fresh, true);
        const size_t made = kept.boxes.size();
        ASSERT_EQ(made, kept.sprites.size());
        auto a = kept.drop(2, false), b = fresh.drop(2, false);
        EXPECT_EQ(kept.boxes.size(), made) << "its container was one kept";
        EXPECT_EQ(kept.sprites.size(), made) << "its sprite was one kept";
        EXPECT_EQ(fresh.boxes.size(), made + 1);
        EXPECT_EQ(fresh.sprites.size(), made + 1);
        // Frame by frame through its whole life, with a visitor's attack half-way.
        for (int frame = 0; frame < 480; ++frame) {
            if (frame == 200)
                for (Field* f : {&kept, &fresh}) {
                    f->t.app().require<Model::enemyModel>().show();
                    f->t.app().require<Model::enemyModel>().atack();
                }
            const std::string seenKept = kept.look(*a), seenFresh = fresh.look(*b);
            ASSERT_EQ(seenKept, seenFresh) << "frame " << frame;
            ASSERT_TRUE(kept.screen() == fresh.screen()) << "the screens differ at frame " << frame;
            for (Field* f : {&kept, &fresh}) f->engine.advance(testsupport::TestApp::kFrameMs);
        }
        EXPECT_TRUE(a->finished());
        std::vector<std::string> heard[2];
        for (int i = 0; i < 2; ++i)
            for (const auto& p : (i ? fresh : kept).engine.audio.played())
                heard[i].push_back(p.path.substr(p.path.rfind('/')));
        EXPECT_EQ(heard[0], heard[1]);
    }
}

TEST_F(Cats, AFinishedCatSomeoneHoldsStaysFinishedAndIsTakenUpOnlyOnceLetGo) {
    auto first = cats().create(record(2), layerOf);
    play(7500);
    ASSERT_TRUE(first->finished());
    cat* const firstCat = first.get();
    auto firstBox = first->container.lock();
    const auto keptCats = cats().kept(), keptSprites = app.require<charaView>().kept();
    ASSERT_EQ(keptCats, 1u);

    first->finish(); // finished again, while kept: nothing
    EXPECT_EQ(cats().kept(), keptCats);
    EXPECT_EQ(app.require<charaView>().kept(), keptSprites);
    EXPECT_EQ(cats().toolsShown(), 0);

    // Held, it is not taken up: the next cat is made new, and the held one still looks gone.
    auto second = cats().create(record(2), layerOf);
    EXPECT_NE(second.get(), firstCat);
    EXPECT_NE(second->container.lock(), firstBox);
    EXPECT_NE(second->sprite, first->sprite);
    EXPECT_TRUE(first->finished());
    EXPECT_TRUE(first->sprite->removed());
    EXPECT_FALSE(onScreen(firstBox.get()));
    EXPECT_FALSE(onScreen(first->sprite->group.lock().get()));

    // Let go, it is the next cat, alive again on the screen, and ends once more.
    first.reset();
    firstBox.reset();
    auto third = cats().create(record(2), layerOf);
    EXPECT_EQ(third.get(), firstCat);
    EXPECT_FALSE(third->finished());
    EXPECT_FALSE(third->sprite->removed());
    EXPECT_TRUE(onScreen(third->container.lock().get()));
    EXPECT_TRUE(onScreen(third->sprite->group.lock().get()));
    EXPECT_EQ(cats().toolsShown(), 2);
    EXPECT_EQ(cats().live().size(), 2u);
    play(7500);
    EXPECT_TRUE(third->finished());
    EXPECT_EQ(puts(), 3);
    EXPECT_EQ(cats().toolsShown(), 0);
    EXPECT_EQ(objectsInLayers(), 0u);
}

TEST_F(Cats, UnderTheCapKeptCatsAreTakenByTheCapAgainAndNothingGrows) {
    const size_t enemyListeners = enemy().listnersTable.size();
    const size_t bound = app.require<charaView>().cap + chara::spare;
    std::set<const engine::DisplayObject*> made;
    auto note = [&](const chara::catRef& c) {
        const engine::DisplayObject* pieces[] = {c->container.lock().get(), c->sprite->group.lock().get(),
                                                 c->image.lock().get(), c->image2.lock().get()};
        size_t n = 0;
        for (const engine::DisplayObject* d : pieces) n += made.insert(d).second;
        return n;
    };
    // Taps faster than cats end, with one pose set: the cap takes cats, then kept cats (most
    // of them while they hang, before showing a second pose).
    for (int round = 0; round < 3; ++round) {
        size_t news = 0, newPoses = 0;
        for (int i = 0; i < 200; ++i) {
            news += note(cats().create(record(2), layerOf));
            play(30);
            // And the pictures of the poses they show.
            for (const auto& c : cats().live())
                if (auto g = c->sprite->group.lock())
                    for (const auto& pose : g->children()) newPoses += made.insert(pose.get()).second;
            ASSERT_LE(app.require<charaView>().list().size(), 51u);
            ASSERT_LE(cats().kept(), bound);
            ASSERT_LE(app.require<charaView>().kept(), bound);
            ASSERT_LE(cats().toolsShown(), 4);
        }
        // After the first round, every cat is made of what the first ones left; by the third,
        // so is every pose it shows (the pictures go round the sprites that need them).
        if (round > 0) { EXPECT_EQ(news, 0u) << "round " << round; }
        if (round > 1) { EXPECT_EQ(newPoses, 0u) << "round " << round; }
        play(8000);
        EXPECT_TRUE(cats().live().empty());
        EXPECT_EQ(cats().toolsShown(), 0);
        EXPECT_EQ(objectsInLayers(), 0u);
        EXPECT_EQ(enemy().listnersTable.size(), enemyListeners);
    }
    EXPECT_LE(made.size(), 8 * bound);
}

} // namespace
