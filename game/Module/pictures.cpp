/*
 * Forwards lookups and picture making to display, which holds the table of found files; the class
 * itself keeps only a reference.
 */
#include "Module/pictures.h"

#include "App.h"
#include "Module/display.h"

namespace Module {

pictures::pictures(App& app) : display_(app.require<display>()) {}

const std::string* pictures::known(const std::string& name) const { return display_.known(name); }

engine::DisplayObjectRef pictures::newImage(engine::Group& parent, const std::string& name, double left, double top) {
    return display_.newImage(parent, name, left, top);
}

} // namespace Module
