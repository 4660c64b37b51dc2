// The first-run tutorial's four overlays: free groups on the engine's stage, above the header,
// the tab bar and the scenes, opened by start-up for the tutorial step. They never change the
// step: they report on this module ("tutorial-finish1", "-finish2", "-finish4"). Saves nothing.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <memory>
#include <vector>

class App;

namespace View {

class tutorialView : public Module::object {
public:
    static constexpr uint8_t veilAlpha = 210; // of 255
    static constexpr double nextWidth = 380, nextHeight = 100;
    static constexpr double nextBelow = 220;    // the next area's centre under the page's
    static constexpr double bobMs = 400;        // each way of the arrow's swing
    static constexpr double bob = 20;           // content units each way
    static constexpr double adsDelayMs = 1200;  // after an overlay opens, the ads go down
    static constexpr double frontDelayMs = 300; // the third overlay comes back above the cat popup
    static constexpr int lessonTaps = 15;
    static constexpr double lessonBlocker = 400;               // the bottom band the lesson blocks
    static constexpr double lessonTop = 0, lessonBottom = 590; // the play field's tap zone

    // The pieces of one overlay. Members that the overlay's phase has no use for stay null.
    struct overlay {
        int number = 0; // 1 to 4
        std::shared_ptr<engine::Group> group;
        std::shared_ptr<engine::Group> pageGroup;    // veil, page and next area
        std::shared_ptr<engine::DisplayObject> page; // the picture page
        int pageNumber = 0;                          // 1 to 5
        std::shared_ptr<engine::Rect> next, counter, levelArea, catArea;
        std::shared_ptr<engine::Rect> blockBottom, blockBottomLeft, blockBottomRight, blockTop;
        std::shared_ptr<engine::DisplayObject> arrow;
        engine::TransitionId step = 0; // the arrow's running swing
        int taps = 0;                  // the lesson's count
        char phase = 0;                // the third overlay: 'A' to 'D'
        bool removed() const { return !group || group->removed(); }
    };

    explicit tutorialView(App& app);
    ~tutorialView() override;

    // Each opens its overlay at once, on top of everything on the stage now.
    void tuto1(); // step 0: page 1
    void tuto2(); // step 1: the lesson of 15 taps on the play field
    void tuto3(); // step 2: page 2, then the way to the second cat's unlock button
    void tuto4(); // step 3: what is left of the third overlay goes; pages 3, 4 and 5

    // The overlay opened last, while it is up (null once it is gone).
    std::shared_ptr<overlay> current() const;
    // The third overlay of this run, until the fourth removes it.
    std::shared_ptr<overlay> third() const;

private:
    std::shared_ptr<overlay> open(int number);
    void addPage(overlay& o, int pageNumber, std::function<void()> onNext);
    void setPage(overlay& o, int pageNumber);
    std::shared_ptr<engine::Rect> blocker(engine::Group& parent, double left, double top, double w, double h);
    std::shared_ptr<engine::Rect> area(engine::Group& parent, double left, double top, double w, double h);
    void addArrow(overlay& o);
    // Swings the arrow to `to` and back to `from` along x (or y), for as long as it is there.
    void swing(const std::shared_ptr<overlay>& o, bool alongX, double to, double from);
    void stopSwing(overlay& o);
    void hideAdsLater();
    void close(overlay& o);

    void phaseB(const std::shared_ptr<overlay>& o);
    void phaseC(const std::shared_ptr<overlay>& o);
    void phaseD(const std::shared_ptr<overlay>& o);

    App& app_;
    std::weak_ptr<overlay> current_;
    std::shared_ptr<overlay> third_;
    std::vector<std::shared_ptr<overlay>> open_; // every overlay up now
};

} // namespace View
