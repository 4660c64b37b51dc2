// The old image buttons: from resource files, and from pictures fetched first (allowed hosts only).
#include "Module/legacy.h"
#include "Module/legacyState.h"

#include "App.h"
#include "Module/display.h"

#include <vector>

namespace Module::legacy {

using namespace detail;

namespace {

// Fetches every http(s) path of paths into the picture cache, then calls then with, per path,
// whether it is usable (a path of another kind is usable as it is). URLs off the allow-list fail.
void fetchAll(App& app, std::vector<std::string> paths, std::function<void(std::vector<bool>)> then) {
    struct Wait {
        std::vector<bool> ok;
        size_t left = 0;
        std::function<void(std::vector<bool>)> then;
    };
    auto w = std::make_shared<Wait>();
    w->ok.assign(paths.size(), true);
    w->then = std::move(then);
    w->left = paths.size() + 1; // one for this call, so nothing finishes before all have started
    auto alive = aliveOf(app);
    auto one = [w] {
        if (--w->left == 0) w->then(w->ok);
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string url = paths[i];
        if (!display::isRemote(url)) {
            one();
            continue;
        }
        if (!app.require<network>().allowedUrl(url)) {
            app.print({"legacy: a picture off the allowed hosts, not fetched"});
            w->ok[i] = false;
            one();
            continue;
        }
        // A transfer that never answers never calls back: the button is then simply never built.
        app.require<display>().checkDownload(url, [&app, alive, w, i, url, one] {
            if (!*alive) return;
            w->ok[i] = app.require<display>().cached(url).has_value();
            one();
        });
    }
    one();
}

// The button of the fetching functions, built once the pictures are there (into a group still on
// screen). failLine: logged when the normal picture failed ("" : nothing).
void fetchedButton(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action, double pushedMs, const char* failLine) {
    std::weak_ptr<engine::Group> where = shared(parentOf(app, group));
    fetchAll(app, {normal, pushed},
             [&app, normal, pushed, x, y, where, action, pushedMs, failLine](std::vector<bool> ok) {
                 if (!ok[0] && *failLine) app.print({failLine});
                 auto g = where.lock();
                 if (!ok[0] || !ok[1] || !g || g->removed()) return;
                 createObjectOptions o;
                 o.image = normal;
                 o.pushed = pushed;
                 o.x = x;
                 o.y = y;
                 o.group = g.get();
                 o.action = action;
                 o.pushedMs = pushedMs;
                 createObject(app, o);
             });
}

bool localOrRemote(const std::string& path) { return path.rfind("local://", 0) == 0 || display::isRemote(path); }

void prepare(App& app, const std::string& normal, const std::string& pushed, double x, double y, engine::Group* group,
             std::function<void()> action, const char* failLine) {
    // The popup's path rule: "local://" or http(s), for the normal and a named pushed picture.
    if (!localOrRemote(normal) || (!pushed.empty() && !localOrRemote(pushed))) return;
    fetchedButton(app, normal, pushed, x, y, group, std::move(action), 300, failLine);
}

} // namespace

engine::DisplayObjectRef createButton(App& app, const std::string& normal, const std::string& pushed, double x,
                                      double y, engine::Group* group, std::function<void()> action) {
    createObjectOptions o;
    o.image = normal;
    o.pushed = pushed;
    o.x = x;
    o.y = y;
    o.group = &parentOf(app, group);
    o.action = std::move(action);
    return createObject(app, o);
}

void createButton2(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action) {
    if (!display::isRemote(normal)) return;
    fetchedButton(app, normal, display::isRemote(pushed) ? pushed : "", x, y, group, std::move(action), 300, "");
}

engine::DisplayObjectRef createButton3(App& app, const std::string& normal, engine::Folder folder, const std::string&,
                                       engine::Folder, double x, double y, engine::Group* group,
                                       std::function<void()> action) {
    createObjectOptions o;
    o.image = normal;
    o.dir = folder;
    o.x = x;
    o.y = y;
    o.group = group;
    o.action = std::move(action);
    return createObject(app, o);
}

std::shared_ptr<engine::Group> createObject2(App& app, const createObjectOptions& options, double width,
                                             double height) {
    if (!options.group || options.group->removed()) return nullptr;
    auto holder = options.group->newGroup();
    createObjectOptions o = options;
    o.group = holder.get();
    o.hitArea = {width, height};
    auto picture = createObject(app, o);
    if (!picture) {
        holder->removeSelf();
        return nullptr;
    }
    holder->setReferencePoint(engine::refpoint::center);
    return holder;
}

void prePrepareResource(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                        engine::Group* group, std::function<void()> action) {
    prepare(app, normal, pushed, x, y, group, std::move(action), "error");
}

void prePrepareResource2(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                         engine::Group* group, std::function<void()> action) {
    prepare(app, normal, pushed, x, y, group, std::move(action), "library error");
}

void downloadImage(App& app, const std::string& normal, const std::string& pushed, double x, double y,
                   engine::Group* group, std::function<void()> action) {
    if (!display::isRemote(normal)) return;
    fetchedButton(app, normal, display::isRemote(pushed) ? pushed : "", x, y, group, std::move(action), 500, "");
}

} // namespace Module::legacy
