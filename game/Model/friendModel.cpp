#include "Model/friendModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "Model/scoreModel.h"
#include "Module/seeded.h"
#include "engine/Engine.h"

namespace Model {

const std::vector<friend_>& friendModel::list() {
    static const std::vector<friend_> friends = {
        {1, "東雲P", "local://Images/friends/1-1.png", "local://Images/friends/1-2.png", "increment", 3.0,
         std::nullopt, 60000},
        {2, "神オタ", "local://Images/friends/2-1.png", "local://Images/friends/2-2.png", "tap", std::nullopt,
         100.0, 60000},
    };
    return friends;
}

nlohmann::ordered_json toJson(const friend_& f) {
    nlohmann::ordered_json j = {{"id", f.id}, {"name", f.name}, {"image", f.image}, {"image2", f.image2},
                                {"bonus", f.bonus}};
    j["increment"] = f.increment ? nlohmann::ordered_json(*f.increment) : nlohmann::ordered_json();
    j["tap"] = f.tap ? nlohmann::ordered_json(*f.tap) : nlohmann::ordered_json();
    j["duration"] = f.duration;
    return j;
}

std::optional<friend_> friendFromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = saveFile::whole(j, "id");
    const auto& all = friendModel::list();
    if (!id || *id < 1 || *id > static_cast<int>(all.size())) return std::nullopt;
    return all[*id - 1];
}

friendModel::friendModel(App& app) : app_(app), random_(Module::seeded(app, 0x667269656e64ULL /* "friend" */)) {
    scoreListener_ = makeListener([this](Event& e) {
        if (e.name == "score-showFriend") show(saveFile::whole(e.fields, "id"));
    });
    app_.require<scoreModel>().addEventListener(scoreListener_);
}

friendModel::~friendModel() {
    app_.engine().timers.cancel(leaveTimer_);
    app_.engine().timers.cancel(startTimer_);
    if (app_.loaded<scoreModel>()) app_.require<scoreModel>().removeEventListener(scoreListener_);
}

bool friendModel::leavePending() const { return app_.engine().timers.active(leaveTimer_); }

void friendModel::show(std::optional<int> id) {
    if (present_) return;
    const auto& all = list();
    if (!id) {
        present_ = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random_)];
    } else if (*id >= 1 && *id <= static_cast<int>(all.size())) {
        present_ = all[*id - 1];
    } else {
        app_.print({"friendModel: no friend", *id});
        return;
    }
    auto& timers = app_.engine().timers;
    timers.cancel(leaveTimer_);
    leaveTimer_ = timers.after(leaveMs, [this](engine::TimerEvent&) {
        leaveTimer_ = 0;
        remove();
    });
    Event ev("friend-appear");
    ev["friend"] = toJson(*present_);
    dispatchEvent(ev);
}

void friendModel::bonus() {
    if (!present_) return;
    Event ev("friend-bonus");
    ev["friend"] = toJson(*present_);
    dispatchEvent(ev);
    remove();
}

void friendModel::remove() {
    if (!present_) return;
    present_.reset();
    app_.engine().timers.cancel(leaveTimer_);
    leaveTimer_ = 0;
    dispatchEvent(Event("friend-remove"));
}

void friendModel::timerStart() {
    auto& timers = app_.engine().timers;
    timers.cancel(startTimer_);
    startTimer_ = timers.after(timerStartMs, [this](engine::TimerEvent&) {
        startTimer_ = 0;
        show();
    });
}

void friendModel::timerStop() {
    app_.engine().timers.cancel(startTimer_);
    startTimer_ = 0;
}

} // namespace Model
