/*
 * Counts the bells and runs one fever at a time on an engine timer. use spends a bell, starts the
 * timer and announces the fever; the timer then calls finish, which announces the end. Both go by
 * timer_, where 0 means that no fever runs.
 */
#include "Model/ticketModel.h"

#include "App.h"
#include "Model/saveFile.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace Model {

ticketModel::ticketModel(App& app) : app_(app) {
    if (auto saved = saveFile::read(app_, file)) {
        if (!saved->is_object()) {
            saveFile::reject(app_, file, "not a record of bells");
            save();
            return;
        }
        // A count that is missing or not a number is 0; a fraction or a negative is made whole.
        const double n = saveFile::number(*saved, "number").value_or(0);
        // 2.7 becomes 2, while -3 and a value that is not a number become 0. The cap of 1e9 keeps
        // the cast within int.
        number_ = n > 0 ? static_cast<int>(std::min(std::floor(n), 1e9)) : 0;
    } else {
        save();
    }
}

// The timer's callback holds this, so it must not outlive the model.
ticketModel::~ticketModel() { app_.engine().timers.cancel(timer_); }

int ticketModel::getNumber() {
    dispatchEvent(Event("ticket-getNum", {{"number", number_}}));
    return number_;
}

int ticketModel::addNumber() {
    ++number_;
    save();
    return getNumber();
}

int ticketModel::reductionNumber() {
    if (number_ > 0) --number_;
    save();
    return getNumber();
}

void ticketModel::use() {
    if (getNumber() > 0) {
        startedMs_ = app_.engine().clock.nowMs();
        reductionNumber();
        // Without this, the timer of a fever already running would end the new one early.
        app_.engine().timers.cancel(timer_);
        timer_ = app_.engine().timers.after(ticket_.duration, [this](engine::TimerEvent&) { finish(); });
        dispatchEvent(Event(
            "ticket",
            {{"phase", "started"},
             {"ticket", {{"duration", ticket_.duration}, {"increment", ticket_.autoRate}, {"tap", ticket_.tapRate}}}}));
    } else {
        dispatchEvent(Event("ticket", {{"phase", "erroroccurred"}, {"reason", "not have."}}));
    }
}

void ticketModel::finish() {
    if (!timer_) return;
    app_.engine().timers.cancel(timer_);
    // Cleared before the event, so a listener that asks running() gets false.
    timer_ = 0;
    dispatchEvent(Event("ticket", {{"phase", "finished"}}));
}

double ticketModel::remainingMs() const {
    if (!timer_) return 0;
    // A fever begun at 5000 has 15000 left at 20000; a timer that fires late gives 0, not a
    // negative.
    return std::max(0.0, ticket_.duration - (app_.engine().clock.nowMs() - startedMs_));
}

const ticket& ticketModel::get() {
    nlohmann::ordered_json t = {{"name", ticket_.name},         {"detail", ticket_.detail},
                                {"tapRate", ticket_.tapRate},   {"autoRate", ticket_.autoRate},
                                {"duration", ticket_.duration}, {"image", ticket_.image},
                                {"num", ticket_.num},           {"number", number_}};
    dispatchEvent(Event("ticket-get", {{"ticket", std::move(t)}}));
    return ticket_;
}

void ticketModel::save() { saveFile::write(app_, file, {{"number", number_}}); }

std::vector<std::string> ticketModel::picturePaths() { return {ticket().image.substr(8)}; }

} // namespace Model
