// The wall-clock wait that the rewarded video and the share each keep before they may earn a
// fever bell again: a record {"showTime": epoch seconds of the last paid one} in its own file,
// a countdown that recomputes the rest from the system clock once a second (so it goes on while
// the game is closed), and the wait text ("03:00", "90:00": minutes never carry into hours).
#pragma once

#include "Module/object.h"
#include "engine/Timers.h"

#include <string>

class App;

namespace Model {

// Whole minutes with at least two digits, ":", two-digit seconds.
std::string waitText(double seconds);

class waitModel : public Module::object {
public:
    static constexpr double stepMs = 1000;

    waitModel(App& app, const char* file, double waitSeconds);
    ~waitModel() override;

    // Remaining = wait - (now - showTime): above 0 a "wait" step and the next one a second later,
    // else the wait is over (one "prepared", and the countdown stops).
    void start();
    // One "wait" step with the text of seconds, and start again 1000 ms later.
    void countDown(double seconds);
    void save();

    double showTime() {
        load();
        return showTime_;
    }
    double remaining();
    bool waiting() const { return step_ != 0; }

protected:
    // Loads the record once per run; the first start writes now - wait, so the wait is over.
    void load();
    // A new wait from now, saved, and its countdown.
    void restart();
    void cancelStep();
    virtual void waitStep(const std::string& time) = 0;
    virtual void prepared() = 0;

    App& app_;

private:
    const char* file_;
    double wait_;
    double showTime_ = 0;
    bool loaded_ = false;
    engine::TimerId step_ = 0;
};

} // namespace Model
