// The rewarded-video icon of the play field and its popup. A tap on the ready icon opens the
// popup (the ads go down while it is up); "watch" sends "adsView-show", the close box
// "adsView-cancel". In developed mode a ready icon grants a fever bell at every tap instead
// (analytics "live_rewardedvideo").
// Follows "adsModel-show" of the video's wait; saves nothing.
#pragma once

#include "Module/object.h"
#include "View/waitIcon.h"

#include "engine/display/Group.h"

#include <memory>

class App;

namespace View {

class adsView : public Module::object {
public:
    static constexpr const char* waitMessage = "もう少し待ってね！";
    static constexpr const char* bellMessage = "フィーバー鈴を１枚GETしました！！";

    explicit adsView(App& app);
    ~adsView() override;

    // Builds a video icon with its 110 x 110 tap area's top-left at (x, y) in group and returns
    // its group. The play field builds one.
    std::shared_ptr<engine::Group> show(engine::Group& group, double x, double y);
    // The last icon's remove, which does nothing (no wait model sends the phase that calls it).
    void remove() {}

    waitIcon* icon() const { return icons_.empty() ? nullptr : icons_.back().get(); }
    // The video popup while it is up.
    std::shared_ptr<engine::Group> popup() const { return popup_.lock(); }

private:
    void tapped(bool ready);
    void openPopup();
    void closePopup(const char* eventName);

    App& app_;
    std::vector<std::unique_ptr<waitIcon>> icons_;
    engine::Handle<engine::Group> popup_;
};

} // namespace View
