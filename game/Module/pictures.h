// Pictures of the resource folder that are made again and again (a tap's cat, its tool, the
// "+N" digits, the score's digits): the file a name was found at is remembered (by
// display::newImage, which keeps the table), so the next picture of that name is made from its
// file at once, without the name's resolution. Only names that gave a picture are remembered;
// anything else (a URL, a missing or refused name) goes the whole way through
// display::newImage every time, with its debug lines. Saves nothing.
#pragma once

#include "engine/display/Display.h"

#include <string>

class App;

namespace Module {

class display;

class pictures {
public:
    explicit pictures(App& app);

    // display::newImage(parent, name, left, top), the same picture at the same place.
    engine::DisplayObjectRef newImage(engine::Group& parent, const std::string& name, double left = 0, double top = 0);

    // The file a name gave a picture from before, or null.
    const std::string* known(const std::string& name) const;

private:
    display& display_;
};

} // namespace Module
