// The review prompt on the headless engine against the stand-in server: its picture preloaded
// once under one "/", the prompt's opening and closing, one prompt at a time, never in developed
// mode, the first best score above 10000, and the bell after the trip to the store page.
#include "Controller/review.h"

#include "App.h"
#include "Controller/game.h"
#include "Model/scoreModel.h"
#include "Model/ticketModel.h"
#include "Module/display.h"
#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Controller::review;

struct Review : ::testing::Test {
    std::unique_ptr<testsupport::TestApp> t;
    App* app = nullptr;
    std::vector<std::string> events;
    Listener listener = makeListener([this](Event& e) {
        events.push_back(e.name + (e.has("value") ? ":" + e.at("value").get<std::string>() : ""));
    });

    void SetUp() override {
        testsupport::TestAppOptions o;
        o.builtAssets = true;
        o.settings = {{"seed", 3}, {"android_package", "jp.example.mikedama"}};
        t = std::make_unique<testsupport::TestApp>(o);
        app = &t->app();
        app->g.isDeveloped = false;
        prompt().addEventListener(listener);
    }
    review& prompt() { return app->require<review>(); }
    size_t onStage() {
        size_t n = 0;
        for (const auto& c : t->engine().stage().children()) n += c->name == "reviewPrompt";
        return n;
    }
    void preload() {
        prompt().prepare();
        ASSERT_TRUE(t->pumpUntil([&] { return app->require<Module::display>().downloading() == 0; }, 600));
    }
};

TEST_F(Review, ThePictureIsPreloadedOnceUnderOneSlash) {
    EXPECT_EQ(app->g.urlBase.back(), '/');
    EXPECT_EQ(prompt().pictureUrl(), t->server().baseUrl() + "images/review.jpg");
    int called = 0;
    prompt().prepare([&] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(prompt().prepared());
    ASSERT_TRUE(t->pumpUntil([&] { return app->require<Module::display>().downloading() == 0; }, 600));
    EXPECT_EQ(onStage(), 0u); // nothing of the preload shows
    ASSERT_EQ(t->server().count("images/review.jpg"), 1u);
    EXPECT_EQ(t->server().requests("images/review.jpg")[0].path, "/side/pawstack/images/review.jpg");
    EXPECT_TRUE(app->require<Module::display>().cached(prompt().pictureUrl()));
}

TEST_F(Review, OpensOnceClosesWithItsFadeAndPlacesItsButtonsFromThePicture) {
    preload();
    prompt().show();
    prompt().show(); // one prompt at a time
    EXPECT_EQ(onStage(), 1u);
    const auto* p = prompt().current();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->picture);
    EXPECT_DOUBLE_EQ(p->picture->height(), 360); // the server's picture, 480 x 360
    t->advance(review::openMs);
    EXPECT_EQ(events, std::vector<std::string>{"review-show"});

    // The close button 80 from the right edge and 80 above the picture; the review area's
    // centre 110 above the picture's bottom.
    const double W = app->g.W, H = app->g.H;
    engine::DisplayObjectRef closePicture;
    for (const auto& c : p->closeButton->children())
        if (c->name == "image") closePicture = c;
    ASSERT_TRUE(closePicture);
    const auto close = closePicture->contentBounds();
    EXPECT_NEAR(close.xMin, W - 80, 1);
    EXPECT_NEAR(close.yMin, H / 2 - 180 - 80, 1);
    const auto area = p->reviewArea->contentBounds();
    EXPECT_NEAR((area.yMin + area.yMax) / 2, H / 2 + 180 - 110, 1);
    EXPECT_NEAR(area.width(), W - 100, 1);

    t->engine().tap(W / 2, H / 2 + 70);
    t->engine().tap(close.xMin + 20, close.yMin + 20);
    EXPECT_EQ(events, (std::vector<std::string>{"review-show", "review-tapEventListener:review",
                                                "review-tapEventListener:close"}));
    events.clear();

    // A second remove during the fade fades again and says so again; the prompt goes once.
    EXPECT_TRUE(prompt().remove());
    t->advance(100);
    EXPECT_TRUE(prompt().remove());
    prompt().show(); // still closing: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"review-remove", "review-remove"}));
    t->advance(review::closeMs);
    EXPECT_EQ(onStage(), 0u);
    EXPECT_FALSE(prompt().current());
    EXPECT_TRUE(prompt().remove()); // none open: still true

    // A new prompt is not touched by what is left of the old one.
    prompt().show();
    t->advance(review::closeMs + review::openMs);
    EXPECT_EQ(onStage(), 1u);
    EXPECT_TRUE(prompt().current());
}

TEST_F(Review, NeverInDevelopedModeAndOnlyTheFirstPassOfTenThousandOpensIt) {
    auto& score = app->require<Model::scoreModel>();
    score.set(0);
    app->g.isDeveloped = true;
    prompt().show();
    EXPECT_EQ(onStage(), 0u);
    score.set(10001); // the one moment, while developed: it never comes later
    EXPECT_EQ(onStage(), 0u);
    app->g.isDeveloped = false;
    score.set(20000);
    EXPECT_EQ(onStage(), 0u);

    testsupport::TestAppOptions o;
    o.settings = {{"seed", 3}};
    t = std::make_unique<testsupport::TestApp>(o);
    app = &t->app();
    app->g.isDeveloped = false;
    app->require<Model::scoreModel>().set(10000); // not above
    EXPECT_EQ(onStage(), 0u);
    app->require<Model::scoreModel>().set(10000.5);
    EXPECT_EQ(onStage(), 1u);
}

TEST_F(Review, TheStoreTripFromThePromptPaysOneBellOnlyAfterMoreThanTenSeconds) {
    Controller::game::registerScene(*app);
    t->engine().scenes.gotoScene(Controller::game::sceneName);
    t->engine().advance(0);
    preload();
    prompt().show();
    t->advance(review::openMs);
    auto& bells = app->require<Model::ticketModel>();
    const int before = bells.getNumber();
    t->engine().tap(app->g.W / 2, app->g.H / 2 + 70); // the review area
    ASSERT_EQ(t->engine().native.openedURLs().size(), 1u);
    EXPECT_EQ(bells.getNumber(), before); // nothing yet
    auto away = [&](double s) {
        t->engine().suspend();
        t->engine().clock.advanceWall(s);
        t->engine().resume();
        t->engine().advance(0);
    };
    away(9);
    EXPECT_EQ(bells.getNumber(), before);
    away(12);
    EXPECT_EQ(bells.getNumber(), before + 1);
    away(30);
    EXPECT_EQ(bells.getNumber(), before + 1);
}

} // namespace
