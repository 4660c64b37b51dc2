/*
 * Follows scenes and overlays through their life by comparing the handler calls they write down.
 * Requests to the scene manager are only noted; the next advance carries them out, so tests call
 * advance(0) to apply one without letting time pass. Each Recorder appends to the log it shares
 * with the fixture, and take() joins and empties that log, so an expectation covers just the calls
 * since the last take(). Order within such a string matters as much as content.
 */
#include "EngineTest.h"

using enginetest::EngineTest;
using namespace engine;

namespace {

// A scene that writes down every handler call.
struct Recorder : Scene {
    std::vector<std::string>& log;
    explicit Recorder(std::vector<std::string>& l) : log(l) {}
    void note(const char* what, SceneEvent& e) {
        // Show and hide come twice and get their phase added, as in "game:show-will"; create and
        // destroy are written plain, as in "game:create".
        log.push_back(sceneName() + ":" + what +
                      (e.name == "show" || e.name == "hide" ? (e.phase == ScenePhase::Will ? "-will" : "-did") : ""));
    }
    void create(SceneEvent& e) override {
        note("create", e);
        RectDef d;
        d.width = 640;
        // Fills the whole stage, which gives the modal test something of the scene's to hit at
        // (300, 500).
        d.height = 1136;
        view->newRect(d);
    }
    void show(SceneEvent& e) override { note("show", e); }
    void hide(SceneEvent& e) override { note("hide", e); }
    void destroy(SceneEvent& e) override { note("destroy", e); }
};

struct SceneTest : EngineTest {
    std::vector<std::string> log;
    int made = 0;
    void SetUp() override {
        // Only the factories are registered here. A scene is made when first needed, which the
        // count in made lets a test check.
        for (const char* n : {"game", "level", "store"})
            e.scenes.add(n, [this] {
                ++made;
                return std::make_shared<Recorder>(log);
            });
    }
    std::string take() {
        std::string s;
        for (auto& l : log) s += (s.empty() ? "" : " ") + l;
        log.clear();
        return s;
    }
};

} // namespace

TEST_F(SceneTest, GotoTakesEffectAtTheFrameAndCreatesOnce) {
    e.scenes.gotoScene("game");
    EXPECT_EQ(e.scenes.current(), "");
    EXPECT_EQ(take(), "");
    e.advance(0);
    EXPECT_EQ(e.scenes.current(), "game");
    EXPECT_EQ(take(), "game:create game:show-will game:show-did");

    SceneOptions fade;
    fade.effect = "fade";
    fade.timeMs = 400;
    e.scenes.gotoScene("level", fade);
    // The old scene's hide-will and the new one's create and show-will all come on the first frame
    // of the fade.
    e.advance(0);
    EXPECT_EQ(take(), "game:hide-will level:create level:show-will");
    // 250 ms is past the middle of the 400 ms fade: the old scene is gone, the new one is still
    // appearing. The next 200 ms pass its end.
    e.advance(250);
    EXPECT_EQ(take(), "game:hide-did");
    EXPECT_FALSE(e.scenes.find("game")->view->isVisible);
    e.advance(200);
    EXPECT_EQ(take(), "level:show-did");
    EXPECT_EQ(e.scenes.find("level")->view->alpha, 1);

    e.scenes.gotoScene("game");
    // With no effect the whole change fits one frame, but both will calls still come before either
    // did. The scene was kept, so there is no second create and made stays at 2.
    e.advance(0);
    EXPECT_EQ(take(), "level:hide-will game:show-will level:hide-did game:show-did");
    EXPECT_EQ(made, 2);
}

