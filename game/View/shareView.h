// The share icon of the play field: once the share's wait is over a tap sends "share" (the game
// scene grants the bell or opens the share chooser); while it waits a tap only tells the player
// to wait. Follows "shareModel-show" of the share's wait; saves nothing.
#pragma once

#include "Module/object.h"
#include "View/waitIcon.h"

#include "engine/display/Group.h"

#include <memory>

class App;

namespace View {

class shareView : public Module::object {
public:
    static constexpr const char* waitMessage = "まだシェアできません。もう少し待って下さい。";

    explicit shareView(App& app);

    // Builds a share icon with its 110 x 110 tap area's top-left at (x, y) in group and returns
    // its group. The play field builds one.
    std::shared_ptr<engine::Group> newIcon(engine::Group& group, double x, double y);

    waitIcon* icon() const { return icons_.empty() ? nullptr : icons_.back().get(); }

private:
    App& app_;
    std::vector<std::unique_ptr<waitIcon>> icons_;
};

} // namespace View
