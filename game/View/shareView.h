// The share icon of the play field: once the share's wait is over a tap sends "share" (the game
// scene grants the bell or opens the share chooser); while it waits a tap only tells the player
// to wait. Follows "shareModel-show" of the share's wait; saves nothing. Its main popup (a
// Twitter and a LINE share with a placeholder text) is built but nothing in the game opens it.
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

    // The main popup, above everything: a veil that lets taps through, a rounded panel with its
    // text and picture, a Twitter and a LINE area (each closes the popup and shares the
    // placeholder text and link; the share's completion comes back as "share" {action}) and a
    // close area. Nothing in the game calls it.
    static constexpr const char* mainPopupText = "シェアするとチケット１枚もらえるよ！";
    static constexpr const char* mainPopupMessage = "シェアしてね！";
    static constexpr const char* mainPopupUrl = "https://example.com/";
    static constexpr double mainPopupWidth = 580, mainPopupHeight = 400;
    static constexpr uint8_t mainPopupVeilAlpha = 100; // of 255
    std::shared_ptr<engine::Group> newMainPopup();
    std::shared_ptr<engine::Group> mainPopup() const { return mainPopup_.lock(); }

private:
    void closeMainPopup();

    App& app_;
    std::vector<std::unique_ptr<waitIcon>> icons_;
    engine::Handle<engine::Group> mainPopup_;
};

} // namespace View
