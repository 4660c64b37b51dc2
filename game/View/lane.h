// The play field's floor strip: an invisible band the width of the screen, the physics world's
// one body (static). No cat has a body, so nothing rests on it and it changes nothing on screen.
// Saves nothing; the body goes when the strip's group is removed or the strip is dropped.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"
#include "engine/physics/Physics.h"

#include <memory>

class App;

namespace View {

class lane : public Module::object {
public:
    static constexpr double height = 90; // content units
    static constexpr double density = 0.7, friction = 1, bounce = 0.1;

    class strip {
    public:
        engine::Handle<engine::Group> group; // the play field puts it in layer 1, at y = H - 480
        engine::Handle<engine::Rect> rect;   // W x 90, top-left at the group's origin
        engine::BodyId body = 0;

        // Builds the rectangle and gives it its body.
        void create();
        // The static body of the rectangle, once.
        void setGlavity(engine::Rect& rectangle);
        void start() {}
        ~strip();

    private:
        friend class lane;
        App* app_ = nullptr;
    };
    using stripRef = std::shared_ptr<strip>;

    explicit lane(App& app) : app_(app) {}

    // A floor strip on top of parent, its rectangle and body made.
    stripRef create(engine::Group& parent);

private:
    App& app_;
};

} // namespace View