TEST_F(SceneTest, OverlaysShowAboveTheSceneAndHideTwiceHarmlessly) {
    e.scenes.gotoScene("game");
    e.advance(0);
    take();
    SceneOptions o;
    o.effect = "fade";
    o.timeMs = 100;
    e.scenes.showOverlay("level", o);
    e.advance(0);
    EXPECT_EQ(e.scenes.overlay(), "level");
    EXPECT_EQ(take(), "level:create level:show-will");
    EXPECT_LT(e.scenes.find("level")->view->alpha, 1);
    e.advance(120);
    EXPECT_EQ(take(), "level:show-did");

    // Another overlay first hides the one shown; the scene beneath hears nothing.
    e.scenes.showOverlay("store", o);
    // The 120 ms cover one fade of 100 ms, so the overlay being replaced must go without a fade of
    // its own.
    e.advance(120);
    EXPECT_EQ(take(), "level:hide-will level:hide-did store:create store:show-will store:show-did");
    EXPECT_EQ(e.scenes.overlay(), "store");

    e.scenes.hideOverlay("fade", 100);
    e.scenes.hideOverlay("fade", 100);
    e.advance(120);
    // By now no overlay is shown. Three requests to hide must still give a single pair of hide
    // calls.
    e.scenes.hideOverlay();
    e.advance(0);
    EXPECT_EQ(take(), "store:hide-will store:hide-did");
    EXPECT_EQ(e.scenes.overlay(), "");
    EXPECT_EQ(e.scenes.current(), "game");
    EXPECT_FALSE(e.scenes.find("store")->view->isVisible);

    // Shown again: no second create.
    e.scenes.showOverlay("level");
    e.advance(0);
    EXPECT_EQ(take(), "level:show-will level:show-did");
}

TEST_F(SceneTest, AModalOverlayKeepsFingersFromTheSceneButNotFromTheStage) {
    e.scenes.gotoScene("game");
    e.advance(0);
    int sceneTaps = 0, stageTaps = 0, overlayTaps = 0;
    e.scenes.find("game")->view->on("tap", [&](TouchEvent&) { return ++sceneTaps, false; });
    auto bar = stage.newRect(rect(0, 1000, 640, 136));
    bar->on("tap", [&](TouchEvent&) { return ++stageTaps, false; });
    SceneOptions o;
    o.isModal = true;
    e.scenes.add("popup", [] {
        // Its content covers only the top left 100 by 100, so the tap at (300, 500) misses it and
        // would reach the scene if the overlay were not modal.
        struct Small : Scene {
            void create(SceneEvent&) override {
                RectDef d;
                d.width = 100;
                d.height = 100;
                view->newRect(d);
            }
        };
        return std::make_shared<Small>();
    });
    e.scenes.showOverlay("popup", o);
    e.advance(0);
    // Attached only now because the popup and its view are first made by the advance above.
    e.scenes.find("popup")->view->on("tap", [&](TouchEvent&) { return ++overlayTaps, false; });
    e.tap(50, 50);   // on the overlay
    e.tap(300, 500); // on the scene, beneath the modal overlay
    e.tap(300, 1050);
    EXPECT_EQ(overlayTaps, 1);
    EXPECT_EQ(sceneTaps, 0);
    EXPECT_EQ(stageTaps, 1);
    e.scenes.hideOverlay();
    e.advance(0);
    // The same tap now counts, which shows that the scene's listener worked all along and the
    // overlay was what held it back.
    e.tap(300, 500);
    EXPECT_EQ(sceneTaps, 1);
}

TEST_F(SceneTest, RemovedScenesAreDestroyedAndMadeAnew) {
    e.scenes.gotoScene("game");
    e.advance(0);
    take();
    e.scenes.removeScene("game");
    // A scene on show is hidden in full, both phases, before it is destroyed.
    e.advance(0);
    EXPECT_EQ(take(), "game:hide-will game:hide-did game:destroy");
    EXPECT_EQ(e.scenes.current(), "");
    EXPECT_EQ(e.scenes.find("game"), nullptr);
    e.scenes.gotoScene("game");
    e.advance(0);
    EXPECT_EQ(take(), "game:create game:show-will game:show-did");
    e.scenes.gotoScene("nowhere");
    // The unknown name goes unnoticed in gotoScene, which only notes the request; the error comes
    // from the frame that acts on it.
    EXPECT_THROW(e.advance(0), std::logic_error);
}
