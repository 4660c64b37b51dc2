/*
 * Brings a friend onto the field, grants its bonus when tapped and sends it away when its stay
 * runs out. Both the tap and the timer end in remove(), and show() refuses a newcomer until then.
 */
#include "Model/friendModel.h"

#include "App.h"

namespace Model {

template <> const std::vector<friend_>& visitorModelOf<friend_>::list() {
    static const std::vector<friend_> friends = {
        {1, "東雲P", "local://Images/friends/1-1.png", "local://Images/friends/1-2.png", "increment", 3.0, std::nullopt,
         60000},
        {2, "神オタ", "local://Images/friends/2-1.png", "local://Images/friends/2-2.png", "tap", std::nullopt, 100.0,
         60000},
    };
    return friends;
}

nlohmann::ordered_json toJson(const friend_& f) {
    nlohmann::ordered_json j = {
        {"id", f.id}, {"name", f.name}, {"image", f.image}, {"image2", f.image2}, {"bonus", f.bonus}};
    // Both multiplier keys are written even when empty, as null, so a record has the same fields
    // for either kind of bonus.
    j["increment"] = f.increment ? nlohmann::ordered_json(*f.increment) : nlohmann::ordered_json();
    j["tap"] = f.tap ? nlohmann::ordered_json(*f.tap) : nlohmann::ordered_json();
    j["duration"] = f.duration;
    return j;
}

std::optional<friend_> friendFromJson(const nlohmann::ordered_json& j) { return friendModel::catalogued(j); }

friendModel::friendModel(App& app)
    : visitorModelOf(app, 0x667269656e64ULL /* "friend" */, "score-showFriend", timerStartMs) {}

void friendModel::show(std::optional<int> id) {
    // Unlike an enemy, a friend already there is kept and its leave timer runs on.
    if (present_) return;
    present_ = id ? catalogued(*id) : list()[draw(list().size())];
    // A random draw yields a friend, so only a lookup by id can end here, and *id therefore holds
    // a value.
    if (!present_) {
        app_.print({"friendModel: no friend", *id});
        return;
    }
    begin(
        leaveMs, [this] { remove(); }, "friend-appear", "friend");
}

void friendModel::bonus() {
    if (!present_) return;
    // Sent before remove(), while the friend is still present to be put in the event.
    tell("friend-bonus", "friend");
    remove();
}

void friendModel::remove() {
    if (endVisit()) dispatchEvent(Event("friend-remove"));
}

} // namespace Model
