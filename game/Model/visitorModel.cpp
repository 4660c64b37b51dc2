#include "Model/visitorModel.h"

#include "App.h"
#include "engine/Engine.h"
#include "Model/saveFile.h"
#include "Model/scoreModel.h"
#include "Module/seeded.h"

#include <string>

namespace Model {

visitorModel::visitorModel(App& app, uint64_t seedTag, const char* showEvent, double startMs)
    : app_(app), startMs_(startMs), random_(Module::seeded(app, seedTag)) {
    scoreListener_ = makeListener([this, name = std::string(showEvent)](Event& e) {
        if (e.name == name) show(saveFile::whole(e.fields, "id"));
    });
    app_.require<scoreModel>().addEventListener(scoreListener_);
}

visitorModel::~visitorModel() {
    app_.engine().timers.cancel(visitTimer_);
    app_.engine().timers.cancel(startTimer_);
    if (app_.loaded<scoreModel>()) app_.require<scoreModel>().removeEventListener(scoreListener_);
}

size_t visitorModel::draw(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

void visitorModel::endVisitAfter(double ms, std::function<void()> end) {
    auto& timers = app_.engine().timers;
    timers.cancel(visitTimer_);
    visitTimer_ = timers.after(ms, [this, end = std::move(end)](engine::TimerEvent&) {
        visitTimer_ = 0;
        end();
    });
}

void visitorModel::cancelVisitEnd() {
    app_.engine().timers.cancel(visitTimer_);
    visitTimer_ = 0;
}

bool visitorModel::visitEndPending() const { return app_.engine().timers.active(visitTimer_); }

void visitorModel::timerStart() {
    auto& timers = app_.engine().timers;
    timers.cancel(startTimer_);
    startTimer_ = timers.after(startMs_, [this](engine::TimerEvent&) {
        startTimer_ = 0;
        show();
    });
}

void visitorModel::cancelPlannedVisit() {
    app_.engine().timers.cancel(startTimer_);
    startTimer_ = 0;
}

std::optional<size_t> visitorModel::catalogueIndex(int id, size_t count) {
    if (id < 1 || static_cast<size_t>(id) > count) return std::nullopt;
    return static_cast<size_t>(id - 1);
}

std::optional<size_t> visitorModel::catalogueIndex(const nlohmann::ordered_json& record, size_t count) {
    if (!record.is_object()) return std::nullopt;
    const auto id = saveFile::whole(record, "id");
    return id ? catalogueIndex(*id, count) : std::nullopt;
}

} // namespace Model
