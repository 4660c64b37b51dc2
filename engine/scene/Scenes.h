// The scene manager: scenes registered by name with a factory, one current scene, at most one
// overlay above it, fades between them. Requests (goto, show/hide overlay) are queued and take
// effect between the frame's update and its draw, in the order they came. Scene views live in
// the display's scene layer, below everything else on screen. Saves nothing.
#pragma once

#include "engine/scene/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Clock;
class Display;
class Rect;

struct SceneOptions {
    std::string effect{}; // "" (none), "fade" (out, then in), "crossFade"; others fade
    double timeMs = 0;
    bool isModal = false; // overlays: the scene beneath gets no touches or taps
    nlohmann::json params{};
};

// Called once, at the first goto or showOverlay of its name (again after removeScene). A
// module that is itself the scene may hand out a non-owning pointer to itself:
//     [&mod] { return std::shared_ptr<engine::Scene>(std::shared_ptr<void>(), &mod); }
using SceneFactory = std::function<std::shared_ptr<Scene>()>;

class Scenes {
public:
    Scenes(Display& display, const Clock& clock) : display_(display), clock_(clock) {}
    ~Scenes();
    Scenes(const Scenes&) = delete;
    Scenes& operator=(const Scenes&) = delete;

    // A second add of a name replaces its factory (a created scene stays as it is).
    void add(const std::string& name, SceneFactory factory);
    bool has(const std::string& name) const { return factories_.count(name) != 0; }

    void gotoScene(const std::string& name, SceneOptions options = {});
    void showOverlay(const std::string& name, SceneOptions options = {});
    // Harmless when no overlay is shown.
    void hideOverlay(const std::string& effect = "", double timeMs = 0);
    // Hides the scene if shown, calls destroy and drops its view; the next goto creates it anew.
    void removeScene(const std::string& name);
    // Drops every scene and pending change at once, without events (the factories stay): for the
    // end of a game whose scenes use what it tears down next.
    void clear();

    // Names after the requests applied so far ("" when none).
    const std::string& current() const { return current_; }
    const std::string& overlay() const { return overlay_; }
    Scene* find(const std::string& name) const;
    bool busy() const { return !fades_.empty() || !pending_.empty(); }

    // --- engine side: called once a frame, between update and draw ---
    void update();

private:
    enum class Kind { Goto, ShowOverlay, HideOverlay, Remove };
    struct Request {
        Kind kind;
        std::string name;
        SceneOptions options;
    };
    struct Fade {
        std::weak_ptr<Group> view;
        double from, to, startMs, timeMs;
        std::function<void()> done;
    };
    Scene* obtain(const std::string& name, const SceneOptions& options, bool overlay);
    void send(Scene* scene, const char* event, ScenePhase phase, const SceneOptions& options, bool overlay);
    void apply(Request& r);
    void finishFades();
    void stepFades();
    void fade(const std::shared_ptr<Group>& view, double from, double to, double delayMs, double timeMs,
              std::function<void()> done);
    void doHideOverlay(const std::string& effect, double timeMs);

    Display& display_;
    const Clock& clock_;
    std::map<std::string, SceneFactory> factories_;
    std::map<std::string, std::shared_ptr<Scene>> scenes_;
    std::vector<Request> pending_;
    std::vector<Fade> fades_;
    std::string current_, overlay_;
    std::shared_ptr<Rect> blocker_;
};

} // namespace engine
