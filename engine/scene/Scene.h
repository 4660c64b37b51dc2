// A scene: a view group and four handlers the scene manager calls. "create" comes once,
// before the first show; "show" and "hide" come twice each, phase Will before the change on
// screen and Did after it; "destroy" when the scene is removed. Owns nothing but its view.
#pragma once

#include "engine/display/Group.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace engine {

enum class ScenePhase { Will, Did };

struct SceneEvent {
    std::string name; // "create", "show", "hide", "destroy"
    ScenePhase phase = ScenePhase::Will;
    std::string sceneName;
    bool isOverlay = false;
    std::string parentName; // overlays: the scene they lie over
    nlohmann::json params;  // what gotoScene / showOverlay passed
};

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create(SceneEvent&) {}
    virtual void show(SceneEvent&) {}
    virtual void hide(SceneEvent&) {}
    virtual void destroy(SceneEvent&) {}

    std::shared_ptr<Group> view; // set by the manager before create
    const std::string& sceneName() const { return name_; }

private:
    friend class Scenes;
    std::string name_;
};

} // namespace engine
