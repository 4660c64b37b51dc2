/*
 * Makes an invisible floor rectangle with one static physics body, which the strip holds by id and
 * removes in its destructor.
 */
#include "View/lane.h"

#include "App.h"
#include "engine/Engine.h"

namespace View {

lane::stripRef lane::create(engine::Group& parent) {
    auto s = std::make_shared<strip>();
    // Must precede create(), which reads the screen width and the physics world through it.
    s->app_ = &app_;
    auto g = parent.newGroup();
    g->name = "lane";
    s->group = g;
    s->create();
    s->start();
    return s;
}

void lane::strip::create() {
    auto g = group.lock();
    // Does nothing once the group is gone or while the rectangle still exists.
    if (!g || !rect.expired()) return;
    engine::RectDef def;
    def.width = app_->g.W;
    def.height = height;
    auto r = g->newRect(def);
    r->name = "floor";
    r->isVisible = false;
    rect = r;
    setGlavity(*r);
}

void lane::strip::setGlavity(engine::Rect& rectangle) {
    // A nonzero id means the body exists, so a repeat call adds none.
    if (body) return;
    engine::BodyDef def;
    def.type = engine::BodyType::Static;
    def.width = rectangle.width();
    def.height = rectangle.height();
    def.density = density;
    def.friction = friction;
    def.bounce = bounce;
    def.object = std::static_pointer_cast<engine::DisplayObject>(rectangle.shared_from_this());
    body = app_->engine().physics.addBody(def);
}

lane::strip::~strip() {
    if (app_ && body) app_->engine().physics.removeBody(body);
}

} // namespace View
