#include "Module/pictures.h"

#include "App.h"
#include "Module/display.h"

#include "engine/display/Image.h"

namespace Module {

namespace {
constexpr size_t kMaxNames = 4096; // names can come from server data: the table stops growing
} // namespace

pictures::pictures(App& app) : display_(app.require<display>()) {}

const std::string* pictures::known(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

engine::DisplayObjectRef pictures::newImage(engine::Group& parent, const std::string& name, double left, double top) {
    if (const std::string* file = known(name)) {
        engine::ImageDef def;
        def.path = *file;
        def.left = left;
        def.top = top;
        if (auto made = parent.newImage(def)) return made;
    }
    // The first time, and should the file have gone: the whole way.
    auto picture = display_.newImage(parent, name, left, top);
    // A download's file is the download cache's to answer.
    if (auto made = std::dynamic_pointer_cast<engine::Image>(picture);
        made && !display::isRemote(name) && files_.size() < kMaxNames)
        files_[name] = made->path();
    return picture;
}

} // namespace Module
