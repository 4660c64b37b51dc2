// What the old framework functions kept in globals, shared by the legacy files: the one loading
// indicator, the transfers of checkDownload2 and the connectivity probe under way, and the flag
// that callbacks check once the game is gone. Internal to Module/legacy*.cpp.
#pragma once

#include "App.h"
#include "engine/Engine.h"
#include "engine/display/Group.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Module::legacy::detail {

// What the old functions kept in globals: the one loading indicator and the transfers of
// checkDownload2 under way.
struct kept {
    explicit kept(App& app) : app_(app) {}
    ~kept() {
        *alive = false;
        for (auto& [path, p] : pending) app_.engine().http.cancel(p.request);
        app_.engine().timers.cancel(dotsTimer);
        app_.engine().timers.cancel(probeTimer);
        app_.engine().http.cancel(probeRequest);
    }
    struct Pending {
        engine::RequestId request = 0;
        std::vector<std::function<void()>> waiters;
    };
    App& app_;
    std::weak_ptr<engine::Group> loading;
    engine::TimerId dotsTimer = 0;
    std::unordered_map<std::string, Pending> pending; // by file path
    engine::RequestId probeRequest = 0;
    engine::TimerId probeTimer = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

inline std::shared_ptr<engine::Group> shared(engine::Group& g) {
    return std::static_pointer_cast<engine::Group>(g.shared_from_this());
}
inline engine::Group& parentOf(App& app, engine::Group* group) { return group ? *group : app.engine().stage(); }

inline std::shared_ptr<bool> aliveOf(App& app) { return app.require<kept>().alive; }

// An indicator's or overlay's background: w by h at left, top, black at alpha 180 (dim) or nearly
// transparent, swallowing touches unless passThrough.
void background(engine::Group& g, double left, double top, double w, double h, bool dim, bool passThrough);

} // namespace Module::legacy::detail
