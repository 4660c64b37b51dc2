// The score header: the band at the top of every screen with the score in digit pictures and
// the production rate in "匹/秒", yellow and pulsing during a production bonus. Built once by
// start-up, above every scene; it only listens to the score ledger, sends nothing, saves nothing.
#pragma once

#include "Module/object.h"

#include "engine/display/Display.h"
#include "engine/transition/Transitions.h"

#include <memory>
#include <string>

class App;

namespace Module {
class numberRow;
}

namespace View {

class headerView : public Module::object {
public:
    static constexpr double guardHeight = 150; // the top band whose taps never reach below
    static constexpr double pulseMs = 450;     // each half of the rate text's pulse
    static constexpr double pulseScale = 1.2;
    static constexpr double startNarrow = 0.8; // the rate text's width until the first pulse
    static constexpr engine::Color white{255, 255, 255, 255};
    static constexpr engine::Color fever{255, 247, 104, 255};

    explicit headerView(App& app);
    ~headerView() override;

    // Builds the header group on the engine's stage (once; a second call returns the same
    // group) and subscribes it to the score ledger.
    std::shared_ptr<engine::Group> create();

    // Redraws the score row from format(value, 0, letters), its right edge fixed, the unit
    // picture just after it; a row too long for the band is scaled down to fit.
    void setScore(double value);
    // The rate text for a rate: 1 decimal below 100, 0 from 100 on, then "匹/秒".
    static std::string rateText(double rate);
    // Starts the pulse of the rate text (a running pulse goes on; no second one starts).
    void incrementAnim();
    // Stops it and sets the scale to exactly 100 % both ways.
    void stopAnim();
    bool pulsing() const { return pulse_ != 0; }

    // The parts, for start-up and tests.
    std::shared_ptr<engine::Group> group() const { return group_; }
    std::shared_ptr<Module::numberRow> score() const { return score_; }
    std::shared_ptr<engine::DisplayObject> unit() const { return unit_; }
    std::shared_ptr<engine::Text> rate() const { return rate_; }

private:
    void onScoreEvent(Event& event);
    void setRate(double rate);
    void pulseStep(bool grow);

    App& app_;
    std::shared_ptr<engine::Group> group_;
    std::shared_ptr<Module::numberRow> score_;
    std::shared_ptr<engine::DisplayObject> unit_;
    std::shared_ptr<engine::Text> rate_;
    Listener listener_;
    engine::TransitionId pulse_ = 0; // the pulse step that runs, 0: none
};

} // namespace View
