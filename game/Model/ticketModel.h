// The fever bells ("フィーバー鈴") the player holds, and the fever one of them starts: 30 s of ten
// times the cats per tap and three times the production (the score ledger applies them).
// Saves "ticket.json" {"number": count} at every change; it does not apply any multiplier itself.
#pragma once

#include "Module/object.h"

#include "engine/Timers.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class App;

namespace Model {

// The fever bell as the store describes it.
struct ticket {
    std::string name = "フィーバー鈴";
    std::string detail = "１秒間の売上が３倍！さらに応援の売上は１０倍！になる。効果は30秒";
    double tapRate = 10;     // the tap multiplier
    double autoRate = 3;     // the production multiplier
    double duration = 30000; // ms
    std::string image = "local://Images/tickets/ticket.png";
    double num = 0; // nothing reads it
};

class ticketModel : public Module::object {
public:
    static constexpr const char* file = "ticket.json";

    // Reads ticket.json once (writing {"number": 0} when there is none).
    explicit ticketModel(App& app);
    ~ticketModel() override;

    // The bells held; dispatches "ticket-getNum" {number}.
    int getNumber();
    // One bell more / less (never below 0), saved at once; then getNumber. Returns the new count.
    int addNumber();
    int reductionNumber();
    // Spends a bell on a fever: "ticket" {phase "started", ticket {duration, increment, tap}}, or
    // {phase "erroroccurred", reason "not have."} without one. A fever started while one runs
    // replaces it: its 30 s count from the new start.
    void use();
    // Ends the running fever: "ticket" {phase "finished"}; nothing when none runs.
    void finish();
    // The description; dispatches "ticket-get" {ticket: the description with number = the count}.
    const ticket& get();
    void save();

    bool running() const { return timer_ != 0; }
    // What is left of the running fever, in ms (0 when none runs).
    double remainingMs() const;
    // Every picture the bell names, as paths inside the resource folder.
    static std::vector<std::string> picturePaths();

private:
    App& app_;
    ticket ticket_;
    int number_ = 0;
    engine::TimerId timer_ = 0;
    double startedMs_ = 0; // engine time the running fever began
};

} // namespace Model
