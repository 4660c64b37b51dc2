#include "Model/waitModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "engine/Engine.h"

#include <cmath>
#include <cstdio>

namespace Model {

std::string waitText(double seconds) {
    // Fractions are dropped and negative or non-finite input counts as 0, so 90.7 gives "01:30"
    // and -5 gives "00:00".
    const long long s = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}

waitModel::waitModel(App& app, const char* file, double waitSeconds) : app_(app), file_(file), wait_(waitSeconds) {}

// The pending timer's callback holds this object's bare pointer, so it must not outlive it.
waitModel::~waitModel() { app_.engine().timers.cancel(step_); }

void waitModel::load() {
    if (loaded_) return;
    loaded_ = true;
    auto saved = saveFile::read(app_, file_); // undecodable text is kept aside by read
    std::optional<double> at;
    if (saved) {
        at = saved->is_object() ? saveFile::number(*saved, "showTime") : std::nullopt;
        if (!at) saveFile::reject(app_, file_, "no showTime");
    }
    if (at) {
        showTime_ = *at;
        return;
    }
    showTime_ = static_cast<double>(app_.engine().clock.wallEpoch()) - wait_; // ready at once
    save();
}

void waitModel::save() {
    // Whole seconds as a whole number, the way the record was always written.
    if (showTime_ == std::floor(showTime_) && std::fabs(showTime_) < 9007199254740992.0)
        saveFile::write(app_, file_, {{"showTime", static_cast<long long>(showTime_)}});
    else saveFile::write(app_, file_, {{"showTime", showTime_}});
}

double waitModel::remaining() {
    load();
    return wait_ - (static_cast<double>(app_.engine().clock.wallEpoch()) - showTime_);
}

void waitModel::cancelStep() {
    app_.engine().timers.cancel(step_);
    step_ = 0;
}

void waitModel::start() {
    cancelStep(); // one countdown, however often it is started
    // With a wait of 180 and a record 60 seconds old, the rest is 120.
    const double rest = remaining();
    if (rest > 0) countDown(rest);
    else prepared();
}

void waitModel::countDown(double seconds) {
    cancelStep();
    waitStep(waitText(seconds));
    step_ = app_.engine().timers.after(stepMs, [this](engine::TimerEvent&) {
        // This timer has fired, so its id is cleared before start() tries to cancel it.
        step_ = 0;
        start();
    });
}

void waitModel::restart() {
    load();
    showTime_ = static_cast<double>(app_.engine().clock.wallEpoch());
    save();
    start();
}

} // namespace Model
