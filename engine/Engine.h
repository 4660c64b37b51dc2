// The engine a game stands on: clock, timers, folders, network, the display tree, input,
// transitions, scenes, alerts, runtime listeners and system events, on one thread.
// One Engine per game; a test builds a headless one on a virtual clock and throws it away.
// It saves nothing and knows nothing of the game.
//
// The frame, in order: input and system events -> outside polls -> http.pump() -> timers -> enterFrame
// listeners -> transitions -> physics -> pending scene changes -> draw (window: only
// when something on screen changed; headless: only for a screenshot).
//
// Usage:
//   engine::Engine e(config);                         // headless unless config.headless = false
//   auto r = e.stage().newRect(def);                  // objects above every scene
//   r->on("tap", [](engine::TouchEvent& ev) { return true; });
//   e.transitions.to(r, {.timeMs = 300, .alpha = 0}); // designated initialisers work too
//   e.scenes.add("game", [] { return std::make_shared<GameScene>(); });
//   e.scenes.gotoScene("game");
//   e.showAlert({"", "フィーバー鈴を１枚GETしました！！", {"OK"}, [](int button) {}});
//   e.advance(1000); e.tap(320, 400); e.screenshot("shot.png");   // headless driving
//   return e.run();                                   // window: until the player quits
#pragma once

#include "engine/Clock.h"
#include "engine/EngineConfig.h"
#include "engine/Folders.h"
#include "engine/Runtime.h"
#include "engine/Timers.h"
#include "engine/audio/Audio.h"
#include "engine/display/Display.h"
#include "engine/input/Input.h"
#include "engine/native/Native.h"
#include "engine/net/Http.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scenes.h"
#include "engine/transition/Transitions.h"
#include "engine/widget/Alerts.h"
#include "engine/widget/ScrollView.h"
#include "engine/widget/TextInput.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Backend;
class SignalWatch;

class Engine {
    EngineConfig config_; // first: every member below reads it

public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& config() const { return config_; }
    const DeviceInfo& device() const { return config_.device; }
    double contentWidth() const { return config_.contentWidth; }
    double contentHeight() const { return config_.contentHeight; }
    bool headless() const;

private:
    std::unique_ptr<Backend> backend_;

public:
    Clock clock;
    Timers timers{clock};
    Folders folders;
    Http http;
    // Sound and music on SDL_mixer channels (the dummy driver when headless).
    Audio audio{clock, AudioConfig{.headless = config_.headless}};
    // The HTTP of a page the player is away on (suspendFor): it alone is pumped while away, so the
    // game's own requests wait for its return, as a phone's suspended app does.
    Http pageHttp;
    // Opening URLs in the browser (recorded only when headless).
    Native native{NativeConfig{.headless = config_.headless}};
    Runtime runtime;
    Display display;
    Input input{display, runtime};
    Transitions transitions{clock};
    Scenes scenes{display, clock};
    // Typed text for the text field that has the keyboard (injected by tests when headless).
    TextInput textInput{config_.headless};
    // The physics world, stepped once a frame after the transitions (fixed 1/60 s steps).
    Physics physics;
    // Further steps of the physics stage, called after the world's with the frame's length.
    std::vector<std::function<void(double dtMs)>> physicsSteps;
    // Called at every frame right after the input, suspended or not (a suspended window still
    // runs a frame of no time every quarter second): for what outside the game must be heard
    // even when it is away, like a second start asking it to the front. Returns a key for
    // removeOutsidePoll.
    uint64_t addOutsidePoll(std::function<void()> poll);
    void removeOutsidePoll(uint64_t key);

    // The stage: objects the game puts here lie above every scene, below the alerts.
    Group& stage() { return display.stage(); }
    // Later touch events of finger id go to object only; nullptr releases (id < 0: all).
    void setFocus(DisplayObject* object, int id = -1) { input.setFocus(object, id); }

    // Alerts drawn by the engine, above everything.
    AlertId showAlert(AlertDef def) { return alerts_.show(std::move(def)); }
    void cancelAlert(AlertId id) { alerts_.cancel(id); }
    std::vector<AlertInfo> alerts() const { return alerts_.list(); } // back() is the topmost
    bool pressAlert(int button) { return alerts_.press(button); }    // 1-based, topmost alert

    // --- driving ---
    // One frame of dtMs (the clock must already show the frame's time).
    void frame(double dtMs);
    // Headless: runs frames of 1000/60 ms until ms have passed (the last one shorter), each
    // advancing engine and wall time; advance(0) runs one frame of no time (pending scene
    // changes apply). While suspended only the wall clock moves and no frame runs.
    // beforeFrame, when given, runs before each frame (e.g. to give a real server a moment).
    void advance(double ms, const std::function<void()>& beforeFrame = {});
    // Window: frames in real time until the player quits (or a signal); returns 0.
    int run();

    // Input at content coordinates, dispatched at once (as a frame's input step would).
    void touch(TouchPhase phase, double x, double y, int id = 0);
    void tap(double x, double y, int id = 0); // down and up at the same point
    // Draws the current frame and saves it as PNG; false when it can't be written.
    bool screenshot(const std::string& path);

    // System events, dispatched at once to the runtime's system listeners.
    void suspend();
    void resume();
    void exit();
    void openWith(const std::string& url); // "applicationOpen"
    // The window comes to the front (a second start handed over to this game); counted, so a
    // headless run can tell it was asked.
    void raise();
    uint64_t raises() const { return raises_; }
    // Leaving the game for a page (on a phone: the store, LINE, a browser): at the start of the
    // next frame (so a tap that opens it ends first) page goes to the top of the alert layer and
    // the engine suspends as by suspend(). While away, frames run only the page: it takes the
    // fingers, pageHttp is pumped and the screen redrawn; timers, transitions, frame listeners,
    // the game's HTTP and engine time stand still, and only the wall clock goes on. resume() does
    // not end it (the player is still on the page): comeBack() takes the page down and resumes,
    // and so does the page's own removal.
    void suspendFor(std::shared_ptr<DisplayObject> page);
    void comeBack();
    bool away() const { return awayPage_ != nullptr; }
    bool suspended() const { return suspended_; }
    bool exited() const { return exited_; }
    uint64_t frames() const { return frameCount_; }

private:
    void start();
    void system(const char* type, const std::string& url = "");
    void leaveForPage(); // the suspendFor that waited for its frame
    void pageFrame();    // a frame while away on a page

    Alerts alerts_{display};
    std::unique_ptr<SignalWatch> signals_;
    bool started_ = false, suspended_ = false, exited_ = false;
    bool physicsMoved_ = false; // bodies moved in the last frame: keep the frame rate
    std::shared_ptr<DisplayObject> pendingPage_, awayPage_;
    uint64_t frameCount_ = 0;
    uint64_t raises_ = 0;
    std::map<uint64_t, std::function<void()>> outsidePolls_;
    uint64_t nextOutsidePoll_ = 1;
    void pollOutside();
};

} // namespace engine
