#include "Model/reward.h"

#include "App.h"
#include "Plugin/browser.h"
#include "Model/saveFile.h"
#include "Module/lua.h"
#include "engine/Engine.h"

#include <algorithm>

namespace Model {

reward::reward(App& app) : app_(app) { init(); }

void reward::init() {
    list_ = nlohmann::ordered_json::array();
    const auto saved = saveFile::read(app_, file); // undecodable text is kept aside by read
    if (!saved) return;
    if (saved->is_array()) list_ = *saved;
    else saveFile::reject(app_, file, "not a list of visits");
}

void reward::appGet(const nlohmann::ordered_json& app) {
    init();
    const nlohmann::ordered_json id = app.is_object() && app.contains("id") ? app["id"] : nlohmann::ordered_json();
    // Plain equality: the number 5 and the text "5" are two apps.
    const bool seen = std::any_of(list_.begin(), list_.end(), [&id](const nlohmann::ordered_json& v) {
        return v.is_object() && v.contains("id") && v["id"] == id;
    });
    // The link is the server's: it opens as any page the game leaves for (Plugin::browser).
    // The visit counts whether or not it opened.
    const std::string url = app.is_object() && app.contains("url") ? lua::tostring(app["url"]) : "";
    if (!app_.require<Plugin::browser>().open(url)) app_.print({"reward: the app's link did not open"});
    dispatchEvent(Event("reward", {{"result", seen ? "fail" : "success"}}));
    list_.push_back({{"id", id}});
    saveFile::write(app_, file, list_);
}

} // namespace Model
