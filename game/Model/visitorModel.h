// What the two visitors' models share (enemyModel, friendModel): the score model's event that
// brings one, the timer that ends a visit, a visit planned some ms ahead, the seeded draw and the
// catalogue lookup of an event's record. Saves nothing; sends no event itself.
#pragma once

#include "Module/object.h"

#include "engine/Timers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

class App;

namespace Model {

class visitorModel : public Module::object {
public:
    // A visitor comes: the one of that id, or one drawn at random.
    virtual void show(std::optional<int> id = std::nullopt) = 0;
    // A visitor startMs from now (a pending call is put off). Nothing in the game calls it.
    void timerStart();

    // The draw of the visitor; seeded from the "seed" setting when there is one.
    std::mt19937_64& generator() { return random_; }

    // The place in a catalogue of count visitors of an id (ids count from 1), or of a record's
    // "id"; nothing for an id that names no visitor or a record that is no object.
    static std::optional<size_t> catalogueIndex(int id, size_t count);
    static std::optional<size_t> catalogueIndex(const nlohmann::ordered_json& record, size_t count);

protected:
    // Listens to the score model for showEvent (a visit that fell due while the game was
    // closed) and calls show with its "id"; startMs is timerStart's delay.
    visitorModel(App& app, uint64_t seedTag, const char* showEvent, double startMs);
    ~visitorModel() override;

    // One of n (at least 1), drawn at random.
    size_t draw(size_t n);
    // end() runs ms from now, in place of a visit end already pending.
    void endVisitAfter(double ms, std::function<void()> end);
    void cancelVisitEnd();
    bool visitEndPending() const;
    // Calls timerStart's visit off.
    void cancelPlannedVisit();

    App& app_;

private:
    double startMs_;
    engine::TimerId visitTimer_ = 0, startTimer_ = 0;
    Listener scoreListener_;
    std::mt19937_64 random_;
};

// The same for a model of one kind of visitor: its catalogue and the one on the field.
template <class Visitor> class visitorModelOf : public visitorModel {
public:
    // The catalogue, in id order; each kind's model file holds its own.
    static const std::vector<Visitor>& list();
    // The catalogue's record of an id, or of a table's "id"; nothing for one that names no visitor.
    static std::optional<Visitor> catalogued(int id) { return at(catalogueIndex(id, list().size())); }
    static std::optional<Visitor> catalogued(const nlohmann::ordered_json& record) {
        return at(catalogueIndex(record, list().size()));
    }

    // The visitor on the field, or null.
    const Visitor* present() const { return present_ ? &*present_ : nullptr; }

protected:
    using visitorModel::visitorModel;

    // The visit of present_ is over and its end called off; false when there was none.
    bool endVisit() {
        if (!present_) return false;
        present_.reset();
        cancelVisitEnd();
        return true;
    }

    // The visit of present_ begins: end() ms from now (in place of a pending end), then
    // `event` {key: its record}.
    void begin(double ms, std::function<void()> end, const char* event, const char* key) {
        endVisitAfter(ms, std::move(end));
        tell(event, key);
    }
    // `event` {key: present_'s record}.
    void tell(const char* event, const char* key) {
        Event ev(event);
        ev[key] = toJson(*present_);
        dispatchEvent(ev);
    }

    std::optional<Visitor> present_;

private:
    static std::optional<Visitor> at(std::optional<size_t> index) {
        return index ? std::optional<Visitor>(list()[*index]) : std::nullopt;
    }
};

} // namespace Model
